/*
 * Moves the network settings between registry key "Net", the dialog form and the process-wide
 * NetSetting, and checks and filters the game settings dialog's input. A form is read with
 * ReadNetSettingForm, checked with CheckNetSetting, then stored with WriteNetSetting and applied
 * with ApplyNetSetting. SaveSettingForm builds the POST body for the game settings.
 */
#include "hall/shell/core/settingsmodel.h"

namespace velmora::hall {

NetSettingForm ReadNetSettingForm(platform::RegistryStore& store) {
    NetSettingForm form;
    if (!store.keyExists(kRegistryNetKey)) store.createKey(kRegistryNetKey);
    auto read = [&store](const char* name) {
        return store.readString(kRegistryNetKey, QLatin1String(name));
    };
    // Only the exact text "1" turns the proxy on; a missing value or "true" reads as off.
    form.proxy = read("proxy") == QLatin1String("1");
    bool ok = false;
    const int type = read("proxytype").trimmed().toInt(&ok);
    // A missing or out-of-range type, such as "3" or "-1", reads as 0.
    form.proxyType = ok && type >= 0 && type <= 2 ? type : 0;
    form.server = read("server");
    form.port = read("port");
    form.username = read("username");
    form.pass = read("pass");
    form.domain = read("domain");
    return form;
}

std::optional<NetSettingProblem> CheckNetSetting(const NetSettingForm& form) {
    // With the proxy off nothing is checked, so an empty server or port is accepted.
    if (!form.proxy) return std::nullopt;
    if (form.server.isEmpty())
        return NetSettingProblem{NetField::Server, QStringLiteral("代理服务器的地址不能为空!")};
    if (form.port.isEmpty())
        return NetSettingProblem{NetField::Port, QStringLiteral("代理服务器的端口不能为空!")};
    return std::nullopt;
}

bool WriteNetSetting(platform::RegistryStore& store, const NetSettingForm& form) {
    // All seven values go in a single writeStrings call, and its result is returned as is.
    return store.writeStrings(
        kRegistryNetKey,
        {{QStringLiteral("proxy"), form.proxy ? QStringLiteral("1") : QStringLiteral("0")},
         {QStringLiteral("proxytype"), QString::number(form.proxyType)},
         {QStringLiteral("server"), form.server},
         {QStringLiteral("port"), form.port},
         {QStringLiteral("username"), form.username},
         {QStringLiteral("pass"), form.pass},
         {QStringLiteral("domain"), form.domain}});
}

void ApplyNetSetting(const NetSettingForm& form, NetSetting& net) {
    net.ProxyOn = form.proxy;
    net.ProxyType = form.proxyType;
    net.server = form.server;
    net.port = form.port;
    net.username = form.username;
    net.pass = form.pass;
    net.domain = form.domain;
}

bool FleeNumberCharAllowed(QChar c) {
    // Only ASCII digits pass; full-width or other Unicode digits are dropped.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool DeskPasswordCharAllowed(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

qint8 FleeNumberFromText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Values 0..99 are taken; "100", "-1" or text such as "5a" give 0.
    return ok && value >= 0 && value <= 99 ? qint8(value) : 0;
}

QString SaveSettingForm(const QString& token, const STRU_GAMESETTING& setting) {
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // The token is inserted unencoded, each flag is "1" or "0", and fleenumber is written in
    // decimal.
    return QStringLiteral("token=") + token + QStringLiteral("&setsameip=") + flag(setting.sameip) +
           QStringLiteral("&setflee=") + flag(setting.fleesetting) +
           QStringLiteral("&setfleenum=") + QString::number(setting.fleenumber);
}

}  // namespace velmora::hall
