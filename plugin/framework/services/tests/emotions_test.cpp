/*
 * Tests emotionCode, which formats "/T" plus two digits, and emotionHintName, which knows indexes
 * 0 to 89 and gives an empty text outside them. It also tests splitEmotions, which cuts a line
 * into ChatPiece values where -1 marks plain text and any other number is a picture index.
 */
#include "plugin/framework/services/emotions.h"

#include <gtest/gtest.h>

using namespace velmora::plugin;

TEST(Emotions, CodesAndHints) {
    EXPECT_EQ(emotionCode(0), QStringLiteral("/T00"));
    EXPECT_EQ(emotionCode(89), QStringLiteral("/T89"));
    EXPECT_EQ(emotionHintName(0), QStringLiteral("微笑"));
    EXPECT_EQ(emotionHintName(33), QStringLiteral("嘘..."));
    EXPECT_EQ(emotionHintName(89), QStringLiteral("OK"));
    EXPECT_EQ(emotionHintName(90), QString());
    EXPECT_EQ(emotionHintName(-1), QString());
}

// Lowercase "/t" matches too. A code needs two digits and an index below the picture count; any
// code that fails stays in the surrounding text, so with 10 pictures " /T12" is one text piece,
// and an empty line gives no pieces.
TEST(Emotions, SplitsLinesIntoTextAndPictures) {
    using P = ChatPiece;
    struct Case {
        const char* line;
        int images;
        std::vector<ChatPiece> pieces;
    } cases[] = {
        {"a/T01b/t01", 90, {P{"a", -1}, P{"/T01", 1}, P{"b", -1}, P{"/t01", 1}}},
        {"/T89/T90", 90, {P{"/T89", 89}, P{"/T90", -1}}},
        {"/T05 /T12", 10, {P{"/T05", 5}, P{" /T12", -1}}},  // only existing pictures
        {"/T05", 0, {P{"/T05", -1}}},
        {"/T5x /T", 90, {P{"/T5x /T", -1}}},
        {"//T02", 90, {P{"/", -1}, P{"/T02", 2}}},
        {"", 90, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitEmotions(QString::fromUtf8(c.line), c.images), c.pieces) << c.line;
    }
}
