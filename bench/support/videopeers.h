#pragma once
// What the video benches share: a login check that takes any member id, an event spin with a
// time limit, and bringing two sessions together in one room of the stand-in video server.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <optional>
#include <string>

#include "testsupport/videotokenlogins.h"
#include "video/session/mediasession.h"

namespace velmora::benchsupport {

using AnyMemberLogins = testsupport::VideoAnyMemberLogins;

// Runs the event loop until `done` or `ms` have passed; false on the time limit.
template <class Done>
bool spin(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// `a` (10001) and `b` (10002) enter room 7 of the server at `port`; once they see each other,
// `openStream` opens a's video at b, and for a direct run they probe until connected. Empty on
// success, else why not.
inline std::string joinPeers(video::MediaSession& a, video::MediaSession& b, quint16 port,
                             bool direct, const std::function<void()>& openStream) {
    for (auto [session, id] : {std::pair{&a, 10001}, std::pair{&b, 10002}}) {
        session->enterRoom(7, "", 0);
        session->registerUser(std::to_string(id), "", 0);
        session->startVideoClient("127.0.0.1", port);
    }
    if (!spin([&] { return a.users().size() == 1 && b.users().size() == 1; }, 5000))
        return "the peers did not meet";
    openStream();
    if (!spin([&] { return !a.videoReceivers().empty(); }, 5000))
        return "the receiver did not open the video";
    if (!direct) return {};
    const auto connected = [&] {
        const auto* peer = a.findUser(10002);
        return peer && peer->peerState == video::PeerState::Connected;
    };
    for (int round = 0; round < 5 && !connected(); ++round) {
        a.onTimer(video::SessionTimer::Probe);
        spin(connected, 200);
    }
    return connected() ? std::string() : "probing did not connect the peers";
}

}  // namespace velmora::benchsupport
