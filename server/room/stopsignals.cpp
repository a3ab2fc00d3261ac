/*
 * Points SIGTERM and SIGINT at a handler that only sets an atomic flag; a 200 ms timer owned by
 * the application polls the flag and quits the event loop.
 */
#include "server/room/stopsignals.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>

namespace velmora::server {

namespace {
std::atomic<bool> g_stopAsked{false};
extern "C" void onStopSignal(int) {
    g_stopAsked = true;
}
}  // namespace

void QuitOnStopSignals(QCoreApplication& app) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    auto* watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, &app, [] {
        // exchange clears the flag, so a later signal quits again.
        if (g_stopAsked.exchange(false)) QCoreApplication::quit();
    });
    watch->start(200);
}

}  // namespace velmora::server
