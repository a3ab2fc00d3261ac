/*
 * Parses the probe options; on bad options it prints the error and usage line to stderr and exits
 * 2. Otherwise it runs a ZephcastProbe whose callback prints each line to stdout and flushes at
 * once. The probe's finished signal is wired to QCoreApplication::exit, which ends the event loop.
 */
#include <QCoreApplication>
#include <cstdio>

#include "zephcastprobe.h"

int main(int argc, char** argv) {
    using namespace velmora::zephcast;
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = ParseProbeArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr,
                     "zephcast-probe: %s\nusage: zephcast-probe --server HOST:PORT --user ID "
                     "--password TOKEN"
                     " --room ROOM [--say TEXT] [--seconds S] [--send-video] [--send-audio]"
                     " [--record FILE]\n",
                     qPrintable(error));
        return 2;
    }
    ZephcastProbe probe(*options, [](const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        // Flushing each line makes output appear as it happens even when stdout is a pipe or a
        // file.
        std::fflush(stdout);
    });
    QObject::connect(&probe, &ZephcastProbe::finished, &app, &QCoreApplication::exit);
    // If start() fails, the program exits 1 without entering the event loop.
    if (!probe.start()) return 1;
    return app.exec();
}
