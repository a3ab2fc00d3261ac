/*
 * Feeds byte chunks to LineAssembler and checks three things: the lines it returns, the unfinished
 * tail it keeps as pending, and its overflow flag.
 */
#include "hall/room/lineassembler.h"

#include <gtest/gtest.h>

using velmora::hall::LineAssembler;

TEST(LineAssembler, JoinsPiecesAcrossReads) {
    LineAssembler a;
    EXPECT_TRUE(a.feed("AB").isEmpty());
    EXPECT_EQ(a.feed("C\nDE"), (QList<QByteArray>{"ABC"}));
    EXPECT_EQ(a.pending(), QByteArray("DE"));
    EXPECT_EQ(a.feed("F\n"), (QList<QByteArray>{"DEF"}));
    EXPECT_TRUE(a.pending().isEmpty());
}

TEST(LineAssembler, BlanksSeparateAndEmptyLinesVanish) {
    LineAssembler a;
    // Spaces, tabs and CRs split lines too: " B \tC" yields two lines, and empty pieces are
    // dropped.
    EXPECT_EQ(a.feed("\r\nA\r\n\r\n B \tC\n\n"), (QList<QByteArray>{"A", "B", "C"}));
    EXPECT_TRUE(a.pending().isEmpty());
}

TEST(LineAssembler, UnfinishedTailIsBounded) {
    LineAssembler a;
    bool overflow = false;
    // A tail of exactly kMaxPendingBytes is kept. One more byte sets overflow and discards the
    // tail, and later input is read afresh.
    a.feed(QByteArray(LineAssembler::kMaxPendingBytes, 'x'), &overflow);
    EXPECT_FALSE(overflow);
    const auto lines = a.feed("y", &overflow);
    EXPECT_TRUE(overflow);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(a.pending().isEmpty());
    EXPECT_EQ(a.feed("ok\n", &overflow), (QList<QByteArray>{"ok"}));
    EXPECT_FALSE(overflow);
}
