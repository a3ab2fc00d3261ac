/*
 * Runs several headless players at one table, all in one process. start() builds a BotPlayer for
 * each user, gives each one a folder under a temporary directory, and starts them all. When the
 * last bot has entered, seatAll() picks a table and seats, and a 100 ms timer polls until all of
 * them sit; then a 25 s timer drives table chat. Scores come only from the first bot and are
 * printed once per game. Reaching the game count calls stop(), which asks every bot to leave.
 * end() runs once and emits finished() with the exit code, whether the run succeeded or a bot
 * failed.
 */
#include "botrunner.h"

#include <QRandomGenerator>
#include <cstdio>

#include "hall/room/roomtablesclient.h"

namespace velmora::bot {

namespace {

// Seat polling gives up after 300 checks of 100 ms, which is 30 s.
constexpr int kSeatCheckMs = 100;
constexpr int kSeatTimeoutMs = 30000;
constexpr int kChatEveryMs = 25000;

const char* const kChatLines[] = {"大家好！", "快点出牌吧", "好牌！", "这把我来", "再来一局"};

}  // namespace

ParsedOptions ParseBotArguments(const QStringList& arguments) {
    ParsedOptions parsed;
    BotOptions o;
    // Sets the error and returns a copy without options, so every early return yields an error
    // result.
    auto bad = [&parsed](const QString& why) {
        parsed.error = why;
        return parsed;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Every flag takes a value, so a trailing flag is an error instead of being read as empty.
        if (i + 1 >= arguments.size()) return bad(QStringLiteral("%1 needs a value").arg(a));
        const QString v = arguments[++i];
        bool ok = true;
        if (a == QLatin1String("--bootstrap")) {
            o.bootstrapUrl = v;
        } else if (a == QLatin1String("--room")) {
            o.roomId = v.toInt(&ok);
            ok = ok && o.roomId > 0;
        } else if (a == QLatin1String("--users")) {
            o.users = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
            // For "a,,b" the skipping split gives 2 parts and the plain split gives 3, so the
            // sizes differ and the value is rejected. For "a,a" removeDuplicates removes one name,
            // so the check fails.
            ok = !o.users.isEmpty() && o.users.size() == v.split(QLatin1Char(',')).size() &&
                 o.users.removeDuplicates() == 0;
        } else if (a == QLatin1String("--password")) {
            o.password = v;
        } else if (a == QLatin1String("--table")) {
            o.table = v.toInt(&ok);
            ok = ok && o.table > 0;
        } else if (a == QLatin1String("--games")) {
            o.games = v.toInt(&ok);
            ok = ok && o.games > 0;
        } else {
            return bad(QStringLiteral("unknown argument %1").arg(a));
        }
        if (!ok) return bad(QStringLiteral("bad value for %1: %2").arg(a, v));
    }
    // If any of the four required options is missing, the error is the usage line.
    if (o.bootstrapUrl.isEmpty() || o.roomId == 0 || o.users.isEmpty() || o.password.isEmpty())
        return bad(QString::fromLatin1(kBotUsage));
    parsed.options = o;
    return parsed;
}

int FirstTableWithFreeSeats(int tableCount, int seatCount, int needed,
                            const std::function<bool(int, int)>& free) {
    // Tables are checked in order. With seatCount 3 and needed 2, a full table 1, one free seat at
    // table 2 and two at table 3 give 3.
    for (int t = 1; t <= tableCount; ++t) {
        int n = 0;
        for (int s = 1; s <= seatCount; ++s) n += free(t, s) ? 1 : 0;
        if (n >= needed) return t;
    }
    return 0;
}

BotRunner::BotRunner(BotOptions options, QString appPath, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_appPath(std::move(appPath)) {
    m_seatWatch.setInterval(kSeatCheckMs);
    connect(&m_seatWatch, &QTimer::timeout, this, &BotRunner::checkSeated);
    m_chat.setInterval(kChatEveryMs);
    connect(&m_chat, &QTimer::timeout, this, &BotRunner::chatter);
}

void BotRunner::start() {
    // Without the temporary folder the bots have nowhere for their documents, so the run ends
    // before any bot is made.
    if (!m_documents.isValid()) return end(1, QStringLiteral("no temporary folder"));
    for (const QString& user : m_options.users) {
        BotSettings s;
        s.bootstrapUrl = m_options.bootstrapUrl;
        s.roomId = m_options.roomId;
        s.password = m_options.password;
        s.appPath = m_appPath;
        // Each bot gets its own folder, named after its user.
        s.documentsPath = m_documents.path() + QLatin1Char('/') + user + QLatin1Char('/');
        auto bot = std::make_unique<BotPlayer>(s, user);
        BotPlayer* b = bot.get();
        // Any one bot's failure ends the whole run with exit 1.
        connect(b, &BotPlayer::failed, this, [this](const QString& why) { end(1, why); });
        connect(b, &BotPlayer::enteredRoom, this, &BotRunner::enteredOne);
        m_bots.push_back(std::move(bot));
    }
    // The first bot tells the run of the table's scores; the others hear the same broadcast.
    connect(m_bots.front().get(), &BotPlayer::scoresApplied, this, &BotRunner::gameScored);
    // Bots start only after all their signals are connected, so an early failure or entry is still
    // heard.
    for (auto& b : m_bots) b->start();
}

void BotRunner::enteredOne() {
    // Seating waits for the last bot to enter, so every bot is in the room before any seat is
    // chosen.
    if (++m_entered == int(m_bots.size())) seatAll();
}

void BotRunner::seatAll() {
    BotPlayer& first = *m_bots.front();
    const hall::STRU_GAMEROOM& room = first.core().thisroom();
    // A room reporting no seat count is taken as having three seats.
    const int seats = room.seatnum > 0 ? room.seatnum : 3;
    // The seats are read from the member records: a bot fetches no profiles, so the tables
    // model (which shows named members only) would show every seat free.
    const hall::RoomMembers& members = first.core().members();
    auto free = [&members](int t, int s) {
        for (int i = 0; i < hall::RoomMembers::kSearched; ++i) {
            const hall::STRU_ROOMUSER& m = members.at(i);
            // Only a record at this table and seat with a status above watching takes the seat;
            // watchers leave it free.
            if (!m.isFree() && m.table == t && m.seat == s && m.status > hall::kStatusWatching)
                return false;
        }
        return true;
    };
    m_table = m_options.table;
    if (m_table == 0)
        m_table = FirstTableWithFreeSeats(room.tablenum, seats, int(m_bots.size()), free);
    // This also rejects a --table beyond the room's tables; 0 means no table had enough free
    // seats.
    if (m_table == 0 || m_table > room.tablenum)
        return end(1, QStringLiteral("no table with %1 free seats in room %2")
                          .arg(m_bots.size())
                          .arg(m_options.roomId));
    std::vector<int> freeSeats;
    for (int s = 1; s <= seats; ++s)
        if (free(m_table, s)) freeSeats.push_back(s);
    if (freeSeats.size() < m_bots.size())
        return end(1, QStringLiteral("table %1 has %2 free seats for %3 bots")
                          .arg(m_table)
                          .arg(freeSeats.size())
                          .arg(m_bots.size()));
    // Bot i takes the i-th free seat in ascending order: with seats 1 and 3 free, the first bot
    // sits at 1 and the second at 3.
    for (std::size_t i = 0; i < m_bots.size(); ++i) m_bots[i]->sit(m_table, freeSeats[i]);
    // The timeout count restarts before checkSeated() begins polling.
    m_seatChecks = 0;
    m_seatWatch.start();
}

void BotRunner::checkSeated() {
    bool all = true;
    for (auto& b : m_bots) all = all && b->seated();
    if (all) {
        m_seatWatch.stop();
        // Chat starts only once the whole table is seated.
        m_chat.start();
        return;
    }
    // After about 30 s, the first bot still standing is named in the failure.
    if (++m_seatChecks * kSeatCheckMs >= kSeatTimeoutMs) {
        for (auto& b : m_bots)
            if (!b->seated())
                return end(
                    1,
                    QStringLiteral("%1 could not sit at table %2").arg(b->userName()).arg(m_table));
    }
}

void BotRunner::gameScored(qint32 table, const QList<qint64>& seatPoints) {
    // Only the bots' own table counts, and scores arriving after the run ended are dropped.
    if (table != m_table || m_ended) return;
    ++m_games;
    std::printf("game %d scores %lld,%lld,%lld\n", m_games, static_cast<long long>(seatPoints[0]),
                static_cast<long long>(seatPoints[1]), static_cast<long long>(seatPoints[2]));
    std::fflush(stdout);
    // With games 0 the run never stops here; otherwise the Nth game calls stop().
    if (m_options.games > 0 && m_games >= m_options.games) stop();
}

void BotRunner::chatter() {
    if (m_bots.empty()) return;
    // On each tick a random bot says a random line.
    const auto pick = QRandomGenerator::global()->bounded(int(m_bots.size()));
    const auto line = QRandomGenerator::global()->bounded(int(std::size(kChatLines)));
    m_bots[std::size_t(pick)]->say(QString::fromUtf8(kChatLines[line]));
}

void BotRunner::stop() {
    // Does nothing once the run has ended, for example after a failure.
    if (m_ended) return;
    for (auto& b : m_bots) b->leave();
    // The leave requests are written from the event loop; the run ends right after.
    QTimer::singleShot(500, this, [this] { end(0); });
}

void BotRunner::end(int exitCode, const QString& reason) {
    // Runs once, so a later failure or stop cannot change the exit code already emitted.
    if (m_ended) return;
    m_ended = true;
    m_seatWatch.stop();
    m_chat.stop();
    // Only failures carry a reason, so a normal stop prints nothing to stderr.
    if (!reason.isEmpty()) std::fprintf(stderr, "velmora-bot: %s\n", qPrintable(reason));
    emit finished(exitCode);
}

}  // namespace velmora::bot
