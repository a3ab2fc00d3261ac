/*
 * Checks ChatBlock's cap: a line is still appended when the text before it is at most kCapChars
 * long. The next line after the cap has been passed restarts the block with the welcome.
 */
#include "hall/room/chatblock.h"

#include <gtest/gtest.h>

using velmora::hall::ChatBlock;

TEST(ChatBlock, AppendsUntilFullThenStartsAgainWithTheWelcome) {
    ChatBlock block;
    block.start(QStringLiteral("欢迎"));
    EXPECT_EQ(block.html(), QStringLiteral("欢迎<br />"));
    block.append(QStringLiteral("<div>a</div>"));
    EXPECT_EQ(block.html(), QStringLiteral("欢迎<br /><div>a</div>"));
    // Fill to exactly the cap: still appended (fewer than 51201 characters before the line).
    block.append(QString(ChatBlock::kCapChars - block.html().size(), QLatin1Char('x')));
    EXPECT_EQ(block.html().size(), ChatBlock::kCapChars);
    block.append(QStringLiteral("<div>b</div>"));
    EXPECT_EQ(block.html().size(), ChatBlock::kCapChars + 12);
    block.append(QStringLiteral("<div>c</div>"));
    EXPECT_EQ(block.html(), QStringLiteral("欢迎<br /><div>c</div><br />"));
}
