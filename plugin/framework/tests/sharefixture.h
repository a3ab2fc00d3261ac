/*
 * Sets up tests of TPluginShare50: the share is wired to a recording plug-in client, to one
 * PanelRecorder serving as chat panel, member panel and sound player, and to a TargetHall that
 * logs hall calls and keeps each outgoing frame with its target. SetUp builds the share inside a
 * temporary directory, and start() then attaches the hall and initializes a session. After that,
 * tests feed frames through frame() or list() and read back the hall's frames and calls, the
 * view's events and the panel records. stateOf renders every piece of share state a frame may
 * touch as one string, so a test can compare it before and after a frame.
 */
#pragma once
// A share under test: a recording hall, a recording game view, recording panels, and helpers
// that build member records and frames.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "contract/TableFrames.h"
#include "fakehall.h"
#include "platform/codepage/codepage.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/RecordingPluginClient.h"

// Readable failures for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmora::plugin::test {

// Records what the share gives the panels.
class PanelRecorder : public IShareChatSink, public IShareMemberSink, public IPluginSoundPlayer {
public:
    QStringList lines;   // "<sender or kind>|<text in UTF-16>"
    QStringList users;   // "<change>|<id>"
    QStringList sounds;  // names
    QStringList states;  // "chat|<off>|<disabled>", "members|<hide>|<menu off>"
    // states and paths are not emptied by ShareTest::clearLogs, so they accumulate from SetUp
    // onward.
    QStringList paths;
    void addChatLine(const QByteArray& text, std::int64_t sender) override {
        // The sender id is printed as a number, so a line reads like "501|hello"; broadcast lines
        // carry the word broadcast there instead, which keeps both kinds in one ordered list.
        lines << QStringLiteral("%1|%2").arg(sender).arg(platform::fromGbk(text));
    }
    void addBroadcastLine(const QByteArray& text) override {
        lines << QStringLiteral("broadcast|%1").arg(platform::fromGbk(text));
    }
    void membersChanged(Change change, std::int64_t id) override {
        // The change is stored as its integer value, so expectations compare against text such as
        // "<int>|502" rather than the enum name.
        users << QStringLiteral("%1|%2").arg(int(change)).arg(id);
    }
    void setChatState(bool chatOff, bool disabled) override {
        states << QStringLiteral("chat|%1|%2").arg(int(chatOff)).arg(int(disabled));
    }
    void setMatchState(bool hideUserInfo, bool menuOff) override {
        states << QStringLiteral("members|%1|%2").arg(int(hideUserInfo)).arg(int(menuOff));
    }
    void play(const QString& name, const QString& path) override {
        // sounds and paths are appended together, so index i of each belongs to the same play
        // call.
        sounds << name;
        paths << path;
    }
};

// A hall that also keeps each frame's target and can refuse onPrepOrder.
class TargetHall final : public com::ComObject<contract::IHallInterfaceReq> {
public:
    struct Sent {
        std::int64_t target;
        QByteArray frame;
    };
    std::vector<Sent> sent;
    QStringList calls;
    // When set, onPrepOrder returns E_FAIL before recording anything, so a refused frame appears
    // neither in sent nor in calls.
    bool failPrepOrder = false;
    QByteArray appPath = "/opt/velmora/";
    // Runs after the frame is recorded, letting a test react to an outgoing frame within the same
    // call.
    std::function<void(const QByteArray&)> whenSent;

