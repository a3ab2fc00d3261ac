// The plug-in host against a plug-in object made here: the session order and the values handed
// over, every frame kind the plug-in sends up with the request it becomes, the relays from the
// server, the endings with their deferred release, and the registration retry.
#include "hall/room/pluginhost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <random>

#include "contract/PluginFrames.h"
#include "platform/codepage/codepage.h"
#include "platform/com/comobject.h"
#include "roomfakes.h"

namespace velmora::hall::test {
namespace {

using com::ComPtr;
using com::HRESULT;
using contract::IHallInterface;
using contract::IHallInterfaceReq;

// A plug-in that records what the hall calls and can call back from inside any call.
class FakePlugin final : public com::ComObject<IHallInterface> {
public:
    // The counter is shared with the fixture, so a test can see the object die only once the host
    // drops its last reference, after the test's own `last` is gone.
    explicit FakePlugin(std::shared_ptr<int> destroyed) : m_destroyed(std::move(destroyed)) {}
    ~FakePlugin() override { ++*m_destroyed; }

    // Each call the hall makes, in order; PrepCommand entries carry the frame's first byte, for
    // example "PrepCommand 20" for the room settings frame handed down first.
    QStringList calls;
    QList<QByteArray> frames;  // PrepCommand frames, as long as the hall said
    // Kept from SetHallInterface; send and every callback a test makes into the hall go through
    // this pointer.
    ComPtr<IHallInterfaceReq> hall;
    // Returned from GetPluginVersion, so a test can make the first call of the session fail.
    HRESULT versionResult = com::S_OK;
    // Raised through com::check only after the frame was recorded and onFrame ran, so a failing
    // hand-down still shows up in calls and frames.
    HRESULT prepResult = com::S_OK;
    // Called inside PrepCommand with the frame (after it was recorded).
    std::function<void(const QByteArray&)> onFrame;
    // Called inside InitializePlugin.
    std::function<void()> onInitialize;
    // Fields start at -1 where the hall may legitimately pass 0, so a field InitializePlugin never
    // reached stays distinguishable.
    struct Init {
        std::int64_t cookie = -1;
        QString caption, homeUrl, userName, dataDir, videoServer;
        std::int64_t userId = 0;
        int faceNum = -1, videoPort = -1, videoRoom = -1, reserved2 = -1;
        QString appPath;
    } init;
    // Id and raw name bytes from SetUserName, left undecoded so a test compares the exact GBK
    // bytes the hall produced.
    QList<std::pair<std::int64_t, QByteArray>> names;

    // Sends a frame up as the plug-in's share does.
    HRESULT send(const QByteArray& frame) {
        // Hands the frame up with its size narrowed to 32 bits and its bytes as unsigned, the way
        // the plug-in side calls onPrepOrder.
        return hall->onPrepOrder(0, 0, std::int32_t(frame.size()),
                                 reinterpret_cast<const std::uint8_t*>(frame.constData()));
    }

