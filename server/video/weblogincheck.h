#pragma once
// The video login checked against the web service's sessions (see VideoLoginCheck): a non-empty
// password must be the member's live session token; the empty password counts only when the
// member's live session last saw a web request from the same address. Locked accounts never
// log in. The stores belong to the thread that opened their database.

#include "server/video/videologin.h"

namespace velmora::server {

class SessionStore;
class UserStore;

class WebVideoLogin final : public VideoLoginCheck {
public:
    WebVideoLogin(SessionStore& sessions, UserStore& users)
        : m_sessions(sessions), m_users(users) {}
    std::optional<VideoAccount> check(const std::string& name, const std::string& password,
                                      const std::string& address) override;

private:
    SessionStore& m_sessions;
    UserStore& m_users;
};

}  // namespace velmora::server