    using HRESULT = com::HRESULT;
    HRESULT onGetHallVer(std::int32_t* v) override {
        calls << "onGetHallVer";
        // The version is written only through a non-null pointer; the call is logged either way.
        if (v) *v = 3;
        return com::S_OK;
    }
    HRESULT onAskJoinCOM(std::int32_t, std::int32_t, std::int32_t) override { return com::S_OK; }
    HRESULT onAnswerJoinCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onQuitCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onCreatedCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onFilterWord(std::int64_t, const char*, std::int32_t, bool*) override {
        return com::S_OK;
    }
    HRESULT onChangedCOMProperty(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onChangedCOMStatus(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onAskUserInvite(std::int64_t, std::int32_t, std::int32_t) override {
        calls << "onAskUserInvite";
        return com::S_OK;
    }
    HRESULT onAskUserInfo(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onClosedCOM(std::int64_t) override {
        calls << "onClosedCOM";
        return com::S_OK;
    }
    HRESULT onDisplayUserInfo(std::int64_t, std::int64_t id) override {
        calls << QStringLiteral("onDisplayUserInfo:%1").arg(id);
        return com::S_OK;
    }
    HRESULT onGetAppPath(std::int64_t, char* path) override {
        calls << "onGetAppPath";
        // QByteArray keeps a terminating nul after its data, so size()+1 bytes hand the caller a C
        // string; the caller's buffer must hold appPath plus that nul.
        std::memcpy(path, appPath.constData(), std::size_t(appPath.size()) + 1);
        return com::S_OK;
    }
    HRESULT onGetPhotoFile(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onAddFriend(std::int64_t, std::int64_t id) override {
        calls << QStringLiteral("onAddFriend:%1").arg(id);
        return com::S_OK;
    }
    HRESULT onRunFun(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onRequestAd(std::int64_t, std::int32_t, const char**) override { return com::S_OK; }
    HRESULT onPrepOrder(std::int64_t, std::int64_t target, std::int32_t len,
                        const std::uint8_t* data) override {
        if (failPrepOrder) return com::E_FAIL;
        QByteArray frame(reinterpret_cast<const char*>(data), len);
        // The log names the frame's first byte in decimal, e.g. a frame starting 0x03 logs
        // "onPrepOrder:3"; reading frame[0] needs len of at least 1.
        calls << QStringLiteral("onPrepOrder:%1").arg(int(quint8(frame[0])));
        sent.push_back({target, frame});
        if (whenSent) whenSent(frame);
        return com::S_OK;
    }

    QStringList hex() const {
        QStringList out;
        // toHex(' ') gives lowercase bytes separated by spaces, e.g. bytes 0x03 0x0A become "03
        // 0a".
        for (const auto& s : sent) out << QString::fromLatin1(s.frame.toHex(' '));
        return out;
    }
};

inline contract::STRU_PLUGIN_USERINFO makeMember(std::int64_t id, const char* name, int seat,
                                                 bool player) {
    // Zero-initialized, so every field not set below reads 0.
    contract::STRU_PLUGIN_USERINFO u{};
    u.UserId = id;
    std::strncpy(u.NickName, name, sizeof u.NickName);
    // The seat is truncated to one byte.
    u.SeatIndex = std::uint8_t(seat);
    u.IsPlayer = player ? 1 : 0;
    u.FaceNum = 3;
    return u;
}

inline QByteArray table(std::int64_t id, std::uint8_t sub, const QByteArray& payload = {}) {
    // The result of buildTableFrame is dereferenced directly, so callers must pass arguments it
    // builds a frame for.
    return *contract::buildTableFrame(id, sub, payload, false);
}

class ShareTest : public ::testing::Test {
protected:
    // Default own member id; fullTable seats it at seat 0 as a player.
    static constexpr std::int64_t kOwn = 500;

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ShareIdentity id;
        id.productName = QStringLiteral("qmk");
        // writeGameIni builds its path from this same games folder and the product name set above.
        id.pluginDir = m_dir.path() + QStringLiteral("/games");
        m_share = std::make_unique<TPluginShare50>(id);
        m_share->setPluginClient(&m_view);
        m_share->setChatPanel(&m_panels);
        m_share->setUserPanel(&m_panels);
        m_share->setSoundPlayer(&m_panels);
        // The hall is created here but given to the share only in start(), so a test can run
        // without a hall or attach it itself.
        m_hall = com::ComPtr<TargetHall>(new TargetHall);
    }
    // The share is destroyed after TearDown with its client pointer already cleared.
    void TearDown() override { m_share->setPluginClient(nullptr); }

    // SetHallInterface and Initialize as the player kOwn; the hall's log starts empty after.
    void start(std::int64_t own = kOwn, const QByteArray& homeUrl = {}) {
        // The hall is attached before initialize, so whatever initialization asks of the hall
        // reaches it.
        m_share->setHallInterface(m_hall.get());
        SessionParams p;
        p.homeUrl = homeUrl;
        p.cookie = 5;
        p.ownUserId = own;
        p.ownNickName = "me";
        // The data folder ends with a slash and is passed in local 8-bit encoding.
        p.dataDir = (m_dir.path() + QStringLiteral("/data/")).toLocal8Bit();
        m_share->initialize(p);
        // Drops whatever the hall, view and panels recorded during setup, so expectations see only
        // the test's own steps.
        clearLogs();
    }
    void clearLogs() {
        // Only these logs are cleared; the hall's settings, states and paths are kept.
        m_hall->sent.clear();
        m_hall->calls.clear();
        m_view.events.clear();
        m_panels.lines.clear();
        m_panels.users.clear();
        m_panels.sounds.clear();
    }
    // Hands the raw bytes to the share's PrepCommand.
    void frame(const QByteArray& f) { m_share->PrepCommand(f); }
    void list(std::initializer_list<contract::STRU_PLUGIN_USERINFO> members) {
        frame(contract::buildUserList(std::vector<contract::STRU_PLUGIN_USERINFO>(members)));
    }
    // The player and two others seated at 0..2, and a watcher of seat 1.
    void fullTable() {
        // The watcher 503 shares seat 1 with bob but has IsPlayer 0.
        list({makeMember(kOwn, "me", 0, true), makeMember(501, "bob", 1, true),
              makeMember(502, "cat", 2, true), makeMember(503, "dan", 1, false)});
    }
    void writeGameIni(const QString& text) {
        QDir().mkpath(m_dir.path() + QStringLiteral("/games/GameIcon/qmk"));
        QFile f(m_dir.path() + QStringLiteral("/games/GameIcon/qmk/qmk.ini"));
        // ASSERT_TRUE in a void function returns from it on failure, leaving no ini written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is encoded with platform::toGbk before it is written.
        f.write(platform::toGbk(text));
    }

    QTemporaryDir m_dir;
    RecordingPluginClient m_view;
    PanelRecorder m_panels;
    std::unique_ptr<TPluginShare50> m_share;
    com::ComPtr<TargetHall> m_hall;
};

}  // namespace velmora::plugin::test

namespace velmora::plugin::test {

// Everything a frame may change, as text, to show that a bad frame changed nothing.
inline QString stateOf(const TPluginShare50& s) {
    QStringList out;
    // Each member renders as id, seat, player flag and delay, e.g. "m501@1/1/d0".
    for (const auto& m : s.members())
        out << QStringLiteral("m%1@%2/%3/d%4")
                   .arg(m.UserId)
                   .arg(m.SeatIndex)
                   .arg(m.IsPlayer)
                   .arg(m.NetDelay);
    for (const auto& m : s.departed()) out << QStringLiteral("gone%1").arg(m.UserId);
    out << QStringLiteral("seat%1 player%2 rights%3 host%4 master%5 playing%6 stab%7 exp%8")
               .arg(s.ownSeat())
               .arg(s.ownIsPlayer())
               .arg(s.ownRights())
               .arg(s.hostId())
               .arg(s.masterId())
               .arg(s.playing())
               .arg(s.stability())
               .arg(s.expelled());
    QString sync, moods;
    for (int i = 0; i < TPluginShare50::kSeats; ++i) {
        // Sync values are concatenated without separators, e.g. 0, 1, 0 read "010".
        sync += QString::number(s.seatSync(i));
        // Each mood is followed by ';', so an empty mood still keeps its seat's position.
        moods += QString::fromLatin1(s.seatMood(i)) + ';';
    }
    out << sync << moods << QString::fromLatin1(s.adminList());
    return out.join(' ');
}

}  // namespace velmora::plugin::test
