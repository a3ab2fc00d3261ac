#pragma once
// A video server login check for tests: member id as the name, "t" followed by the id as the
// password, so that tests log controls in without a web service.

#include <optional>
#include <string>

#include "server/video/videologin.h"

namespace velmora::testsupport {

class VideoTokenLogins : public server::VideoLoginCheck {
public:
    std::optional<server::VideoAccount> check(const std::string& name, const std::string& password,
                                              const std::string&) override {
        const auto id = server::memberIdFromName(name);
        if (!id || password != "t" + name) return std::nullopt;
        return server::VideoAccount{*id};
    }
};

}  // namespace velmora::testsupport
