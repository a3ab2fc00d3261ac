/*
 * Reads stdin only when the command is hexencode, so other commands never wait for input, and
 * hands the arguments and those bytes to RunWireCommand. On success the output bytes go to stdout
 * unchanged with exit 0. On failure one `velmora-wire:` line goes to stderr and the command's exit
 * code is returned.
 */
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "wirecommand.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // arguments decoded from the UTF-8 locale
    const QStringList args = QCoreApplication::arguments().mid(1);
    QByteArray input;
    if (!args.isEmpty() && args.first() == QStringLiteral("hexencode")) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly)) input = in.readAll();
    }
    const auto result = velmora::tools::RunWireCommand(args, input);
    if (result.exitCode != 0) {
        std::fprintf(stderr, "velmora-wire: %s\n", result.error.toUtf8().constData());
        return result.exitCode;
    }
    std::fwrite(result.out.constData(), 1, static_cast<size_t>(result.out.size()), stdout);
    return 0;
}
