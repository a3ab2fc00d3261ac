/*
 * A plugin client that turns every callback it receives into one text line, keeps the lines in
 * events, and can also append them to a log file. Byte payloads are escaped by printable, GBK text
 * is converted to Unicode, and some lines carry a summary of the seat sync flags. Environment
 * variables chosen in fromEnvironment set the log path and two optional behaviors: echoing host
 * requests back to the host, and sending one ping after room settings arrive.
 */
#include "RecordingPluginClient.h"

#include <QFile>

#include "platform/codepage/codepage.h"

namespace velmora::plugin {

namespace {
QString num(std::int64_t v) {
    return QString::number(v);
}
}  // namespace

// An unset log variable leaves logFile empty, so lines stay in memory only. Ping and echo turn on
// only for the exact value "1".
std::unique_ptr<RecordingPluginClient> RecordingPluginClient::fromEnvironment() {
    auto view = std::make_unique<RecordingPluginClient>();
    view->logFile = qEnvironmentVariable("VELMORA_PLUGIN_TESTVIEW_LOG");
    view->pingOnRoomSettings = qEnvironmentVariable("VELMORA_PLUGIN_TESTVIEW_PING") == "1";
    view->echoRequests = qEnvironmentVariable("VELMORA_PLUGIN_TESTVIEW_ECHO") == "1";
    return view;
}

// Printable ASCII passes through; every other byte becomes \x and two lowercase hex digits. The
// backslash is escaped too, so the bytes 'A' and 0x0a read "A\x0a" without ambiguity.
QString RecordingPluginClient::printable(const QByteArray& bytes) {
    QString out;
    for (char c : bytes) {
        const auto u = quint8(c);
        if (u >= 0x20 && u < 0x7f && u != '\\')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

void RecordingPluginClient::record(const QString& line) {
    // The line is kept in memory even when file logging is off or fails.
    events << line;
    if (logFile.isEmpty()) return;
    // The file is opened in append mode, written and flushed for each line. Each line starts with
    // the client's own user id, so several clients can share one log.
    QFile f(logFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write((num(OwnUserId()) + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
    f.flush();
}

void RecordingPluginClient::OnInitialize() {
    record(QStringLiteral("OnInitialize"));
}
void RecordingPluginClient::OnFinalize() {
    record(QStringLiteral("OnFinalize"));
}
void RecordingPluginClient::OnHostRequest(const QByteArray& data, std::int64_t sender) {
    record(QStringLiteral("OnHostRequest %1 %2").arg(num(sender), printable(data)));
    // Requests that already start with "echo:" are not echoed again, so two echoing clients cannot
    // bounce one message forever.
    if (echoRequests && !data.startsWith("echo:")) SendToHost("echo:" + data);
}
void RecordingPluginClient::OnUserJoined(std::int64_t id) {
    record(QStringLiteral("OnUserJoined %1").arg(num(id)));
}
void RecordingPluginClient::OnUserReady(int seat) {
    record(QStringLiteral("OnUserReady %1").arg(seat));
}
void RecordingPluginClient::OnPeerData(const QByteArray& data, std::int64_t addressee) {
    record(QStringLiteral("OnPeerData %1 %2").arg(num(addressee), printable(data)));
}
void RecordingPluginClient::OnTableData(const QByteArray& data) {
    record(QStringLiteral("OnTableData %1").arg(printable(data)));
}
void RecordingPluginClient::OnHostData(const QByteArray& data) {
    record(QStringLiteral("OnHostData %1").arg(printable(data)));
}
void RecordingPluginClient::OnWatchAnswer(int answer) {
    record(QStringLiteral("OnWatchAnswer %1").arg(answer));
}
void RecordingPluginClient::OnGameStart() {
    record(QStringLiteral("OnGameStart"));
}
void RecordingPluginClient::OnGameOver() {
    record(QStringLiteral("OnGameOver"));
}
QString RecordingPluginClient::seats() const {
    QString out = QStringLiteral("seats=");
    // Concatenates SeatSync for seats 0 to 9; one unsynced seat 1 reads "seats=0100000000".
    for (int i = 0; i < 10; ++i) out += QString::number(SeatSync(i));
    return out;
}

void RecordingPluginClient::OnSyncState(const QByteArray& text, int flag) {
    // The seat summary is read when the callback runs, next to the flag the callback was given.
    record(QStringLiteral("OnSyncState %1 %2 %3").arg(printable(text)).arg(flag).arg(seats()));
}
void RecordingPluginClient::OnSystemText(const QByteArray& text) {
    record(QStringLiteral("OnSystemText %1").arg(platform::fromGbk(text)));
}
void RecordingPluginClient::OnChatText(const QByteArray& text, std::int64_t sender) {
    record(QStringLiteral("OnChatText %1 %2").arg(num(sender), platform::fromGbk(text)));
}
void RecordingPluginClient::OnTableNotice(int value, const QByteArray& text, std::int32_t first,
                                          std::int32_t second) {
    record(QStringLiteral("OnTableNotice %1 %2 %3 %4")
               .arg(value)
               .arg(printable(text))
               .arg(first)
               .arg(second));
}
void RecordingPluginClient::OnMood(int seat, const QByteArray& text, std::int64_t sender,
                                   std::int64_t addressee) {
    record(QStringLiteral("OnMood %1 %2 %3 %4")
               .arg(seat)
               .arg(platform::fromGbk(text), num(sender), num(addressee)));
}
void RecordingPluginClient::OnExpel(int kind, const QByteArray& reason, std::int64_t target,
                                    std::int64_t requester) {
    record(QStringLiteral("OnExpel %1 %2 %3 %4")
               .arg(kind)
               .arg(platform::fromGbk(reason), num(target), num(requester)));
}
void RecordingPluginClient::OnBankResult(const QByteArray& data, const QByteArray& text) {
    // Only the first 11 bytes of the data are printed.
    record(QStringLiteral("OnBankResult %1 %2")
               .arg(printable(data.left(11)), platform::fromGbk(text)));
}
void RecordingPluginClient::OnUserRights(int level, std::int64_t id) {
    record(QStringLiteral("OnUserRights %1 %2").arg(level).arg(num(id)));
}
void RecordingPluginClient::OnUserList(const std::vector<contract::STRU_PLUGIN_USERINFO>& list) {
    QStringList ids;
    for (const auto& m : list) ids << num(m.UserId);
    record(QStringLiteral("OnUserList %1").arg(ids.join(QLatin1Char(','))));
}
void RecordingPluginClient::OnUserEnter(const contract::STRU_PLUGIN_USERINFO& member) {
    record(QStringLiteral("OnUserEnter %1").arg(num(member.UserId)));
}
void RecordingPluginClient::OnUserLeave(std::int64_t id) {
    record(QStringLiteral("OnUserLeave %1").arg(num(id)));
}
void RecordingPluginClient::OnUserSeat(int seat, bool isPlayer, bool applied, std::int64_t id) {
    record(QStringLiteral("OnUserSeat %1 %2 %3 %4")
               .arg(seat)
               .arg(int(isPlayer))
               .arg(int(applied))
               .arg(num(id)));
}
void RecordingPluginClient::OnMatchHost(int value, const QByteArray& text, std::int32_t first,
                                        std::int32_t second, std::int64_t id) {
    record(QStringLiteral("OnMatchHost %1 %2 %3 %4 %5")
               .arg(value)
               .arg(printable(text))
               .arg(first)
               .arg(second)
               .arg(num(id)));
}
void RecordingPluginClient::OnRoomSettings(const contract::RoomSettings& s) {
    // The three room flags are written as adjacent digits, for example "101".
    record(QStringLiteral("OnRoomSettings %1 %2 %3%4%5 %6")
               .arg(s.pointMultiple)
               .arg(s.goldMultiple)
               .arg(int(s.hideTables))
               .arg(int(s.showUserInfo))
               .arg(int(s.allowChat))
               .arg(platform::fromGbk(s.rules)));
    // m_pinged limits the ping to one per client, even if room settings arrive again. The ping
    // carries the own id in decimal.
    if (pingOnRoomSettings && !m_pinged) {
        m_pinged = true;
        SendToHost("ping:" + QByteArray::number(OwnUserId()));
    }
}
void RecordingPluginClient::OnUserOffline(bool offline, std::int64_t id) {
    // The seat summary shows the sync flags at the moment the offline change is reported.
    record(QStringLiteral("OnUserOffline %1 %2 %3").arg(int(offline)).arg(num(id), seats()));
}
void RecordingPluginClient::OnHostAssigned(int value, std::int64_t host, std::int64_t addressee) {
    record(QStringLiteral("OnHostAssigned %1 %2 %3").arg(value).arg(num(host), num(addressee)));
}
void RecordingPluginClient::OnUserDelay(int delay, std::int64_t id) {
    record(QStringLiteral("OnUserDelay %1 %2").arg(delay).arg(num(id)));
}
void RecordingPluginClient::OnPlayerSeated(const QByteArray& name, int face, int seat,
                                           const QByteArray&, std::int64_t id) {
    // The photo argument is not recorded.
    record(QStringLiteral("OnPlayerSeated %1 %2 %3 %4")
               .arg(platform::fromGbk(name))
               .arg(face)
               .arg(seat)
               .arg(num(id)));
}
void RecordingPluginClient::OnPlayerUnseated(int seat, std::int64_t id) {
    record(QStringLiteral("OnPlayerUnseated %1 %2").arg(seat).arg(num(id)));
}

}  // namespace velmora::plugin
