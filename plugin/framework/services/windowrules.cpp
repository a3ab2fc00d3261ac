/*
 * Implements the window rules. BossKey keeps one hidden flag and acts only through its ports, each
 * called only when set. press toggles between hiding and restoring, and trayClicked can only
 * restore.
 */
#include "plugin/framework/services/windowrules.h"

namespace velmora::plugin {

QString screenshotFileName(const QDateTime& time, int attempt) {
    QString name = time.toString(QStringLiteral("yyyy年MM月dd日-hhmmss"));
    // Attempt 1 appends "-2", so the numbered copies start at 2.
    if (attempt > 0) name += QStringLiteral("-%1").arg(attempt + 1);
    return name + QStringLiteral(".png");
}

QString screenshotSavedLine(const QString& path) {
    return QStringLiteral("截图已保存到桌面了,路径为：\r\n") + path;
}

void BossKey::press() {
    if (m_hidden) return restore();
    // A missing port and a port that reports no tray both skip hiding.
    if (!m_ports.trayAvailable || !m_ports.trayAvailable()) {
        if (m_ports.log) m_ports.log(QStringLiteral("boss key: no system tray, nothing hidden"));
        return;
    }
    m_hidden = true;
    if (m_ports.showTrayIcon) m_ports.showTrayIcon();
    if (m_ports.hideWindows) m_ports.hideWindows();
    if (m_ports.setWindowVisible) m_ports.setWindowVisible(false);
}

void BossKey::trayClicked() {
    if (m_hidden) restore();
}

void BossKey::restore() {
    m_hidden = false;
    if (m_ports.showWindows) m_ports.showWindows();
    if (m_ports.hideTrayIcon) m_ports.hideTrayIcon();
    if (m_ports.setWindowVisible) m_ports.setWindowVisible(true);
}

int videoPlaceForSeat(int ownSeat, int seat) {
    if (ownSeat < 0 || ownSeat > 2 || seat < 0 || seat > 2) return -1;
    // Adding 3 keeps the left side non-negative: own 2 and seat 0 give (0-2+3)%3 = 1.
    return (seat - ownSeat + 3) % 3;
}

QString memberPageAddress(const QString& homeUrl, std::int64_t memberId) {
    return homeUrl + QStringLiteral("userid=") + QString::number(memberId);
}

bool memberPaneKeepsLink(const QString& homeUrl, const QString& link) {
    // Every QString starts with an empty string, so without the empty check an empty home address
    // would keep all links.
    return !homeUrl.isEmpty() && link.startsWith(homeUrl);
}

std::optional<std::int64_t> MemberPaneState::next(std::int64_t selected) {
    // m_force is cleared only when a member is returned, so a forced refresh survives calls with
    // no selection.
    if (selected <= 0 || (selected == m_shown && !m_force)) return std::nullopt;
    m_shown = selected;
    m_force = false;
    return selected;
}

}  // namespace velmora::plugin
