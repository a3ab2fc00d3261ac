/*
 * Drives TPluginInterface50 through its COM methods against a FakeHall and a headless form, and
 * checks return codes, argument bounds, the hall calls each method makes and the state left in the
 * form and its custom share. The fixture registers a form factory that keeps the created form's
 * pointer. Without a registered form class, the object answers every method as a no-op. The last
 * case reaches a game-state probe through the same object's second interface.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

#include "contract/GameStateProbe.h"
#include "contract/PluginFrames.h"
#include "fakehall.h"
#include "platform/com/comptr.h"
#include "plugin/framework/CustomPluginShare.h"
#include "plugin/framework/PluginInterface50.h"

namespace velmora::plugin::test {
namespace {

using com::ComPtr;

class PluginObject : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration must come before TPluginInterface50 is constructed, because the form is
        // created then; the probe case shows this by unregistering right after construction.
        registerPluginFormClass(kPluginFormClass, [this] {
            auto form = std::make_unique<HeadlessPluginForm>();
            m_form = form.get();
            return form;
        });
        m_plugin = ComPtr<contract::IHallInterface>(new TPluginInterface50);
        m_hall = ComPtr<FakeHall>(new FakeHall);
    }
    // Keeps the registration from leaking into other cases.
    void TearDown() override { unregisterPluginFormClass(kPluginFormClass); }

    TCustomPluginShare* share() const { return m_form->customShare(); }

    // The cookie 5 is echoed in the logged calls. Own id 42, face 12 and video room 10003 are read
    // back from the session.
    void initialize() {
        const std::int64_t ownId = 42;
        // One data directory per own id, under a temporary directory removed with the fixture.
        const QByteArray dataDir = (m_dataDir.path() + QStringLiteral("/42/")).toLocal8Bit();
        ASSERT_EQ(m_plugin->SetHallInterface(m_hall.get()), com::S_OK);
        ASSERT_EQ(m_plugin->InitializePlugin(5, "Landlord - Room 1 3\xd7\xc0",
                                             "http://h/face?token=t", &ownId, "me", 12, 0,
                                             {18200, 10003, "127.0.0.1"}, dataDir.constData(), 10),
                  com::S_OK);
    }

    QTemporaryDir m_dataDir;
    HeadlessPluginForm* m_form = nullptr;
    ComPtr<contract::IHallInterface> m_plugin;
    ComPtr<FakeHall> m_hall;
};

TEST_F(PluginObject, VersionAndHallInterface) {
    std::int32_t version = 0;
    EXPECT_EQ(m_plugin->GetPluginVersion(&version), com::S_OK);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(m_plugin->GetPluginVersion(nullptr), com::E_POINTER);
    // Setting the hall asks its version once and takes a reference, which setting null releases.
    EXPECT_EQ(m_plugin->SetHallInterface(m_hall.get()), com::S_OK);
    EXPECT_EQ(m_hall->calls, QStringList{"onGetHallVer"});
    EXPECT_EQ(share()->hallVersion(), 7);
    EXPECT_EQ(m_hall->refCount(), 2u);  // the share keeps a reference
    EXPECT_EQ(m_plugin->SetHallInterface(nullptr), com::S_OK);
    EXPECT_EQ(m_hall->refCount(), 1u);
}

TEST_F(PluginObject, InitializeShowsTheWindowAndStartsTheSession) {
    initialize();
    EXPECT_TRUE(m_form->visible());
    EXPECT_EQ(m_form->caption(), "Landlord - Room 1 3\xd7\xc0");
    EXPECT_EQ(share()->session().ownUserId, 42);
    EXPECT_EQ(share()->session().ownFaceNum, 12);
    EXPECT_EQ(share()->session().videoRoom, 10003);
    EXPECT_EQ(share()->hallDir(), "/opt/velmora/");
    // Call order matters: version, path, then two sent frames, a refresh request and a user-joined
    // table frame.
    EXPECT_EQ(m_hall->calls,
              (QStringList{"onGetHallVer", "onGetAppPath:5", "onPrepOrder:5", "onPrepOrder:5"}));
    ASSERT_EQ(m_hall->frames.size(), 2u);
    EXPECT_EQ(m_hall->frames[0], contract::buildRefreshUsers(42));
    EXPECT_EQ(m_hall->frames[1],
              *contract::buildTableFrame(42, contract::SubCode::kUserJoined, {}, false));

    const std::int64_t id = 1;
    // A null own id gives E_POINTER, and a face number outside 0..65535 gives E_INVALIDARG.
    EXPECT_EQ(m_plugin->InitializePlugin(0, "c", "u", nullptr, "n", 1, 0, {}, "d", 0),
              com::E_POINTER);
    EXPECT_EQ(m_plugin->InitializePlugin(0, "c", "u", &id, "n", 65536, 0, {}, "d", 0),
              com::E_INVALIDARG);
    EXPECT_EQ(m_plugin->InitializePlugin(0, "c", "u", &id, "n", -1, 0, {}, "d", 0),
              com::E_INVALIDARG);
}

TEST_F(PluginObject, ShowPluginOnlyForStateTwo) {
    // Every state except 2 leaves the form hidden and unraised.
    for (int state : {0, 1, 3, -2}) EXPECT_EQ(m_plugin->ShowPlugin(state), com::S_OK);
    EXPECT_FALSE(m_form->visible());
    EXPECT_EQ(m_form->raised(), 0);
    EXPECT_EQ(m_plugin->ShowPlugin(2), com::S_OK);
    EXPECT_TRUE(m_form->visible());
    EXPECT_EQ(m_form->raised(), 1);
}

TEST_F(PluginObject, SetUserNameChecksPointersAndCutsTo24Bytes) {
    contract::RoomMemberFields f;
    f.userId = 9;
    share()->members().push_back(contract::makePluginUserInfo(f));
    const std::int64_t id = 9;
    const std::int64_t unknown = 10;
    EXPECT_EQ(m_plugin->SetUserName(nullptr, "x", 1, 0, 0), com::E_POINTER);
    EXPECT_EQ(m_plugin->SetUserName(&id, nullptr, 1, 0, 0), com::E_POINTER);
    // A face number of 70000 is out of range.
    EXPECT_EQ(m_plugin->SetUserName(&id, "x", 70000, 0, 0), com::E_INVALIDARG);
    // An unknown id is accepted and changes nothing.
    EXPECT_EQ(m_plugin->SetUserName(&unknown, "x", 1, 0, 0), com::S_OK);
    // 23 ASCII bytes and a two-byte character: the character would end at byte 25, so it goes.
    const QByteArray name = QByteArray(23, 'a') + "\xd5\xc5" + "tail";
    EXPECT_EQ(m_plugin->SetUserName(&id, name.constData(), 300, 0, 0), com::S_OK);
    const auto& m = share()->members().front();
    EXPECT_EQ(QByteArray(m.NickName, 24), QByteArray(23, 'a') + '\0');
    EXPECT_EQ(m.FaceNum, 300);
    // Thirty single-byte characters are cut to exactly 24 bytes, leaving no room for a terminator.
    EXPECT_EQ(m_plugin->SetUserName(&id, QByteArray(30, 'b').constData(), 1, 0, 0), com::S_OK);
    EXPECT_EQ(QByteArray(m.NickName, 24), QByteArray(24, 'b'));
}

TEST_F(PluginObject, ShowChatTextReadsLenBytesAtMost) {
    QList<QByteArray> lines;
    share()->onChatText = [&](const QByteArray& t) { lines << t; };
    EXPECT_EQ(m_plugin->ShowChatText(3, "hello"), com::S_OK);
    EXPECT_EQ(m_plugin->ShowChatText(50, "short"), com::S_OK);      // stops at the terminator
    // Byte 3 opens a two-byte character, so only "ab" is shown.
    EXPECT_EQ(m_plugin->ShowChatText(3, "ab\xd5\xc5"), com::S_OK);  // no half character
    // Length 0 with a null pointer is accepted and adds no line; that is why only three lines
    // arrive.
    EXPECT_EQ(m_plugin->ShowChatText(0, nullptr), com::S_OK);
    EXPECT_EQ(m_plugin->ShowChatText(4, nullptr), com::E_POINTER);
    EXPECT_EQ(m_plugin->ShowChatText(-1, "x"), com::E_INVALIDARG);
    EXPECT_EQ(lines, (QList<QByteArray>{"hel", "short", "ab"}));
}

TEST_F(PluginObject, PrepCommandCopiesBoundedFrames) {
    const QByteArray frame = contract::buildReady(3);
    EXPECT_EQ(m_plugin->PrepCommand(frame.size(),
                                    reinterpret_cast<const std::uint8_t*>(frame.constData())),
              com::S_OK);
    // Zero or negative lengths are accepted and ignored, and only the first call is counted.
    EXPECT_EQ(m_plugin->PrepCommand(0, nullptr), com::S_OK);
    EXPECT_EQ(m_plugin->PrepCommand(-5, nullptr), com::S_OK);
    EXPECT_EQ(m_plugin->PrepCommand(4, nullptr), com::E_POINTER);
    // The length check comes before any read, because the frame passed is far shorter than the
    // claimed length.
    EXPECT_EQ(m_plugin->PrepCommand(contract::kMaxUserListFrame + 1,
                                    reinterpret_cast<const std::uint8_t*>(frame.constData())),
              com::E_INVALIDARG);
    EXPECT_EQ(share()->commandCount(), 1);
}

TEST_F(PluginObject, FinalizeOnceAndSurvivesTheHallReleasingIt) {
    initialize();
    m_hall->frames.clear();
    // The hall drops its reference from inside onClosedCOM, as the room client does.
    m_hall->whenClosed = [this] { m_plugin.reset(); };
    // Kept raw because m_plugin is reset inside the call; the object must stay alive until
    // FinalizePlugin returns.
    contract::IHallInterface* raw = m_plugin.get();
    const auto live = com::module::liveObjects();
    EXPECT_EQ(raw->FinalizePlugin(0), com::S_OK);
    EXPECT_FALSE(m_plugin);
    EXPECT_EQ(com::module::liveObjects(), live - 1);  // gone once the call had returned
    ASSERT_EQ(m_hall->frames.size(), 1u);
    // The single frame sent at finalization is compared byte for byte.
    EXPECT_EQ(m_hall->frames[0].toHex(' '), "0b 2a 00 00 00 00 00 00 00");
    EXPECT_TRUE(m_hall->calls.contains("onClosedCOM:5"));
}

TEST(PluginObjectWithoutForm, EveryMethodIsANoOperation) {
    unregisterPluginFormClass(kPluginFormClass);
    ComPtr<contract::IHallInterface> plugin(new TPluginInterface50);
    ComPtr<FakeHall> hall(new FakeHall);
    std::int32_t version = 0;
    EXPECT_EQ(plugin->GetPluginVersion(&version), com::S_OK);
    // Without a form, the version is -1, the hall is never called and never retained.
    EXPECT_EQ(version, -1);
    const std::int64_t id = 1;
    EXPECT_EQ(plugin->SetHallInterface(hall.get()), com::S_OK);
    EXPECT_EQ(plugin->InitializePlugin(0, "c", "u", &id, "n", 1, 0, {}, "d", 0), com::S_OK);
    EXPECT_EQ(plugin->ShowPlugin(2), com::S_OK);
    EXPECT_EQ(plugin->FinalizePlugin(0), com::S_OK);
    EXPECT_EQ(plugin->PrepCommand(1, reinterpret_cast<const std::uint8_t*>("x")), com::S_OK);
    EXPECT_TRUE(hall->calls.isEmpty());
    EXPECT_EQ(hall->refCount(), 1u);
}

// A form whose game view reports a state the test sets.
class StateForm final : public HeadlessPluginForm {
public:
    QByteArray gameStateText() const override { return state; }
    // An empty state counts as no game.
    QByteArray state;
};

TEST(PluginObjectProbe, ReadsTheGameStateThroughItsOwnInterfaceWithBoundedCopies) {
    StateForm* form = nullptr;
    registerPluginFormClass(kPluginFormClass, [&form] {
        auto made = std::make_unique<StateForm>();
        form = made.get();
        return made;
    });
    ComPtr<contract::IHallInterface> plugin(new TPluginInterface50);
    // The form already exists once construction has returned, so unregistering here does not
    // affect it.
    unregisterPluginFormClass(kPluginFormClass);
    ASSERT_NE(form, nullptr);
    const ComPtr<contract::IGameStateProbe> probe = plugin.as<contract::IGameStateProbe>();
    ASSERT_TRUE(probe);
    // One object with one count: the probe leads back to the same plug-in object.
    EXPECT_EQ(probe.as<contract::IHallInterface>().get(), plugin.get());

    char buffer[8];
    // Prefilled so that bytes the probe leaves alone stay visible.
    std::memset(buffer, 'x', sizeof buffer);
    std::int32_t length = -1;
    EXPECT_EQ(probe->GetGameState(buffer, sizeof buffer, &length), com::S_FALSE);  // no game
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '\0');

    form->state = "1,2,ab";
    // Six characters and a terminator fit in the 8 bytes.
    EXPECT_EQ(probe->GetGameState(buffer, sizeof buffer, &length), com::S_OK);
    EXPECT_STREQ(buffer, "1,2,ab");
    EXPECT_EQ(length, 6);

    form->state = "12345678";  // no room for the terminating zero: nothing written
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(probe->GetGameState(buffer, sizeof buffer, &length), com::E_INVALIDARG);
    // The full length is still reported, so the caller can size a new buffer.
    EXPECT_EQ(length, 8);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(probe->GetGameState(nullptr, 0, &length), com::E_INVALIDARG);  // asks the length
    EXPECT_EQ(length, 8);
    EXPECT_EQ(probe->GetGameState(buffer, sizeof buffer, nullptr), com::E_POINTER);
    // A null buffer with a nonzero size, or a negative size, is a pointer error.
    EXPECT_EQ(probe->GetGameState(nullptr, 8, &length), com::E_POINTER);
    EXPECT_EQ(probe->GetGameState(buffer, -1, &length), com::E_POINTER);
}

}  // namespace
}  // namespace velmora::plugin::test
