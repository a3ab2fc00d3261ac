/*
 * Runs the session bootstrap, with HallContext as the state every step reads and writes.
 * GetSession first takes the trusted certificate file from game.ini, then loops: check the proxy,
 * GET BootstrapUrl, parse the XML reply with ParseSessionReply, and store token, key and values in
 * the context. JudgeSession then compares the server time and versions. On a new version it hands
 * off to the updater and asks for termination. SessionHost carries every message, dialog, process
 * start and clock reading, so tests can drive the whole path with a fake.
 */
#include "hall/foundation/web/session.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QXmlStreamReader>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/localsettings.h"
#include "hall/foundation/web/curltransfer.h"
#include "hall/foundation/web/httprequest.h"
#include "platform/ini/inifile.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;

bool SessionHost::startProgram(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

std::optional<SessionReply> ParseSessionReply(const QString& xml) {
    QXmlStreamReader reader(xml);
    // The root element's name is not checked. Only its direct children become keys, because
    // readElementText with IncludeChildElements folds any nested elements into the child's text.
    if (!reader.readNextStartElement()) return std::nullopt;
    SessionReply reply;
    QHash<QString, QString> raw;
    while (reader.readNextStartElement()) {
        const QString key = reader.name().toString();
        const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (!raw.contains(key))  // the first element of a name counts
            raw.insert(key, text);
    }
    while (!reader.atEnd()) reader.readNext();
    // Draining the reader first lets it report errors that come after the root, such as a second
    // top-level element in "<r></r><second/>" or an unclosed tag. Any such error drops the whole
    // reply, even the keys already read.
    if (reader.hasError()) return std::nullopt;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        if (it.key() == QLatin1String("token"))
            reply.token = it.value().trimmed();
        else if (it.key() == QLatin1String("encodekey"))
            reply.encodeKey = it.value().trimmed();
        else
            reply.values.insert(it.key(), Base64DecodeText(it.value()));
    }
    return reply;
}

QDateTime ParseServerTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    // ISO 8601 is tried first, then the fixed formats in order, and the locale's short format
    // last. The single-digit patterns accept text like "2024/5/1 9:05:00".
    QDateTime time = QDateTime::fromString(t, Qt::ISODate);
    if (time.isValid()) return time;
    static const char* const kFormats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss",
                                           "yyyy/M/d H:mm:ss", "yyyy-M-d H:mm:ss"};
    for (const char* format : kFormats) {
        time = QDateTime::fromString(t, QLatin1String(format));
        if (time.isValid()) return time;
    }
    // This is still an invalid QDateTime when the locale format fails too, and ClockMatches treats
    // that as a pass.
    return QLocale::system().toDateTime(t, QLocale::ShortFormat);
}

bool ClockMatches(const QString& serverTime, const QDateTime& now) {
    const QDateTime time = ParseServerTime(serverTime);
    if (!time.isValid()) return true;
    // The difference is taken in both directions, with a limit of 172800 s. A server 47 h ahead
    // (169200 s) passes; one 49 h behind (176400 s) does not.
    return qAbs(time.secsTo(now)) <= kMaxClockSkewSeconds;
}

SessionVerdict JudgeSession(const SessionReply& reply, const QDateTime& now,
                            const QString& programVersion, const QString& updateTime) {
    if (!ClockMatches(reply.value(QStringLiteral("servertime")), now))
        return SessionVerdict::ClockOff;
    // A missing key reads as an empty string. So a reply without clientversion yields NewVersion
    // whenever programVersion is non-empty.
    if (reply.value(QStringLiteral("version")) == updateTime &&
        reply.value(QStringLiteral("clientversion")) == programVersion)
        return SessionVerdict::Ok;
    return SessionVerdict::NewVersion;
}

QString BootstrapUrl(const QString& appPath) {
    // The environment variable wins over game.ini. A value of only blanks counts as unset because
    // it is trimmed.
    const QString fromEnv = qEnvironmentVariable(kBootstrapEnv).trimmed();
    if (!fromEnv.isEmpty()) return fromEnv;
    const QString fromIni = platform::IniFile(appPath + kGameIniName)
                                .readString(kSettingSection, QStringLiteral("bootstrap"))
                                .trimmed();
    return fromIni.isEmpty() ? QString::fromLatin1(kDefaultBootstrapUrl) : fromIni;
}

