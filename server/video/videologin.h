#pragma once
// Where the video server checks a login: the member id as the name, and as password either the
// member's live web session token or, for the plug-in's own start-up, the empty password, which
// counts only while the member has a live web session whose last request came from the address
// the video connection comes from.

#include <optional>
#include <string>

#include "video/protocol/videomessages.h"

namespace velmora::server {

inline constexpr std::uint16_t kVideoLoginOk = 0;
inline constexpr std::uint16_t kVideoLoginRefused = 1;      // unknown member or wrong password
inline constexpr std::uint16_t kVideoLoginBadEncoding = 2;  // only encoding 0 (plain) is known

struct VideoAccount {
    std::int32_t userId = 0;
};

class VideoLoginCheck {
public:
    virtual ~VideoLoginCheck() = default;
    // `address` is the connection's peer address in dotted form.
    virtual std::optional<VideoAccount> check(const std::string& name, const std::string& password,
                                              const std::string& address) = 0;
};

// The member id of a login name: decimal digits only, 1 to 2147483647.
std::optional<std::int32_t> memberIdFromName(const std::string& name);

}  // namespace velmora::server
