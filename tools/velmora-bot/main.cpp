// velmora-bot: see botrunner.h.
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "botrunner.h"

namespace {
// The signal handler only stores this flag; the event loop's timer acts on it.
std::atomic<bool> g_stop{false};
void onSignal(int) {
    g_stop = true;
}
}  // namespace

int main(int argc, char** argv) {
    // The game plug-in plays the seat itself in a headless hall.
    qputenv("VELMORA_PLUGIN_AUTOPLAY", "1");
    QCoreApplication app(argc, argv);
    // The program name is dropped before parsing.
    const auto parsed = velmora::bot::ParseBotArguments(app.arguments().mid(1));
    if (!parsed.options) {
        std::fprintf(stderr, "velmora-bot: %s\n", qPrintable(parsed.error));
        return 1;
    }
    velmora::bot::BotRunner runner(*parsed.options, QCoreApplication::applicationDirPath() + '/');
    int code = 0;
    // code keeps the runner's exit code for main to return.
    QObject::connect(&runner, &velmora::bot::BotRunner::finished, &app, [&code](int c) {
        code = c;
        QCoreApplication::exit(c);
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &runner, [&runner] {
        // exchange(false) clears the flag, so each signal leads to one stop() call on the event
        // loop's thread.
        if (g_stop.exchange(false)) runner.stop();
    });
    stopWatch.start(200);
    // start() runs once the loop is running, so a failure inside it can still end the loop.
    QTimer::singleShot(0, &runner, &velmora::bot::BotRunner::start);
    app.exec();
    return code;
}
