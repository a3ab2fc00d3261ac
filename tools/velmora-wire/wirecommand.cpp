/*
 * Dispatches velmora-wire command lines. RunWireCommand looks up the first argument in a static
 * name-to-Command table and checks how many arguments remain against that command's range. It then
 * calls the handler with those arguments and the stdin bytes. Handlers wrap the protocol codecs
 * and chat markup and report through line() for one UTF-8 output line or fail() for an exit-1
 * error. The range check is coarse, so hexdecode, request and chat2html check positions again
 * after taking out their flags.
 */
#include "wirecommand.h"

#include <QCoreApplication>
#include <functional>
#include <map>

#include "hall/foundation/chatmarkup.h"
#include "protocol/publicfunc.h"
#include "protocol/roompacket.h"

namespace velmora::tools {
namespace {

using namespace velmora::protocol;

// Exit code 1 with no stdout bytes; main prints the message.
WireResult fail(const QString& message) {
    return {1, {}, message};
}
// Text results are UTF-8 with one newline. hexdecode instead returns raw bytes with no newline, so
// binary output round-trips exactly.
WireResult line(const QString& text) {
    return {0, text.toUtf8() + '\n', {}};
}

// Odd length is rejected first, so `ABC` fails on length and `ZZ` fails on characters. Non-ASCII
// characters are mapped to 'x' so isxdigit only ever receives ASCII values.
bool isHexText(const QString& text) {
    if (text.size() % 2 != 0) return false;
    for (QChar c : text)
        if (!isxdigit(c.unicode() < 0x80 ? c.unicode() : 'x')) return false;
    return true;
}

// Base-10 QString::toInt; empty, non-numeric or out-of-range text yields nullopt.
std::optional<qint32> toInt32(const QString& s) {
    bool ok = false;
    const qint32 v = s.toInt(&ok);
    return ok ? std::optional<qint32>(v) : std::nullopt;
}

using Handler = std::function<WireResult(const QStringList&, const QByteArray&)>;
// minArgs and maxArgs count the arguments after the command name. `usage` is printed on a count
// mismatch and joined into the overall usage.
struct Command {
    int minArgs;
    int maxArgs;
    const char* usage;
    Handler run;
};

// The table's wrapper has already allowed at most one argument, and only `--packed`.
WireResult hexencode(const QStringList& a, const QByteArray& input) {
    const bool packed = a.contains(QStringLiteral("--packed"));
    return line(HexEncodeBytes(input, packed));
}

// The table guarantees one or two arguments, so first() and last() exist. `--packed` must come
// first. A packed stream is hex-decoded, unpacked with TryUnpackBytes, then must itself be hex
// text, which is decoded again.
WireResult hexdecode(const QStringList& a, const QByteArray&) {
    const bool packed = a.first() == QStringLiteral("--packed");
    const QString hex = a.last().trimmed();
    if ((packed && a.size() != 2) || (!packed && a.size() != 1))
        return fail(QStringLiteral("usage: velmora-wire hexdecode [--packed] HEX"));
    if (!isHexText(hex)) return fail(QStringLiteral("not hexadecimal text of even length"));
    if (!packed) return {0, HexDecodeText(hex, false), {}};
    const auto inner = TryUnpackBytes(HexDecodeText(hex, false));
    if (!inner) return fail(QStringLiteral("packed stream is damaged or its length is wrong"));
    const QString innerHex = QString::fromLatin1(*inner);
    if (!isHexText(innerHex))
        return fail(QStringLiteral("packed stream does not hold hexadecimal text"));
    return {0, HexDecodeText(innerHex, false), {}};
}

WireResult request(const QStringList& a, const QByteArray&) {
    QStringList rest = a;
    QString key = QString::fromLatin1(kDefaultWireKey);
    // `--key` may appear anywhere; it and its value are removed before the four positional
    // arguments are checked. An empty value is rejected.
    const qsizetype k = rest.indexOf(QStringLiteral("--key"));
    if (k >= 0) {
        if (k + 1 >= rest.size() || rest.at(k + 1).isEmpty())
            return fail(QStringLiteral("--key needs a key"));
        key = rest.at(k + 1);
        rest.remove(k, 2);
    }
    if (rest.size() != 4)
        return fail(
            QStringLiteral("usage: velmora-wire request [--key KEY] FSOCKET SEQ COMMAND BODY"));
    const auto fsocket = toInt32(rest[0]);
    const auto seq = toInt32(rest[1]);
    const auto command = toInt32(rest[2]);
    // Each of FSOCKET, SEQ and COMMAND must parse on its own; BODY is passed through as text and
    // may be empty.
    if (!fsocket || !seq || !command)
        return fail(QStringLiteral("FSOCKET, SEQ and COMMAND must be integers"));
    return line(BuildRequestLine(*fsocket, *seq, *command, rest[3], key));
}

// chat2html SENDER_ID NAME TEXT [--self USER_ID]: the chat block as the hall shows it, with the
// program's own folder as the program folder.
WireResult chat2html(const QStringList& a, const QByteArray&) {
    QStringList rest = a;
    qint64 self = 0;
    // Without `--self`, self stays 0. If `--self` is the last argument, or its value is not a
    // number, ok stays false and the command fails.
    const qsizetype k = rest.indexOf(QStringLiteral("--self"));
    if (k >= 0) {
        bool ok = false;
        if (k + 1 < rest.size()) self = rest.at(k + 1).toLongLong(&ok);
        if (!ok) return fail(QStringLiteral("--self needs a user id"));
        rest.remove(k, 2);
    }
    if (rest.size() != 3)
        return fail(
            QStringLiteral("usage: velmora-wire chat2html SENDER_ID NAME TEXT [--self USER_ID]"));
    bool ok = false;
    const qint64 sender = rest[0].toLongLong(&ok);
    if (!ok) return fail(QStringLiteral("SENDER_ID must be an integer"));
    // The program folder gets a trailing slash. When no QCoreApplication exists it is empty, so
    // image paths have no folder prefix.
    const QString appPath = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                : QString();
    return line(hall::ChatToHtml(sender, rest[1], rest[2], self, appPath));
}

// Built once on first call. std::map keeps the names sorted, so usage() lists the commands in
// alphabetical order.
const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> table = {
        {QStringLiteral("scramble"),
         {2, 2, "scramble KEY TEXT",
          [](const QStringList& a, const QByteArray&) {
              // An empty key is rejected before the codec is called.
              if (a[0].isEmpty()) return fail(QStringLiteral("the key must not be empty"));
              return line(ScrambleText(a[1], a[0]));
          }}},
        {QStringLiteral("unscramble"),
         {2, 2, "unscramble KEY WIRE",
          [](const QStringList& a, const QByteArray&) {
              if (a[0].isEmpty()) return fail(QStringLiteral("the key must not be empty"));
              return line(UnscrambleText(a[1], a[0]));
          }}},
        {QStringLiteral("parse"),
         {1, 1, "parse LINE",
          [](const QStringList& a, const QByteArray&) {
              const auto p = TryParseRoomPacket(a[0]);
              if (!p) return fail(QStringLiteral("malformed room packet"));
              return line(QStringLiteral("datatype=%1 fsocket=%2 seq=%3 command=%4 data=%5")
                              .arg(p->datatype)
                              .arg(p->fsocket)
                              .arg(p->seq)
                              .arg(p->command)
                              .arg(p->data));
          }}},
        {QStringLiteral("body"),
         {2, 2, "body BODY NAME",
          [](const QStringList& a, const QByteArray&) { return line(BodyValue(a[0], a[1])); }}},
        {QStringLiteral("urlencode"),
         {1, 1, "urlencode TEXT",
          [](const QStringList& a, const QByteArray&) { return line(UrlEncodeText(a[0])); }}},
        {QStringLiteral("urldecode"),
         {1, 1, "urldecode TEXT",
          [](const QStringList& a, const QByteArray&) { return line(UrlDecodeText(a[0])); }}},
        {QStringLiteral("base64encode"),
         {1, 1, "base64encode TEXT",
          [](const QStringList& a, const QByteArray&) { return line(Base64EncodeText(a[0])); }}},
        {QStringLiteral("base64decode"),
         {1, 1, "base64decode TEXT",
          [](const QStringList& a, const QByteArray&) {
              const auto text = TryBase64DecodeText(a[0]);
              if (!text) return fail(QStringLiteral("not Base64"));
              return line(*text);
          }}},
        {QStringLiteral("md5"),
         {1, 1, "md5 TEXT",
          [](const QStringList& a, const QByteArray&) { return line(Md5Hex(a[0])); }}},
        {QStringLiteral("hexencode"),
         {0, 1, "hexencode [--packed] < BYTES",
          [](const QStringList& a, const QByteArray& in) {
              // The only argument hexencode accepts is `--packed`; input comes from stdin.
              if (!a.isEmpty() && a[0] != QStringLiteral("--packed"))
                  return fail(QStringLiteral("usage: velmora-wire hexencode [--packed]"));
              return hexencode(a, in);
          }}},
        {QStringLiteral("hexdecode"), {1, 2, "hexdecode [--packed] HEX", hexdecode}},
        {QStringLiteral("login-line"),
         {3, 3, "login-line K TOKEN USERID",
          [](const QStringList& a, const QByteArray&) {
              bool okK = false;
              bool okId = false;
              const int k = a[0].toInt(&okK);
              const qint64 id = a[2].toLongLong(&okId);
              // The size check rejects forms toInt would accept, such as `05` or `+5`. The range
              // check rejects `10`, so K is exactly one digit.
              if (!okK || k < 0 || k > 9 || a[0].size() != 1)
                  return fail(QStringLiteral("K must be a digit 0 to 9"));
              if (!okId || id < 0)
                  return fail(QStringLiteral("USERID must be a non-negative integer"));
              if (a[1].isEmpty()) return fail(QStringLiteral("TOKEN must not be empty"));
              return line(BuildLoginLine(k, a[1], id));
          }}},
        {QStringLiteral("chat2html"),
         {3, 5, "chat2html SENDER_ID NAME TEXT [--self USER_ID]", chat2html}},
        {QStringLiteral("request"),
         {4, 6, "request [--key KEY] FSOCKET SEQ COMMAND BODY", request}},
    };
    return table;
}

QString usage() {
    QStringList forms;
    for (const auto& [name, command] : commands()) forms << QString::fromLatin1(command.usage);
    return QStringLiteral("usage: velmora-wire ") + forms.join(QStringLiteral(" | "));
}

}  // namespace

// An empty list gives the full usage, an unknown name gives its own error, and a bad count gives
// that command's usage. Only then does the handler run.
WireResult RunWireCommand(const QStringList& args, const QByteArray& input) {
    if (args.isEmpty()) return fail(usage());
    const auto it = commands().find(args.first());
    if (it == commands().end()) return fail(QStringLiteral("unknown command: ") + args.first());
    const QStringList rest = args.mid(1);
    const Command& command = it->second;
    if (rest.size() < command.minArgs || rest.size() > command.maxArgs)
        return fail(QStringLiteral("usage: velmora-wire ") + QString::fromLatin1(command.usage));
    return command.run(rest, input);
}

}  // namespace velmora::tools
