/*
 * Decides whether a video login name and password belong to an unlocked member, either by session
 * token or by matching address.
 */
#include "server/video/weblogincheck.h"

#include "server/web/sessionstore.h"
#include "server/web/userstore.h"

namespace velmora::server {

std::optional<VideoAccount> WebVideoLogin::check(const std::string& name,
                                                 const std::string& password,
                                                 const std::string& address) {
    const auto memberId = memberIdFromName(name);
    if (!memberId) return std::nullopt;
    const auto user = m_users.findById(*memberId);
    if (!user || user->locked) return std::nullopt;
    if (!password.empty()) {
        // Checking the token keeps the web session alive, as a room server's check does.
        if (!m_sessions.check(
                QString::fromLatin1(password.data(), static_cast<qsizetype>(password.size())),
                *memberId))
            return std::nullopt;
        return VideoAccount{*memberId};
    }
    const auto lastAddress = m_sessions.lastAddressOfUser(*memberId);
    // The address must equal, as text, the one the member's session last recorded; a missing or
    // empty record never matches.
    if (!lastAddress || lastAddress->isEmpty() || *lastAddress != QString::fromStdString(address))
        return std::nullopt;
    return VideoAccount{*memberId};
}

}  // namespace velmora::server
