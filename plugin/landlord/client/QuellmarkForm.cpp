#include "QuellmarkForm.h"

#include "client/TQuellmark.h"
#include "plugin/framework/PluginPanels.h"
#include "plugin/framework/PluginShare50.h"
#ifdef VELMORA_PLUGIN_VIDEO
#include "plugin/framework/video/TableVideo.h"
#endif

namespace velmora::lord {

#ifdef VELMORA_PLUGIN_VIDEO
// The player's own camera into the table's video room, started once his seat is known (the
// members arrive after the share's Initialize).
class HeadlessVideo : public plugin::IShareMemberSink {
public:
    explicit HeadlessVideo(plugin::TPluginShare50& share) : m_share(share), m_video(share, host()) {
        m_share.setUserPanel(this);
    }
    ~HeadlessVideo() override { m_share.setUserPanel(nullptr); }
    void membersChanged(Change, std::int64_t) override {
        if (!m_video.running()) m_video.start();
        m_video.place();
    }
    void setMatchState(bool, bool) override {}  // no member list without a window

private:
    static plugin::TableVideo::Host host() {
        plugin::TableVideo::Host h;
        h.ownPictureOnly = true;
        return h;
    }
    plugin::TPluginShare50& m_share;
    plugin::TableVideo m_video;
};
#else
class HeadlessVideo {};
#endif

QuellmarkForm::QuellmarkForm() {
    if (m_base.testView()) return;
    m_view =
        std::make_unique<TQuellmark>(std::make_unique<SeededRandom>(SeededRandom::fromEntropy()));
    const int think = qEnvironmentVariableIntValue("VELMORA_PLUGIN_THINK_MS");
    m_view->setAutoPlay(qEnvironmentVariable("VELMORA_PLUGIN_AUTOPLAY") == QLatin1String("1"),
                        think > 0 && think <= 60000 ? think : 0);
    m_base.share50()->setPluginClient(m_view.get());
#ifdef VELMORA_PLUGIN_VIDEO
    if (qEnvironmentVariable("VELMORA_TEST_MEDIA") == QLatin1String("1"))
        m_video = std::make_unique<HeadlessVideo>(*m_base.share50());
#endif
}

QByteArray QuellmarkForm::gameStateText() const {
    return m_view ? m_view->replicatedStateText() : QByteArray();
}

QuellmarkForm::~QuellmarkForm() {
    m_video.reset();  // leaves the video room while the share is there
    if (m_view) m_base.share50()->setPluginClient(nullptr);
}

}  // namespace velmora::lord
