#pragma once
// Video server login checks for tests and benches, so that they log controls in without a web
// service: any member id as the name (VideoAnyMemberLogins), or with "t" followed by the id as
// the password (VideoTokenLogins).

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

class VideoAnyMemberLogins : public server::VideoLoginCheck {
public:
    std::optional<server::VideoAccount> check(const std::string& name, const std::string&,
                                              const std::string&) override {
        const auto id = server::memberIdFromName(name);
        if (!id) return std::nullopt;
        return server::VideoAccount{*id};
    }
};

}  // namespace velmora::testsupport
