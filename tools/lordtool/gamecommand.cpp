/*
 * Implements `lordtool game`. It parses the options, builds a Deal from three comma-separated
 * hands and up to three bottom cards, rejects any card dealt twice, then drives a ScriptedTable
 * with one event per input line, printing one answer per event and the table's report at end of
 * input. Every argument error is thrown as BadArgument and becomes a single "lordtool:" line on
 * err with status 1.
 */
#include "gamecommand.h"

#include <iconv.h>

#include <charconv>
#include <optional>
#include <sstream>

#include "game/scriptedtable.h"
#include "rules/cards.h"

namespace velmora::lordtool {

namespace {

using namespace velmora::lord;

// Thrown for any bad argument; caught only at the end of runGameCommand.
struct BadArgument {
    std::string message;
};

std::string utf8ToGbk(const std::string& text) {
    // iconv_open signals failure as (iconv_t)-1.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw BadArgument{"--rules: no GBK converter"};
    std::string in = text;
    // Twice the input plus four bytes: each GBK character takes at most two bytes and each UTF-8
    // character at least one.
    std::string out(text.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw BadArgument{"--rules: not UTF-8 text that GBK can hold"};
    // Keeps only the bytes iconv wrote.
    out.resize(out.size() - outLeft);
    return out;
}

// "-" stands for no cards; any other text must be accepted whole by IsValidCardSet.
std::string cardsArg(std::string_view text, std::string_view what) {
    if (text == "-") return {};
    if (!IsValidCardSet(text))
        throw BadArgument{std::string(what) + ": not a set of card codes: " + std::string(text)};
    return std::string(text);
}

std::optional<long> number(std::string_view text) {
    long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Empty text, a parse error or trailing characters give nullopt, e.g. "1x"; "-1" parses and is
    // left to the caller's range check.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

int runGameCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    try {
        std::optional<std::string> rules, hands, bottom, first;
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            std::optional<std::string>* slot = nullptr;
            if (a == "--rules")
                slot = &rules;
            else if (a == "--hands")
                slot = &hands;
            else if (a == "--bottom")
                slot = &bottom;
            else if (a == "--first")
                slot = &first;
            else
                throw BadArgument{"game: unexpected argument " + a};
            // Each option takes the next argument as its value and may appear only once.
            if (i + 1 >= args.size()) throw BadArgument{a + " needs a value"};
            if (slot->has_value()) throw BadArgument{a + " given twice"};
            *slot = args[++i];
        }
        if (!hands || !bottom || !first)
            throw BadArgument{"game needs --hands, --bottom and --first"};

        Deal deal;
        std::size_t start = 0;
        for (int seat = 0; seat < 3; ++seat) {
            const auto comma = hands->find(',', start);
            // Seats 0 and 1 must find a comma and seat 2 must not, e.g. "A,B,C" splits into A, B
            // and C, while "A,B" or "A,B,C,D" is refused.
            if ((seat < 2) == (comma == std::string::npos))
                throw BadArgument{"--hands needs three hands separated by commas"};
            const auto end = seat < 2 ? comma : hands->size();
            deal.hands[static_cast<std::size_t>(seat)] =
                cardsArg(std::string_view(*hands).substr(start, end - start), "--hands");
            start = end + 1;
        }
        const std::string bottomCards = cardsArg(*bottom, "--bottom");
        // Each bottom card goes into its own slot as a one-character string.
        if (bottomCards.size() > 3) throw BadArgument{"--bottom: at most three cards"};
        for (std::size_t i = 0; i < bottomCards.size(); ++i)
            deal.bottomCards[i] = bottomCards.substr(i, 1);
        std::string all = bottomCards;
        for (const auto& h : deal.hands) {
            // The bottom cards count against every hand, since any seat may take them.
            if (h.size() + bottomCards.size() > static_cast<std::size_t>(kMaxHandCards))
                throw BadArgument{"--hands: a hand with the bottom cards holds at most 20 cards"};
            all += h;
        }
        // One bit per card index over the bottom and all hands, so a card repeated anywhere is
        // caught, e.g. hands "3,4,5" with bottom "3" fails on '3'.
        std::uint64_t seen = 0;
        for (char c : all) {
            const auto bit = std::uint64_t{1} << CardIndex(c);
            if (seen & bit) throw BadArgument{"a card is dealt twice: " + std::string(1, c)};
            seen |= bit;
        }
        const auto firstSeat = number(*first);
        // Only 0, 1 or 2 is accepted as the first seat.
        if (!firstSeat || *firstSeat < 0 || *firstSeat > 2)
            throw BadArgument{"--first: seat must be 0, 1 or 2"};

        RoomOptions options;
        // The rules text arrives as UTF-8 and is converted to GBK before the options read it.
        if (rules) options.apply(utf8ToGbk(*rules));

        ScriptedTable run(options, deal, static_cast<int>(*firstSeat));
        for (std::string line; std::getline(in, line);) {
            // Drops a trailing CR so that CRLF input gives the same events.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out << run.event(line) << '\n';
        }
        // The report comes once, after the last answer, when input ends.
        out << run.report();
        return 0;
    } catch (const BadArgument& e) {
        err << "lordtool: " << e.message << '\n';
        return 1;
    }
}

}  // namespace velmora::lordtool
