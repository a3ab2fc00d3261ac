// The snapshot text: a golden text, the round trip, the number reading and refused snapshots;
// the room options read from a rules text.

#include "game/snapshot.h"

#include <gtest/gtest.h>

#include "game/roomoptions.h"

namespace velmora::lord {
namespace {

// Seat 1 is the landlord, and its hand holds the three bottom codes. lastPassSeat and both
// counters are -1, which the snapshot writes as ffffffff.
GameState sampleState() {
    GameState s;
    s.playing = true;
    s.playPhase = true;
    s.options.mayShowCards = true;
    s.options.playTime = 30;
    s.turnSeat = 2;
    s.lastPassSeat = -1;
    s.leadSeat = 1;
    s.landlordSeat = 1;
    s.highBidSeat = 1;
    s.bidPoints = 3;
    s.gameCounter = 4;
    s.gamesPlayed = 17;
    s.multiplier = 12;
    s.bottomCards = {"w", "p", "M"};
    s.hands = {"tsu", "TQwpM", "aRV"};
    s.lastAction = {"?", "Cc", ""};
    s.tableHand = "Cc";
    s.readyFlags = {false, true, false};
    s.elapsedSeconds = 11;
    s.cardsShown = true;
    s.timeoutCount = {0, 2, 0};
    s.grabCounter = -1;
    s.grabDecided = {true, true, true};
    s.doubleCounter = -1;
    s.doubleDecided = {true, true, true};
    s.doubleFactor = {1, 2, 1};
    s.playCount = {3, 10, 0};
    return s;
}

// Fields are comma-separated lowercase hex: play time 30 is "1e", gamesPlayed 17 is "11",
// multiplier 12 is "c" and elapsedSeconds 11 is "b". The settings {2, 10, 100} appear near the end
// as "2,a,64".
TEST(Snapshot, WritesTheFieldsInTheirOrder) {
    RoomSettings settings{2, 10, 100};
    EXPECT_EQ(buildSnapshot(sampleState(), settings),
              "1,0,1,0,0,1,0,1e,2,ffffffff,1,1,1,3,4,11,c,w,p,M,tsu,TQwpM,aRV,?,Cc,,Cc,0,1,0,"
              "b,1,0,2,0,0,ffffffff,1,1,1,0,ffffffff,1,1,1,1,2,1,2,a,64,3,a,0");
}

TEST(Snapshot, ReadsBackEveryCarriedField) {
    const GameState s = sampleState();
    // The whole state is compared through replicated(). elapsedSeconds and playCount are also
    // checked directly.
    const auto back = parseSnapshot(buildSnapshot(s, {}));
    ASSERT_TRUE(back);
    EXPECT_EQ(replicated(*back), replicated(s));
    EXPECT_EQ(back->elapsedSeconds, 11);
    EXPECT_EQ(back->playCount, (std::array<int, 3>{3, 10, 0}));
}

// A field holds up to eight hex digits in either case, read as 32 bits, so ffffffff is -1. A sign,
// a bad digit, nine digits or an empty field all read as 0.
TEST(Snapshot, NumbersReadAsHexWithZeroForMalformed) {
    struct Case {
        const char* field;
        int value;
    };
    const Case cases[] = {{"ffffffff", -1}, {"1e", 30},       {"1E", 30},
                          {"0", 0},         {"", 0},          {"-1", 0},
                          {"1g", 0},        {"100000000", 0}, {"7fffffff", 0x7fffffff}};
    for (const auto& c : cases) EXPECT_EQ(snapshotNumber(c.field), c.value) << c.field;
}

TEST(Snapshot, PartialTextReadsMissingFieldsAsZero) {
    // Only nine fields are given; field 1 set to 1 turns on biddingPhase.
    const auto s = parseSnapshot("1,1,0,0,0,0,0,1e,2");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->playing);
    EXPECT_TRUE(s->biddingPhase);
    EXPECT_EQ(s->turnSeat, 2);
    EXPECT_EQ(s->leadSeat, 0);
    EXPECT_EQ(s->multiplier, 1);  // a missing multiplier is no stake of 0
    EXPECT_TRUE(s->hands[0].empty());
}

TEST(Snapshot, RefusesStatesNoTableCanBeIn) {
    const std::string good = buildSnapshot(sampleState(), {});
    // Rebuilds the good text with the field at index (counted from 0) replaced. The last field has
    // no trailing comma, and comma - start then covers the rest of the text.
    auto field = [&good](int index, std::string_view value) {
        std::string out;
        int i = 0;
        std::size_t start = 0;
        for (;;) {
            const auto comma = good.find(',', start);
            const std::string_view f = std::string_view(good).substr(start, comma - start);
            out += i == index ? std::string(value) : std::string(f);
            if (comma == std::string::npos) break;
            out += ',';
            start = comma + 1;
            ++i;
        }
        return out;
    };
    // Writing the turn seat's own value back must still parse, which shows the helper produces
    // valid text.
    ASSERT_TRUE(parseSnapshot(field(8, "2")));
    struct Case {
        const char* name;
        std::string text;
    };
    // Indices into the sample text: 7 play time, 8 turn seat, 10 lead seat, 11 landlord, 13 bid
    // points, 16 multiplier, 17 to 19 bottom, 20 to 22 hands, 26 table hand, 33 seat 1's timeout
    // count and 45 the middle double factor. Hex 1388 is 5000.
    const Case cases[] = {
        {"turn seat 3", field(8, "3")},
        {"lead seat -1", field(10, "ffffffff")},
        {"landlord 5", field(11, "5")},
        {"bid points 4", field(13, "4")},
        {"negative multiplier", field(16, "80000000")},
        {"play time 5000", field(7, "1388")},
        {"two bottom codes in one field", field(17, "wx")},
        {"bottom card given twice", field(18, "w")},
        {"card in two hands", field(20, "tsuT")},
        {"hand that is no card set", field(21, "TQ#")},
        {"hand of 21 cards", field(20, "ABCDEFGHIJKLbcdefghij")},
        {"table hand with a repeated code", field(26, "CC")},
        {"double factor 3", field(45, "3")},
        {"negative timeout count", field(33, "ffffffff")},
    };
    for (const auto& c : cases) EXPECT_FALSE(parseSnapshot(c.text)) << c.name;
}

// Rules texts are GBK bytes.
TEST(RoomOptions, ReadsTheItemsItKnows) {
    const std::string playTime = "\xb3\xf6\xc5\xc6\xca\xb1\xbc\xe4";
    const std::string grab = "\xc7\xc0\xb5\xd8\xd6\xf7";
    const std::string show = "\xbf\xc9\xc3\xf7\xc5\xc6";
    const std::string noBeans = "\xce\xde\xd3\xce\xcf\xb7\xb6\xb9";
    const std::string fullSpace = "\xa1\xa1";
    struct Case {
        const char* name;
        std::string text;
        int playTime;
        bool grab;
        bool show;
        bool noBeans;
    };
    // Only the exact value "1" sets a flag. A play time of 0 or one beyond bounds is ignored and
    // leaves 30. Spaces, full-width spaces and letters are dropped. An item without a value is
    // skipped without stopping the items after it.
    const Case cases[] = {
        {"empty", "", 30, false, false, false},
        {"three items", grab + "=1;" + show + "=1;" + playTime + "=20", 20, true, true, false},
        {"spaces and letters are dropped", " " + grab + " = 1 x;" + fullSpace + noBeans + "=1", 30,
         true, false, true},
        {"only the exact value 1 sets a flag", grab + "=2;" + show + "=01", 30, false, false,
         false},
        {"a turn time of 0 is ignored", playTime + "=0", 30, false, false, false},
        {"a turn time beyond bounds is ignored", playTime + "=100000", 30, false, false, false},
        {"an item without value", playTime + ";" + grab + "=1", 30, true, false, false},
    };
    for (const auto& c : cases) {
        RoomOptions o;
        o.apply(c.text);
        EXPECT_EQ(o.playTime, c.playTime) << c.name;
        EXPECT_EQ(o.grabMode, c.grab) << c.name;
        EXPECT_EQ(o.mayShowCards, c.show) << c.name;
        EXPECT_EQ(o.noBeans, c.noBeans) << c.name;
    }
    // A later text never clears a flag.
    RoomOptions o;
    // apply only ever sets flags, so a later "=0" leaves grabMode true.
    o.apply(grab + "=1");
    o.apply(grab + "=0");
    EXPECT_TRUE(o.grabMode);
}

}  // namespace
}  // namespace velmora::lord