    // Reports version 1 whatever versionResult is, so a failing result is the only thing that can
    // stop the session here.
    HRESULT GetPluginVersion(std::int32_t* v) override {
        calls << "GetPluginVersion";
        *v = 1;
        return versionResult;
    }
    // Asks the hall for its version during this call, so the host must already answer onGetHallVer
    // before InitializePlugin.
    HRESULT SetHallInterface(IHallInterfaceReq* req) override {
        calls << "SetHallInterface";
        hall = ComPtr<IHallInterfaceReq>(req);
        std::int32_t v = 0;
        req->onGetHallVer(&v);
        return com::S_OK;
    }
    HRESULT InitializePlugin(std::int64_t cookie, const char* caption, const char* homeUrl,
                             const void* userInfo, const char* userName, std::int32_t faceNum,
                             std::int64_t, contract::TVideoInfo video, const char* dataDir,
                             std::int32_t reserved2) override {
        calls << "InitializePlugin";
        init.cookie = cookie;
        init.caption = platform::fromGbk(QByteArray(caption));
        init.homeUrl = platform::fromGbk(QByteArray(homeUrl));
        // The user id is read from the first eight bytes of the user info block, in native byte
        // order.
        std::memcpy(&init.userId, userInfo, 8);
        init.userName = platform::fromGbk(QByteArray(userName));
        init.faceNum = faceNum;
        init.videoPort = video.Port;
        init.videoRoom = video.Room;
        // A null server pointer is recorded as the text "(null)", so an empty string in a test
        // means the hall passed a non-null empty server.
        init.videoServer = QString::fromLatin1(video.Server ? video.Server : "(null)");
        init.dataDir = platform::fromGbk(QByteArray(dataDir));
        init.reserved2 = reserved2;
        // The buffer is zeroed and sized by the contract constant, so the path stays terminated if
        // the hall writes less than the whole buffer.
        char path[contract::kAppPathBufferSize] = {};
        hall->onGetAppPath(0, path);
        init.appPath = QString::fromUtf8(path);
        // Lets a test call back into the hall while initialization is still in progress.
        if (onInitialize) onInitialize();
        return com::S_OK;
    }
    // The reserved entries and the show, finalize and chat entries accept anything and succeed
    // without being recorded.
    HRESULT Reserved4(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT Reserved5(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
        return com::S_OK;
    }
    HRESULT Reserved6(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
        return com::S_OK;
    }
    HRESULT Reserved7(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT FinalizePlugin(std::int32_t) override { return com::S_OK; }
    HRESULT ShowPlugin(std::int32_t) override { return com::S_OK; }
    // Only the id and name are kept; the three trailing numbers are ignored.
    HRESULT SetUserName(const std::int64_t* id, const char* name, std::int32_t, std::int32_t,
                        std::int32_t) override {
        names.append({*id, QByteArray(name)});
        return com::S_OK;
    }
    HRESULT Reserved11(std::int32_t, std::int32_t, std::int32_t) override { return com::S_OK; }
    HRESULT ShowChatText(std::int32_t, const char*) override { return com::S_OK; }
    // safeCall turns the failure raised by com::check into the HRESULT this call returns, after
    // the frame and its label were recorded.
    HRESULT PrepCommand(std::int32_t len, const std::uint8_t* data) override {
        return com::safeCall(this, [&] {
            const QByteArray frame(reinterpret_cast<const char*>(data), len);
            calls << QStringLiteral("PrepCommand %1").arg(int(quint8(frame[0])));
            frames << frame;
            if (onFrame) onFrame(frame);
            com::check(prepResult);
        });
    }

private:
    std::shared_ptr<int> m_destroyed;
};

struct FakeWindow : PluginWindow {
    QStringList shown;
    QStringList homePages;
    int profileRefreshes = 0;
    // Hooks run inside showWebDialog and refreshOwnProfile, so a test can change state at the
    // moment the hall opens a dialog or refreshes the profile.
    std::function<void()> duringDialog;
    std::function<void()> duringProfile;
    void showWebDialog(const QString& caption, const QString& url, int w, int h) override {
        shown << QStringLiteral("%1|%2|%3x%4").arg(caption, url).arg(w).arg(h);
        if (duringDialog) duringDialog();
    }
    void openHomePage(const QString& url) override { homePages << url; }
    void refreshOwnProfile() override {
        ++profileRefreshes;
        if (duringProfile) duringProfile();
    }
    // Agrees at once by calling leave inside the question.
    void askLeaveSharedAddress(std::function<void()> leave) override { leave(); }
};

// The class id the fake create checks and the room's parent GUID carries, so every creation in
// this fixture asks for this class.
const char* const kClassId = "{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}";

class PluginHostTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    FakeTransport transport;
    FakeClock clock;
    FakeTimers timers;
    FakeHost view;  // as the room window and the hall's services
    FakeWindow window;
    // Tasks the host posts wait here until drain, standing in for the event loop; anything
    // deferred stays undone until a test drains.
    std::deque<std::function<void()>> posted;
    std::shared_ptr<int> destroyed = std::make_shared<int>(0);
    // Counts every call to create, failed ones included.
    int creations = 0;
    int failCreations = 0;  // this many creations fail first
    QStringList registered;
    // What registerLibrary answers.
    bool registerResult = true;
    QStringList debugLines;
    ComPtr<FakePlugin> last;  // the last plug-in made (the test's own reference)
    // The host is made before the core because the core takes a reference to it; TearDown destroys
    // them in the opposite order.
    std::unique_ptr<GamePluginHost> host;
    std::unique_ptr<GameClientCore> core;

    void SetUp() override {
        RoomClientFixture::session(dir.path() + QStringLiteral("/docs/"));
        auto& c = HallContext::instance();
        c.AppPath = dir.path() + QStringLiteral("/app/");
        c.ServiceValues.insert(QStringLiteral("userfaceurl"), QStringLiteral("http://w/face.php"));
        c.ServiceValues.insert(QStringLiteral("speakurl"), QStringLiteral("http://w/speak.php"));
        QDir().mkpath(c.AppPath + QStringLiteral("games"));
        PluginHostOptions o;
        // Fails the first failCreations calls with REGDB_E_CLASSNOTREG; otherwise stores a new
        // fake in last and adds a reference for the pointer handed out, so the host and the test
        // each hold one.
        o.create = [this](const com::CLSID& clsid, IHallInterface** out) {
            EXPECT_EQ(clsid, *com::guidFromString(kClassId));
            ++creations;
            if (failCreations > 0) {
                --failCreations;
                return com::REGDB_E_CLASSNOTREG;
            }
            last = ComPtr<FakePlugin>(new FakePlugin(destroyed));
            *out = last.get();
            last->AddRef();
            return com::S_OK;
        };
        o.registerLibrary = [this](const QString& path) {
            registered << path;
            return registerResult;
        };
        // Defers instead of running, so tests can check what happens before the event loop gets a
        // turn.
        o.post = [this](std::function<void()> task) { posted.push_back(std::move(task)); };
        o.debugLog = [this](const QString& text, int) { debugLines << text; };
        // Downloads always fail, so a missing library file is never fetched.
        o.download = [](const QString&, const QString&) { return false; };
        host = std::make_unique<GamePluginHost>(std::move(o));
        core = std::make_unique<GameClientCore>(transport, clock, timers, view, view, *host);
        // Attached only after the core exists, because the host must reach the core, the view and
        // the window.
        host->attach(*core, view, window);
        enterRoom();
    }
    // Drops the test's reference first, so the core and host destructors see only the host's own
    // reference.
    void TearDown() override {
        last.reset();
        core.reset();
        host.reset();
        HallContext::reset();
    }

    // Values used later: multiples 2 and 5 appear in the settings frame, videoport 18200 in the
    // video info, roomgold 100 is the minimum the gold check compares with, parent id 7 becomes
    // gid=7 in the home address.
    STRU_GAMEROOM room() const {
        STRU_GAMEROOM r = RoomClientFixture::room();
        r.tablenum = 4;
        r.seatnum = 3;
        r.showdesk = true;
        r.showuserinfo = true;
        r.enabledchat = true;
        r.pointmultiple = 2;
        r.goldmultiple = 5;
        r.rules = QStringLiteral("不许作弊");
        r.videoserver = QStringLiteral("10.0.0.9");
        r.videoport = 18200;
        r.roomgold = 100;
        r.parent.id = 7;
        r.parent.GUID = QString::fromLatin1(kClassId);
        r.parent.dllfile = QStringLiteral("libquellmark.so");
        return r;
    }
    // Wraps the body in a packet line encoded with the context's key and ends it with a newline,
    // as the server's lines arrive on the transport.
    void receive(qint32 datatype, qint32 command, const QString& body) {
        core->onData(BuildPacketLine(STRU_DATA{datatype, 7, 1, command, body},
                                     HallContext::instance().EncodeKey)
                         .toLatin1() +
                     '\n');
    }
    // Loads the room, connects, answers commands 10 and 11, runs the loading timer, then names the
    // player alice with face 4 and 500 gold; the requests of entering are cleared so tests see
    // only their own.
    void enterRoom() {
        core->LoadDesktop(room());
        transport.opened = true;
        core->onConnected();
        receive(1, 1, QStringLiteral("cmdname=10"));
        receive(1, 1, QStringLiteral("cmdname=11"));
        core->onLoadingTimer();
        STRU_ROOMUSER& self = core->members().self();
        self.User.UserName = QStringLiteral("alice");
        self.User.FaceNum = 4;
        self.User.Gold = 500;
        transport.written.clear();
    }
    // Seats the player at table 1, seat 2 with bob (10002) at seat 1, and opens the plug-in.
    void sitAndOpen() {
        // Both the member records and the core's iDesk and iSeat are set, since the host reads the
        // table and seat from either.
        STRU_ROOMUSER& self = core->members().self();
        self.status = kStatusSeated;
        self.table = 1;
        self.seat = 2;
        STRU_ROOMUSER& bob = core->members().at(1);
        bob.User.UserID = 10002;
        bob.User.UserName = QStringLiteral("鲍勃");
        bob.User.FaceNum = 9;
        bob.status = kStatusSeated;
        bob.table = 1;
        bob.seat = 1;
        core->iDesk = 1;
        core->iSeat = 2;
        // Opening hands down the settings and related frames; sending the table list follows, and
        // everything recorded is then cleared so each test starts with empty logs.
        ASSERT_TRUE(host->openPlugin());
        ASSERT_TRUE(host->pluginOpen());
        host->sendTableListToPlugin();
        last->calls.clear();
        last->frames.clear();
        transport.written.clear();
    }
    // Runs tasks first in, first out, including tasks posted while draining, until the queue is
    // empty.
    void drain() {
        while (!posted.empty()) {
            auto task = std::move(posted.front());
            posted.pop_front();
            task();
        }
    }
    QStringList sent() const { return transport.requests(); }
};

// Desk 3, seat 1 and admin 10001 feed the caption, the video room number and the administrator
// frame checked below.
TEST_F(PluginHostTest, SessionRunsInOrderWithTheValuesHandedOver) {
    core->iDesk = 3;
    core->iSeat = 1;
    core->members().self().status = kStatusSeated;
    core->members().self().table = 3;
    core->members().self().seat = 1;
    core->adminId = 10001;
    ASSERT_TRUE(host->openPlugin());
    host->sendTableListToPlugin();
    // Version, interface and initialization come first, then three frames handed down: kinds 20, 9
    // and 24, which is why iSendDataID ends at 3.
    EXPECT_EQ(last->calls, (QStringList{"GetPluginVersion", "SetHallInterface", "InitializePlugin",
                                        "PrepCommand 20", "PrepCommand 9", "PrepCommand 24"}));
    EXPECT_TRUE(core->bInGaming);
    const auto& init = last->init;
    EXPECT_EQ(init.cookie, 0);
    EXPECT_EQ(init.caption, QStringLiteral("斗地主 - 新手房 3桌"));
    EXPECT_EQ(init.homeUrl,
              QStringLiteral("http://w/face.php?token=tok123&gid=7&roomid=12&temp=right&"));
    EXPECT_EQ(init.userId, 10001);
    EXPECT_EQ(init.userName, QStringLiteral("alice"));
    EXPECT_EQ(init.faceNum, 4);
    EXPECT_EQ(init.videoPort, 18200);  // "showvideo" is on by default
    // Room 12 at desk 3 gives 12 * 10000 + 3 = 120003.
    EXPECT_EQ(init.videoRoom, 12 * 10000 + 3);
    EXPECT_EQ(init.videoServer, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(init.dataDir, dir.path() + QStringLiteral("/docs/Morvane/10001/"));
    EXPECT_EQ(init.reserved2, 10);
    EXPECT_EQ(init.appPath, dir.path() + QStringLiteral("/app/"));

    const auto settings = contract::readRoomSettings(last->frames[0]);
    ASSERT_TRUE(settings);
    EXPECT_EQ(last->frames[0].size(), contract::kRoomSettingsFrame);
    EXPECT_EQ(settings->pointMultiple, 2);
    EXPECT_EQ(settings->goldMultiple, 5);
    // The room's showdesk is true, so the settings frame does not hide tables.
    EXPECT_FALSE(settings->hideTables);
    EXPECT_TRUE(settings->showUserInfo);
    EXPECT_TRUE(settings->allowChat);
    EXPECT_EQ(settings->rules, platform::toGbk(QStringLiteral("不许作弊")));
    // The third frame handed down is the administrator frame built with 10001 twice.
    EXPECT_EQ(last->frames[2], contract::buildAdministrator(10001, 10001));
    EXPECT_EQ(host->iSendDataID(), 3);

    // Without "showvideo" the video values are empty.
    host->closePlugin();
    // The first session is closed and its release drained before the second one, which differs
    // only in the video setting.
    drain();
    STRU_GAMESETTING s = core->thisGameSetting();
    s.showvideo = false;
    core->setGameSetting(s);
    // Seated again at desk 3 so the second open has a table.
    core->iDesk = 3;
    core->members().self().status = kStatusSeated;
    ASSERT_TRUE(host->openPlugin());
    EXPECT_EQ(last->init.videoPort, 0);
    EXPECT_EQ(last->init.videoRoom, 0);
    EXPECT_EQ(last->init.videoServer, QString());
}

TEST_F(PluginHostTest, FramesSentUpBecomeTheirRequests) {
    sitAndOpen();
    // A table frame is ten bytes of head: kind 3, the sender id in bytes 1 to 8 in native order,
    // the sub-code in byte 9, then the payload.
    auto table = [](quint8 code, const QByteArray& payload = {}) {
        QByteArray f(10, '\0');
        f[0] = 3;
        const qint64 id = 10001;
        std::memcpy(f.data() + 1, &id, 8);
        f[9] = char(code);
        return f + payload;
    };
    const QByteArray chat = platform::toGbk(QStringLiteral("你好 a&b"));
    const QByteArray longText(520, 'x');
    // 10 head bytes plus 590 make 600; the 601-byte frame is expected to go out as its first 600
    // bytes, the same hex as game600.
    QByteArray game600 = table(1, QByteArray(590, 'g'));
    QByteArray game601 = game600 + 'Z';
    const QByteArray score = QByteArray(1, char(16)) + "playerid1=10002&point1=-3&";
    struct Case {
        const char* name;
        QByteArray frame;
        QStringList sent;
    } cases[] = {
        {"ready", table(3), {"16|"}},
        {"game over", table(50), {"41|"}},
        {"chat",
         table(67, chat + QByteArray(3, '\0') + "tail"),
         {"18|msg=" + UrlEncodeText(QStringLiteral("你好 a&b"))}},
        {"chat cut to 503 bytes",
         table(67, longText),
         {"18|msg=" + QString(503, QLatin1Char('x'))}},
        {"chat without text", table(67), {}},
        {"host backup", table(149, "abc"), {"43|msg=" + HexEncodeBytes(table(149, "abc"))}},
        {"backup asked", table(150), {"44|"}},
        {"game frame", table(1, "move"), {"20|msg=" + HexEncodeBytes(table(1, "move"))}},
        {"game frame of 600 bytes", game600, {"20|msg=" + HexEncodeBytes(game600)}},
        {"game frame of 601 bytes", game601, {"20|msg=" + HexEncodeBytes(game600)}},
        {"table frame without sub-code", table(1).left(9), {}},
        {"score report",
         score,
         {"42|msg=" + UrlEncodeText(QStringLiteral("masterid=10001&playerid1=10002&point1=-3"))}},
        {"score report of one byte", QByteArray(1, char(16)), {}},
        {"chat line kind 31", QByteArray(20, char(31)), {}},
        {"leave kind 11", QByteArray(9, char(11)), {}},
    };
    // Each case starts with the game marked started; only the "game over" case clears it, and none
    // of these frames gets a frame handed back down.
    for (const Case& c : cases) {
        transport.written.clear();
        core->bGameStarted = true;
        EXPECT_EQ(last->send(c.frame), com::S_OK) << c.name;
        EXPECT_EQ(sent(), c.sent) << c.name;
        EXPECT_EQ(core->bGameStarted, QByteArray(c.name) != "game over") << c.name;
        EXPECT_TRUE(last->frames.isEmpty()) << c.name;
    }
    // 600 bytes of hex are 1200 characters, the length of the request body after the cut.
    EXPECT_EQ(HexEncodeBytes(game601.left(600)).size(), 1200);
    // None of these frames defers work to the event loop.
    EXPECT_TRUE(posted.empty());
}

TEST_F(PluginHostTest, FramesAnsweredByTheHall) {
    sitAndOpen();
    // 7: the table list again, even with the same head count.
    last->send(contract::buildRefreshUsers(10001));
    ASSERT_EQ(last->frames.size(), 1);
    const auto list = contract::readUserList(last->frames[0]);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_TRUE(view.log.contains(QStringLiteral("refreshList")));
    // 18: echoed as 19.
    last->frames.clear();
    const QByteArray request = *contract::buildMatchRequest({1, 10002, "abc"});
    last->send(request);
    ASSERT_EQ(last->frames.size(), 1);
    EXPECT_EQ(last->frames[0], *contract::buildMatchHostEcho(request));
    // 18 whose length lies: dropped.
    last->frames.clear();
    // Byte 10 is changed so the length the frame declares no longer matches its size; such a frame
    // gets no echo.
    QByteArray lying = request;
    lying[10] = char(100);
    last->send(lying);
    EXPECT_TRUE(last->frames.isEmpty());
    // onAskUserInfo: the member's name in GBK; an unknown id does nothing.
    EXPECT_EQ(last->hall->onAskUserInfo(0, 10002), com::S_OK);
    EXPECT_EQ(last->hall->onAskUserInfo(0, 777), com::S_OK);
    ASSERT_EQ(last->names.size(), 1);
    EXPECT_EQ(last->names[0].second, platform::toGbk(QStringLiteral("鲍勃")));
    const char* ad = nullptr;
    EXPECT_EQ(last->hall->onRequestAd(0, 0, &ad), com::S_OK);
    EXPECT_STREQ(ad, "http://127.0.0.1:18080/ad/");
}

TEST_F(PluginHostTest, RandomFramesEitherWayNeverBreakTheSession) {
    sitAndOpen();
    // A fixed seed makes any failing sequence repeat run after run.
    std::mt19937 random(20261211);
    auto bytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b) c = char(random() & 0xFF);
        return b;
    };
    // Kinds the hall looks at, with their usual and their lying lengths.
    const int kinds[] = {3, 7, 16, 18, 21, 22, 31, 0, 255};
    // 3000 rounds, each sending a frame up of 1 to 700 bytes and receiving a game relay of 0 to
    // 599 random bytes and a broadcast of three random GBK bytes.
    for (int i = 0; i < 3000; ++i) {
        QByteArray frame = bytes(1 + int(random() % 700));
        frame[0] = char(kinds[random() % std::size(kinds)]);
        EXPECT_EQ(last->send(frame), com::S_OK);
        const QByteArray down = bytes(int(random() % 600));
        receive(2, 20, "playerid=10002&tableid=1&msg=" + HexEncodeBytes(down));
        receive(2, 40, "playerid=10002&msg=" + UrlEncodeText(platform::fromGbk(bytes(3))));
    }
    // Random frames can ask for dialogs and home pages, which only run once drained.
    drain();  // the dialogs and home pages the random addresses asked for
    EXPECT_TRUE(host->pluginOpen());
    EXPECT_EQ(*destroyed, 0);
    // Every request line sent is one the relay makes.
    EXPECT_GT(sent().size(), 100);
    for (const QString& line : sent())
        EXPECT_TRUE(QRegularExpression("^(16|41|44)\\|$|^(18|20|42|43)\\|msg=[0-9A-Za-z%._-]*$")
                        .match(line)
                        .hasMatch())
            << line.left(60).toStdString();
}

TEST_F(PluginHostTest, PrepCommandWritesItsDebugLines) {
    // The debug flag is on before opening, so the host writes its lines for the frames handed
    // down.
    HallContext::instance().DebugLogOn = true;
    sitAndOpen();
    debugLines.clear();
    // Each hand-down takes the next sequence number, one past iSendDataID.
    const QString n = QString::number(host->iSendDataID() + 1);
    // The offline notice for 10002 is a 10-byte frame, logged before and after PrepCommand with
    // the same number and hex.
    host->tellPlugin(23, 1, 10002);
    const QString hex = HexEncodeBytes(contract::buildOffline(10002, true));
    EXPECT_EQ(debugLines, (QStringList{"开始发送游戏数据 序号=" + n + " 长度=10  内容=" + hex,
                                       "完成发送游戏数据 序号=" + n + " 长度=10  内容=" + hex}));
    debugLines.clear();
    last->prepResult = com::E_FAIL;
    const QString m = QString::number(host->iSendDataID() + 1);
    // With PrepCommand failing, the 513-byte frame starting with kind 3 gets its start line and
    // then a failure line instead of the completion line.
    host->tellPlugin(3, 3, 10002);
    ASSERT_EQ(debugLines.size(), 2);
    EXPECT_TRUE(debugLines[0].startsWith("开始发送游戏数据 序号=" + m + " 长度=513  内容=03"));
    EXPECT_EQ(debugLines[1], "发送游戏数据失败 序号=" + m);
    debugLines.clear();
    // A one-byte kind 31 frame sent up is logged on arrival and on completion as hex 1F.
    last->send(QByteArray(1, char(31)));
    EXPECT_EQ(debugLines, (QStringList{"收到游戏命令:消息=31 内容=1F", "完成游戏命令:消息=31"}));
}

TEST_F(PluginHostTest, ServerFramesReachThePlugin) {
    sitAndOpen();
    // An 11-byte game frame, handed down as is by both the relay and the reply to command 20.
    const QByteArray game = QByteArray::fromHex("0311270000000000000177");
    receive(2, 20, "playerid=10002&tableid=1&msg=" + HexEncodeBytes(game));
    receive(1, 1, "cmdname=20&msg=" + HexEncodeBytes(game));
    // An error reply to command 20 hands nothing down.
    receive(1, 0, "cmdname=20&errcode=1001");
    receive(1, 1, "cmdname=44&tableid=1&msg=" + HexEncodeBytes(game + "k"));
    // 513 bytes still reach the plug-in; 514 bytes and an empty message are dropped, leaving four
    // frames in all.
    receive(2, 20, "playerid=10002&tableid=1&msg=" + HexEncodeBytes(QByteArray(513, 'a')));
    receive(2, 20, "playerid=10002&tableid=1&msg=" + HexEncodeBytes(QByteArray(514, 'b')));
    receive(2, 20, "playerid=10002&tableid=1&msg=");
    ASSERT_EQ(last->frames.size(), 4);
    EXPECT_EQ(last->frames[0], game);
    EXPECT_EQ(last->frames[1], game);
    EXPECT_EQ(last->frames[2], game + "k");
    EXPECT_EQ(last->frames[3], QByteArray(513, 'a'));

    last->frames.clear();
    // A table chat and two broadcasts each become one frame; the broadcast with sender 0 is
    // expected to be built from "AB" and id 0, not from the whole text.
    receive(2, 18, "playerid=10002&tableid=1&msg=" + UrlEncodeText(QStringLiteral("出牌快点")));
    receive(2, 40, "senderid=0&tableid=1&msg=" + UrlEncodeText(QStringLiteral("AB系统")));
    receive(2, 40, "playerid=10002&senderid=5&tableid=1&msg=" + UrlEncodeText("Q"));
    ASSERT_EQ(last->frames.size(), 3);
    EXPECT_EQ(last->frames[0], contract::buildTableChat(10002, QStringLiteral("出牌快点")));
    EXPECT_EQ(last->frames[1], *contract::buildBroadcast40("AB", 0));
    EXPECT_EQ(last->frames[2], *contract::buildBroadcast40("Q", 10002));
    // The broadcast frame is 513 bytes long.
    EXPECT_EQ(last->frames[1].size(), 513);

    // Without a plug-in: replies are dropped and broadcasts deliver nothing.
    host->closePlugin();
    FakePlugin* closed = last.get();
    const int handed = int(closed->frames.size());
    receive(2, 20, "playerid=10002&tableid=1&msg=" + HexEncodeBytes(game));
    receive(1, 1, "cmdname=20&msg=" + HexEncodeBytes(game));
    EXPECT_EQ(closed->frames.size(), handed);
    // The test's reference goes first; the object dies only when the host's deferred release runs.
    last.reset();
    drain();
    EXPECT_EQ(*destroyed, 1);
}

TEST_F(PluginHostTest, PluginClosingItselfLeavesOnceAndIsReleasedLater) {
    sitAndOpen();
    // Both players are playing, so the ending must put self back to idle and bob back to seated.
    core->members().self().status = kStatusPlaying;
    core->members().at(1).status = kStatusPlaying;
    // The plug-in ends its session from inside a frame the hall hands down, and again when
    // frame 12 arrives.
    last->onFrame = [p = last.get()](const QByteArray& f) {
        // Ends the session when handed kind 20 and again on kind 12, the member-left frame the
        // ending itself hands down.
        if (f[0] == char(20) || f[0] == char(12)) p->hall->onClosedCOM(0);
    };
    // The hex message 14 decodes to one byte, a kind 20 frame, which triggers the hook.
    receive(2, 20, "playerid=10002&tableid=1&msg=14");
    // The second onClosedCOM, raised from inside frame 12, sends no second leave request.
    EXPECT_EQ(sent(), QStringList{"14|roomid=12&tableid=1"});
    EXPECT_FALSE(host->pluginOpen());
    EXPECT_FALSE(core->bInGaming);
    EXPECT_EQ(core->iDesk, 0);
    EXPECT_EQ(core->members().self().status, kStatusIdle);
    EXPECT_EQ(core->members().at(1).status, kStatusSeated);
    EXPECT_EQ(last->calls, (QStringList{"PrepCommand 20", "PrepCommand 12"}));
    EXPECT_EQ(last->frames[1], contract::buildMemberLeft(10001));
    // Frames of the ended session go nowhere.
    transport.written.clear();
    // A frame sent up after the ending produces no request.
    last->send(QByteArray::fromHex("03112700000000000003"));
    EXPECT_TRUE(sent().isEmpty());
    // Held by the host until the event loop runs.
    last.reset();
    EXPECT_EQ(*destroyed, 0);
    // The host keeps its reference until the single posted release task runs.
    EXPECT_EQ(posted.size(), 1u);
    drain();
    EXPECT_EQ(*destroyed, 1);
    EXPECT_EQ(host->releases(), 1);
}

TEST_F(PluginHostTest, EveryEndingRunsOnceAndReleasesLater) {
    struct Case {
        const char* name;
        std::function<void(PluginHostTest&)> end;
        bool leaveSent;  // the plug-in ended the session: the hall asks to leave the table
    } cases[] = {
        {"closed twice by the hall",
         [](PluginHostTest& t) { t.host->closePlugin(), t.host->closePlugin(); }, false},
        {"kicked inside a frame handed down",
         [](PluginHostTest& t) {
             // The hall closes the plug-in while it is still inside the PrepCommand of a frame
             // handed down.
             t.last->onFrame = [&t](const QByteArray& f) {
                 if (f[0] == char(3)) t.host->closePlugin();
             };
             t.host->tellPlugin(3, 3, 10002);
         },
         false},
        {"onClosedCOM right after a frame sent up",
         [](PluginHostTest& t) {
             t.last->onFrame = [p = t.last.get()](const QByteArray& f) {
                 if (f[0] != char(3)) return;
                 // A frame sent up and the end of the session both happen inside the hand-down of
                 // a kind 3 frame.
                 p->send(QByteArray::fromHex("03112700000000000032"));
                 p->hall->onClosedCOM(0);
             };
             t.host->tellPlugin(3, 3, 10002);
         },
         true},
        {"room closed", [](PluginHostTest& t) { t.core->closeRoom(); }, false},
    };
    // Each case reopens from scratch, so `before` is taken after the earlier cases' objects have
    // already been released.
    for (const Case& c : cases) {
        sitAndOpen();
        const int before = *destroyed;
        // As the real plug-in does: frame 12 makes it send frame 11 and end with onClosedCOM.
        FakePlugin* p = last.get();
        auto previous = p->onFrame;
        // Chains onto any hook the case installs, so both the case's reaction and the plug-in's
        // reply to frame 12 run.
        p->onFrame = [p, previous](const QByteArray& f) {
            if (previous) previous(f);
            if (f[0] != char(12)) return;
            p->send(QByteArray(9, char(11)));
            p->hall->onClosedCOM(0);
        };
        c.end(*this);
        EXPECT_FALSE(host->pluginOpen()) << c.name;
        // Whatever the ending, the member-left frame is handed down exactly once.
        EXPECT_EQ(last->frames.count(contract::buildMemberLeft(10001)), 1) << c.name;
        // The leave request is sent only when the plug-in itself ended the session.
        EXPECT_EQ(sent().count(QStringLiteral("14|roomid=12&tableid=1")), c.leaveSent ? 1 : 0)
            << c.name;
        last.reset();
        EXPECT_EQ(*destroyed, before) << c.name;
        drain();
        EXPECT_EQ(*destroyed, before + 1) << c.name;
    }
}

// The address case list covers each branch the parser takes.
TEST_F(PluginHostTest, DialogsOpenAfterTheFrame) {
    sitAndOpen();
    struct Case {
        QByteArray address;
        QStringList shown;
        QStringList home;
    } cases[] = {
        {"dialog://500_200@http://w/bank.php?a=1", {"|http://w/bank.php?a=1|500x200"}, {}},
        {"DIALOG://http://w/x", {"|http://w/x|400x300"}, {}},
        {"dialog://ab_cd@http://w/y", {"|http://w/y|400x300"}, {}},
        {"dialog://500@http://w/z", {}, {}},
        {"http://w/face.php?id=3", {}, {}},
        {"http://elsewhere/page", {}, {"http://elsewhere/page"}},
    };
    for (const Case& c : cases) {
        window.shown.clear();
        window.homePages.clear();
        window.profileRefreshes = 0;
        last->send(*contract::buildOpenAddress(c.address));
        // The dialog never opens inside the send; it waits for the event loop.
        EXPECT_TRUE(window.shown.isEmpty()) << c.address.constData();
        drain();
        EXPECT_EQ(window.shown, c.shown) << c.address.constData();
        EXPECT_EQ(window.homePages, c.home) << c.address.constData();
        // The profile is refreshed once after each dialog shown.
        EXPECT_EQ(window.profileRefreshes, c.shown.size()) << c.address.constData();
    }
    last->send(contract::buildShoutDialog(10001));
    EXPECT_EQ(window.shown.size(), 0);
    drain();
    // The shout dialog uses caption 喊话 and the speak service address with the token and room 12.
    EXPECT_EQ(window.shown.value(0),
              QStringLiteral("喊话|http://w/speak.php?token=tok123&roomid=12|400x300"));

    // After a dialog the gold is checked: below the room's minimum, plug-in and room close.
    window.duringProfile = [this] { core->members().self().User.Gold = 50; };
    last->send(*contract::buildOpenAddress("dialog://http://w/pay"));
    drain();
    EXPECT_TRUE(view.messages.contains(
        QStringLiteral("您的游戏币不足，不能进行游戏，请您转账或是充值后游戏！")));
    EXPECT_FALSE(host->pluginOpen());
    EXPECT_TRUE(view.hidden);
    // Below the minimum, the player is told, the plug-in closes, the view hides and the room is
    // left, leaving room id 0.
    EXPECT_EQ(core->thisroom().id, 0);
}

TEST_F(PluginHostTest, UnregisteredLibraryIsRegisteredAndTriedAgainLater) {
    // An empty file is enough; only its presence in the games directory matters.
    QFile lib(HallContext::instance().AppPath + QStringLiteral("games/libquellmark.so"));
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    lib.close();
    core->members().self().status = kStatusSeated;
    core->iDesk = 2;
    failCreations = 1;
    // The first creation fails, yet openPlugin reports true because a retry is arranged.
    ASSERT_TRUE(host->openPlugin());
    EXPECT_FALSE(host->pluginOpen());
    EXPECT_TRUE(host->retryPending());
    // Registration waits for the event loop, so nothing is registered inside openPlugin.
    EXPECT_TRUE(registered.isEmpty());  // not inside the caller's handler
    drain();
    EXPECT_EQ(registered, QStringList{lib.fileName()});
    ASSERT_TRUE(timers.isRunning(RoomTimer::PluginRetry));
    // The retry timer is set to 1000 ms after registration.
    EXPECT_EQ(timers.running[RoomTimer::PluginRetry], 1000);
    // The timer's second creation succeeds, making two creations and a session that gets the table
    // list, frame 9.
    core->onPluginRetryTimer();
    EXPECT_TRUE(host->pluginOpen());
    EXPECT_EQ(creations, 2);
    EXPECT_TRUE(last->calls.contains(QStringLiteral("PrepCommand 9")));

    struct Case {
        const char* name;
        bool fileThere;
        int fail;
        bool registers;
        QStringList messages;
        QStringList sent;
    } cases[] = {
        {"no library file", false, 1, false, {}, {}},
        {"registration fails", true, 1, false, {"创建游戏失败。"}, {"14|roomid=12&tableid=2"}},
        {"second pass fails", true, 2, true, {"创建游戏失败。"}, {"14|roomid=12&tableid=2"}},
    };
    // Each case closes the previous session and reseats at desk 2, then sets the file, the
    // registration answer and the number of failing creations.
    for (const Case& c : cases) {
        host->closePlugin();
        drain();
        core->members().self().status = kStatusSeated;
        core->iDesk = 2;
        if (!c.fileThere) QFile::remove(lib.fileName());
        if (c.fileThere && !lib.exists()) {
            ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
            lib.close();
        }
        registerResult = c.registers;
        failCreations = c.fail;
        view.messages.clear();
        transport.written.clear();
        const bool result = host->openPlugin();
        // Without a library file there is no second pass, so openPlugin answers false and nothing
        // is shown or sent.
        EXPECT_EQ(result, c.fileThere) << c.name;
        drain();
        // The retry is fired by hand when pending, so a failing second pass shows its message and
        // the leave request for table 2.
        if (timers.isRunning(RoomTimer::PluginRetry)) core->onPluginRetryTimer();
        EXPECT_FALSE(host->pluginOpen()) << c.name;
        EXPECT_EQ(view.messages, c.messages) << c.name;
        EXPECT_EQ(sent(), c.sent) << c.name;
    }

    // The player left the table before the second attempt: nothing opens.
    core->members().self().status = kStatusSeated;
    core->iDesk = 2;
    registerResult = true;
    failCreations = 1;
    ASSERT_TRUE(host->openPlugin());
    drain();
    // Closing before the retry stops the timer, and a late timer call creates nothing.
    host->closePlugin();
    EXPECT_FALSE(timers.isRunning(RoomTimer::PluginRetry));
    const int made = creations;
    core->onPluginRetryTimer();
    EXPECT_EQ(creations, made);
    EXPECT_FALSE(host->pluginOpen());
}

// A host of its own, with a create that makes a plug-in whose version call fails and no
// registration hook.
TEST_F(PluginHostTest, FailedVersionFailsTheCreationAndReleasesTheObject) {
    core->members().self().status = kStatusSeated;
    core->iDesk = 1;
    // The version answer fails on the object the fake makes: hook it before the call.
    auto create = [this](const com::CLSID&, IHallInterface** out) {
        last = ComPtr<FakePlugin>(new FakePlugin(destroyed));
        last->versionResult = com::E_FAIL;
        *out = last.get();
        last->AddRef();
        return com::S_OK;
    };
    PluginHostOptions o;
    o.create = create;
    o.post = [this](std::function<void()> task) { posted.push_back(std::move(task)); };
    GamePluginHost failing(std::move(o));
    GameClientCore otherCore(transport, clock, timers, view, view, failing);
    failing.attach(otherCore, view, window);
    otherCore.LoadDesktop(room());
    otherCore.members().self().status = kStatusSeated;
    otherCore.iDesk = 1;
    // No library file exists under AppPath, so there is no retry and openPlugin fails at once.
    EXPECT_FALSE(failing.openPlugin());  // no library file: no second pass
    EXPECT_FALSE(failing.pluginOpen());
    // The session stops after the failed version call; nothing else reaches the object.
    EXPECT_EQ(last->calls, QStringList{"GetPluginVersion"});
    last.reset();
    EXPECT_EQ(*destroyed, 0);
    drain();
    // The object handed out is released only through the posted task, not inside openPlugin.
    EXPECT_EQ(*destroyed, 1);
}

}  // namespace
}  // namespace velmora::hall::test