QString TrustedCaFileSetting(const QString& appPath) {
    const QString name = platform::IniFile(appPath + kGameIniName)
                             .readString(kSettingSection, QStringLiteral("cafile"))
                             .trimmed();
    if (name.isEmpty()) return {};
    // A relative name is appended to appPath as it stands, so appPath must end with a separator.
    const QString path = QFileInfo(name).isAbsolute() ? name : appPath + name;
    // Named but unreadable: every TLS request will fail its handshake; say why once here.
    if (!QFileInfo(path).isReadable())
        qWarning().noquote() << "game.ini names the certificate file" << path
                             << "which cannot be read";
    // The path is returned even when it cannot be read, so requests still try it.
    return path;
}

QString UpdaterPath() {
    return HallContext::instance().AppPath + QStringLiteral("update");
}

namespace {

bool updaterPresent() {
    const QFileInfo info(UpdaterPath());
    return info.isFile() && info.isExecutable();
}

}  // namespace

bool RunUpdater(const QString& parameters, SessionHost& host) {
    // A missing updater or a failed start is a failure: the caller must not carry on as if an
    // update were under way.
    if (parameters.isEmpty() || !updaterPresent()) return false;
    // The whole parameter string is passed as one argument, not split at blanks.
    return host.startProgram(UpdaterPath(), {parameters}, HallContext::instance().AppPath);
}

bool GetSession(SessionHost& host) {
    static const QString kNoConnection = QStringLiteral("连接初始化失败，请查看一下你是否连网。");
    HallContext& context = HallContext::instance();
    // An empty setting leaves any TrustedCaFile already in the context in place.
    const QString caFile = TrustedCaFileSetting(context.AppPath);
    if (!caFile.isEmpty()) context.TrustedCaFile = caFile;
    // The loop repeats only after the net-setting dialog is closed with OK. Every other outcome
    // returns.
    for (;;) {
        // No request would leave: say so instead of "not connected", and let the player fix it.
        if (ProxyServerMissing(context.Net)) {
            host.showMessage(kProxyServerMissing);
            if (host.runNetSetting()) continue;
            return false;
        }
        // HttpRequest already retries with its defaults, so an empty text means every attempt
        // failed.
        const QString text = HttpRequest(BootstrapUrl(context.AppPath), QStringLiteral("GET"));
        if (text.isEmpty()) {
            host.showMessage(kNoConnection);
            if (host.runNetSetting()) continue;
            return false;
        }
        const std::optional<SessionReply> reply = ParseSessionReply(text);
        // The server did answer here, so changing network settings would not help and no dialog is
        // offered.
        if (!reply) {
            host.showMessage(kNoConnection);
            return false;
        }
        // These are stored before the verdict, so they stay in the context even when the program
        // then ends.
        context.Token = reply->token;
        context.EncodeKey = reply->encodeKey;
        context.ServiceValues = reply->values;

        // With no UpdateTime set, the program version is compared against the reply's `version`
        // and sent to the updater.
        const QString updateTime =
            context.UpdateTime.isEmpty() ? context.ProgramVersion : context.UpdateTime;
        switch (JudgeSession(*reply, host.now(), context.ProgramVersion, updateTime)) {
            case SessionVerdict::Ok:
                return true;
            case SessionVerdict::ClockOff:
                host.showMessage(
                    QStringLiteral("您的系统时间与服务器时间不符，请更正您的系统时间!"));
                host.terminateApplication();
                return false;
            case SessionVerdict::NewVersion:
                break;
        }
        host.showMessage(QStringLiteral("当前程序有新版本：") +
                         reply->value(QStringLiteral("newdesc")) +
                         QStringLiteral("，点击确定开始更新最新版本!"));
        context.LoginOK = false;
        const QString parameters =
            reply->value(QStringLiteral("updatexml")) + QStringLiteral("?updatetime=") + updateTime;
        // Whether the updater starts or not, the outdated program ends here; a missing updater
        // never lets it continue to the login, and the player is told why nothing updates.
        if (!updaterPresent())
            host.showMessage(kUpdaterMissing);
        else if (!RunUpdater(parameters, host))
            host.showMessage(kUpdaterNotStarted);
        // Termination is requested in all three cases: updater started, missing, or failed to
        // start.
        host.terminateApplication();
        return false;
    }
}

}  // namespace velmora::hall
