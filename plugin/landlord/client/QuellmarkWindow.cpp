/*
 * Builds the Landlord desktop window: a TQuellmark game view, the table widget, its pictures and
 * sounds, tied together by a LordTableBinding. The constructor makes the pictures and sounds
 * before the table that draws with them. It registers the game view as the share's plug-in client
 * and re-reads the ini options each time the game view emits optionsChanged. The destructor drops
 * the binding before unregistering the client. CreateQuellmarkForm picks between this window and
 * the headless form.
 */
#include "QuellmarkWindow.h"

#include <QApplication>

#include "client/LordTableBinding.h"
#include "client/QuellmarkForm.h"
#include "client/TQuellmark.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/services/pluginoptions.h"
#include "sound/LordSounds.h"
#include "sound/QtSoundOutput.h"
#include "view/LordTableView.h"
#include "view/PictureStore.h"

namespace velmora::lord {

QuellmarkWindow::QuellmarkWindow()
    : m_game(std::make_unique<TQuellmark>(
          std::make_unique<SeededRandom>(SeededRandom::fromEntropy()))) {
    const plugin::ShareIdentity& identity = share50()->identity();
    // Pictures come from a "landlord" folder under the plug-in directory; the sound folder sits
    // beside it, named after the product when one is set.
    m_pictures = std::make_unique<PictureStore>(identity.pluginDir + QStringLiteral("landlord"));
    m_output = std::make_unique<QtSoundOutput>();
    m_sounds = std::make_unique<LordSounds>(
        *m_output, identity.productName.isEmpty()
                       ? LordSounds::folderBeside(identity.pluginDir)
                       : LordSounds::folderBeside(identity.pluginDir, identity.productName));
    m_table = new LordTableView(*m_pictures);
    m_table->setMinimumSize(640, 480);
    // From here the window holds the table, which is why m_table is a plain pointer.
    setGameWidget(m_table);
    setVideoAnchor([this](int seat) { return m_table->videoAnchor(seat); });
    setVideoSeatsObserver(
        [this](const std::array<bool, 3>& covered) { m_table->setVideoSeats(covered); });
    share50()->setPluginClient(m_game.get());
    // Made last, once the table, sounds and client exist, because its constructor already draws
    // the seats and the state.
    m_binding = std::make_unique<LordTableBinding>(*m_game, *m_table, m_sounds.get());
    connect(m_game.get(), &TQuellmark::optionsChanged, this, [this] { applyOptions(); });
}

void QuellmarkWindow::applyOptions() {
    const platform::IniFile* ini = share50()->userIni();
    // Without a user ini file, the current options stay as they are.
    if (!ini) return;
    const plugin::PluginOptions o = plugin::readPluginOptions(*ini);
    // Read, change, write back: any field the ini does not set keeps its current value.
    SoundOptions sound = m_sounds->options();
    sound.haveSound = o.haveSound;
    sound.cardTypeSound = o.haveCardTypeSound;
    sound.openMusic = o.openMusic;
    m_sounds->setOptions(sound);
    TableViewOptions view = m_table->options();
    view.backGroundType = o.backGroundType;
    view.bigCard = o.bigCard;
    view.backFetch = o.backFetch;
    view.showExplode = o.showExplode;
    view.noShowScores = o.noShowScores;
    view.noShowInfo = o.noShowInfo;
    m_table->setOptions(view);
    setVideoAnchor([this](int seat) { return m_table->videoAnchor(seat); });  // seats may move
}

QByteArray QuellmarkWindow::gameStateText() const {
    return m_game->replicatedStateText();
}

QuellmarkWindow::~QuellmarkWindow() {
    // The binding goes first, so it stops following the game before the client leaves the share.
    m_binding.reset();
    share50()->setPluginClient(nullptr);
}

std::unique_ptr<plugin::IPluginClientForm> CreateQuellmarkForm() {
    // A QApplication means a desktop. A bare QCoreApplication, or either environment switch set to
    // 1, gives the headless form.
    const bool desktop = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    const bool headlessWanted =
        qEnvironmentVariable("VELMORA_PLUGIN_AUTOPLAY") == QLatin1String("1") ||
        qEnvironmentVariable("VELMORA_PLUGIN_TESTVIEW") == QLatin1String("1");
    if (desktop && !headlessWanted) return std::make_unique<QuellmarkWindow>();
    return std::make_unique<QuellmarkForm>();
}

}  // namespace velmora::lord
