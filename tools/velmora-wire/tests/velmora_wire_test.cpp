// Black-box tests: the built velmora-wire program, run as an operator would.
#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct WireRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs the built program with `input` on stdin. Closing the write channel gives hexencode its end
// of input. A crash or a timeout yields exit code -1.
WireRun wire(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/velmora-wire"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

}  // namespace

// Each text command prints exactly one line ending in a newline. The request case with `--key
// abcdefgh`, fsocket 7, seq 12, command 50 and an empty body prints the same wire text as
// scrambling `0|7_12|50|` with that key. That shows request builds the
// `0|FSOCKET_SEQ|COMMAND|BODY` line and then scrambles it.
TEST(VelmoraWire, TextCommandsPrintOneLine) {
    struct Case {
        QStringList args;
        QByteArray out;
    } cases[] = {
        {{"scramble", "abcdefgh", "0|7_12|50|"}, "6z1Y74z36z\n"},
        {{"unscramble", "abcdefgh", "6z1Y74z36z"}, "0|7_12|50|\n"},
        {{"parse", "1|5_3|11|errcode=1301"},
         "datatype=1 fsocket=5 seq=3 command=11 data=errcode=1301\n"},
        {{"body", "roomid=3&ROOMID=4", "RoomId"}, "3\n"},
        {{"urlencode", "a b&c"}, "a%20b%26c\n"},
        {{"urldecode", "a+b%41"}, "a bA\n"},
        {{"urlencode", QStringLiteral("斗地主")}, "%B6%B7%B5%D8%D6%F7\n"},
        {{"base64encode", QStringLiteral("斗地主")}, "tre12Nb3\n"},
        {{"base64decode", "tre12Nb3"}, QStringLiteral("斗地主\n").toUtf8()},
        {{"md5", "velmora"}, "8a6271004528ac41a24f57430cc1f84d\n"},
        {{"request", "--key", "abcdefgh", "7", "12", "50", ""}, "6z1Y74z36z\n"},
    };
    for (const auto& c : cases) {
        const WireRun r = wire(c.args);
        // The failing arguments and stderr are attached so a failing case can be told apart from
        // the others in the table.
        EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
}

TEST(VelmoraWire, LoginAndRequestLinesParseBack) {
    // The login line must begin with the K digit given, here 4.
    const WireRun login = wire({"login-line", "4", "tok123", "10001"});
    ASSERT_EQ(login.exitCode, 0);
    ASSERT_TRUE(login.out.startsWith('4'));
    // Without `--key`, request scrambles with kDefaultWireKey. Unscrambling with "VelmoraK" must
    // therefore give back the plain line with datatype 0.
    const WireRun request = wire({"request", "3", "2", "11", "roomid=12"});
    ASSERT_EQ(request.exitCode, 0);
    const WireRun back =
        wire({"unscramble", "VelmoraK", QString::fromLatin1(request.out.trimmed())});
    EXPECT_EQ(back.out, "0|3_2|11|roomid=12\n");
}

TEST(VelmoraWire, HexRoundTripsRawBytesPlainAndPacked) {
    // All 256 byte values, including zero and the high bytes, must survive encode and decode in
    // both plain and packed form.
    QByteArray raw;
    for (int i = 0; i < 256; ++i) raw.append(static_cast<char>(i));
    for (const bool packed : {false, true}) {
        QStringList enc{"hexencode"};
        QStringList dec{"hexdecode"};
        if (packed) {
            enc << "--packed";
            dec << "--packed";
        }
        const WireRun e = wire(enc, raw);
        ASSERT_EQ(e.exitCode, 0);
        // The trailing newline is trimmed from the encoded output before it is passed back as the
        // HEX argument.
        const WireRun d = wire(dec << QString::fromLatin1(e.out.trimmed()));
        ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
        EXPECT_EQ(d.out, raw) << "packed=" << packed;
    }
    // Plain encoding writes two uppercase digits per byte, so bytes 0x00 and 0xAB give `00AB`.
    EXPECT_EQ(wire({"hexencode"}, QByteArray("\x00\xAB", 2)).out, "00AB\n");
}

TEST(VelmoraWire, BadInputFailsWithOneLine) {
    // These cover a missing or unknown command, malformed packets, odd-length, non-hex and damaged
    // packed input, bad Base64, out-of-range or non-numeric numbers, and a `--key` or `--self`
    // with no value.
    const QStringList cases[] = {
        {},
        {"nonsense"},
        {"parse", "2|0_9|50|"},
        {"parse", "1|7|3|x=1"},
        {"scramble", "onlykey"},
        {"hexdecode", "ABC"},
        {"hexdecode", "ZZ"},
        {"hexdecode", "--packed", "0400000078DA"},
        {"base64decode", "@@@"},
        {"login-line", "10", "tok", "1"},
        {"login-line", "1", "tok", "x"},
        {"request", "a", "2", "3", "b"},
        {"request", "--key"},
        {"chat2html", "x", "bob", "hi"},
        {"chat2html", "7", "bob"},
        {"chat2html", "7", "bob", "hi", "--self"},
        {"chat2html", "7", "bob", "hi", "--self", "me"},
    };
    for (const auto& args : cases) {
        const WireRun r = wire(args);
        // Every rejection must exit 1, leave stdout empty and write exactly one line to stderr.
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

// The chat block for a sender, with the program's folder as the program folder.
TEST(VelmoraWire, Chat2HtmlPrintsTheChatBlock) {
    const QString dir = qEnvironmentVariable("VELMORA_BIN_DIR");
    // A sender who is not the viewer is shown in #0000FF. `[B]` becomes `<b>`, and
    // `[IMG=smile/IMG]` becomes an image under desktop/chatface in the program's folder.
    const WireRun other = wire({"chat2html", "7", "bob", "[B]hi[/B] [IMG=smile/IMG]"});
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(other.out),
              QStringLiteral(
                  "<div><font color=\"#0000FF\">7(bob)</font>说：<b>hi</b> <img src=\"file://") +
                  dir + QStringLiteral("/desktop/chatface/smile.gif\" border=\"0\" /></div>\n"));
    // When `--self` equals the sender id, the name is shown in #336600 instead.
    const WireRun self = wire({"chat2html", "7", "bob", "x", "--self", "7"});
    EXPECT_EQ(self.out,
              QStringLiteral("<div><font color=\"#336600\">7(bob)</font>说：x</div>\n").toUtf8());
    // A COLOR tag whose value holds quotes is not turned into markup; it passes through as literal
    // text.
    const WireRun injected = wire({"chat2html", "7", "bob", "[COLOR=\" onclick=\"x/COLOR]"});
    EXPECT_EQ(
        injected.out,
        QStringLiteral(
            "<div><font color=\"#0000FF\">7(bob)</font>说：[COLOR=\" onclick=\"x/COLOR]</div>\n")
            .toUtf8());
}
