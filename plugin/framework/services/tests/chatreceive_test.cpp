/*
 * Tests the receiving side of chat. acceptChatLine decides from the sender, the own id and a
 * MuteTable whether a line is shown, and chatLineRings decides whether it makes a sound.
 * splitActionKey separates the action key from the text of an action line, and soundPath looks up
 * a sound file through an existence callback.
 */
#include "plugin/framework/services/chatreceive.h"

#include <gtest/gtest.h>

#include <QSet>

#include "plugin/framework/services/tablelists.h"

using namespace velmora::plugin;

// Lines from another player and from sender 5 are shown; the own id, a muted sender, 0 and a
// negative id are not. chatLineRings is false for the own id and for sender 10.
TEST(ChatReceive, WhichLinesAreShown) {
    MuteTable mutes;
    mutes.mute(205);
    struct Case {
        qint64 sender;
        bool shown;
    } cases[] = {{10002, true}, {10001, false}, {205, false}, {5, true}, {0, false}, {-195, false}};
    for (const Case& c : cases)
        EXPECT_EQ(acceptChatLine(c.sender, 10001, mutes), c.shown) << c.sender;
    EXPECT_TRUE(chatLineRings(10002, 10001));
    EXPECT_FALSE(chatLineRings(10001, 10001));
    EXPECT_FALSE(chatLineRings(10, 10001));
}

TEST(ChatReceive, ActionKeys) {
    EXPECT_EQ(splitActionKey("\x07waves(Ann)&wave <2>").text, QByteArray("\x07waves(Ann)"));
    EXPECT_EQ(splitActionKey("\x07waves(Ann)&wave <2>").actionKey, QByteArray("&wave <2>"));
    EXPECT_EQ(splitActionKey("plain").actionKey, QByteArray());
}

// A missing .wav is found under the same name with .mp3. Nothing comes back when no file exists,
// when either flag is false, or for the "../" name.
TEST(ChatReceive, SoundPaths) {
    const QSet<QString> files = {QStringLiteral("/p/Sound/Quellmark/Ready.wav"),
                                 QStringLiteral("/p/Sound/Quellmark/Start.mp3")};
    auto exists = [&files](const QString& p) { return files.contains(p); };
    EXPECT_EQ(soundPath("/p/", "Quellmark", "Ready.wav", true, true, exists),
              QStringLiteral("/p/Sound/Quellmark/Ready.wav"));
    EXPECT_EQ(soundPath("/p/", "Quellmark", "Start.wav", true, true, exists),
              QStringLiteral("/p/Sound/Quellmark/Start.mp3"));
    EXPECT_FALSE(soundPath("/p/", "Quellmark", "None.wav", true, true, exists));
    EXPECT_FALSE(soundPath("/p/", "Quellmark", "Ready.wav", false, true, exists));
    EXPECT_FALSE(soundPath("/p/", "Quellmark", "Ready.wav", true, false, exists));
    EXPECT_FALSE(soundPath("/p/", "Quellmark", "../x/Ready.wav", true, true, exists));
}
