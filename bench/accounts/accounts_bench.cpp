// The room servers' write of game results (PlayerStatsStore::apply: one transaction per
// batch) on SQLite and on PostgreSQL. One iteration writes a batch of `games` settled games
// (three players each, plus their addresses), as a room server does once a second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

#include "server/web/passwordhash.h"
#include "server/web/playerstatsstore.h"
#include "server/web/userstore.h"
#include "server/web/webdatabase.h"
#include "testsupport/postgrescluster.h"

namespace {

using namespace velmora::server;

// Accounts made per fixture; the benchmark cycles through ids 10001 to 13000.
constexpr int kPlayers = 3000;

// Keeps the temporary directory or the Postgres cluster alive alongside the database for the whole
// run; a non-empty skip means the database must not be used.
struct Fixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<velmora::testsupport::PostgresCluster> postgres;
    std::unique_ptr<WebDatabase> database;
    QString skip;
};

// A database with kPlayers accounts (ids 10001...).
Fixture open(SqlDriver driver) {
    Fixture f;
    if (driver == SqlDriver::Sqlite) {
        f.dir = std::make_unique<QTemporaryDir>();
        f.database = std::make_unique<WebDatabase>(WebDatabase::defaultFile(f.dir->path()));
    } else {
        f.postgres = std::make_unique<velmora::testsupport::PostgresCluster>();
        QString why;
        // When the cluster cannot start, the reason is kept and database stays null; applyBatches
        // checks skip before touching it.
        if (!f.postgres->start(&why)) {
            f.skip = why;
            return f;
        }
        QString error;
        f.database =
            std::make_unique<WebDatabase>(*DatabaseLocation::parse(f.postgres->url(), &error));
    }
    if (!f.database->isOpen()) {
        f.skip = f.database->errorText();
        return f;
    }
    UserStore users(*f.database);
    QSqlDatabase db = f.database->db();
    // One transaction around all inserts, so the 3000 accounts are committed once rather than row
    // by row.
    db.transaction();
    for (int i = 0; i < kPlayers; ++i) {
        UserRecord r;
        r.id = 10001 + i;
        r.username = QStringLiteral("p%1").arg(i);
        r.money = 1'000'000;
        users.create(r, HashPassword("0", 1));
    }
    db.commit();
    return f;
}

void applyBatches(benchmark::State& state, SqlDriver driver) {
    Fixture f = open(driver);
    if (!f.skip.isEmpty()) {
        state.SkipWithError(qPrintable(f.skip));
        return;
    }
    PlayerStatsStore stats(*f.database);
    const int games = static_cast<int>(state.range(0));
    // Kept across iterations, so successive batches move on through the accounts instead of
    // rewriting the same ones.
    qint64 next = 0;
    for (auto _ : state) {
        std::vector<SeenAddress> addresses;
        std::vector<StatsChange> changes;
        for (int g = 0; g < games; ++g)
            for (int s = 0; s < 3; ++s) {
                // Wraps modulo kPlayers: with games 1000 a batch takes 3000 ids, each account
                // once; with games 10 it takes 30, and the cycle repeats every 100 iterations.
                const qint64 id = 10001 + (next++ % kPlayers);
                // Seat 0 gets 2 and 20 with the first flag set; the other two seats get -1 and -10
                // with the second flag set.
                changes.push_back({id, s == 0 ? 2 : -1, s == 0 ? 20 : -10, s == 0, s != 0, 0, 0});
                addresses.push_back({id, QStringLiteral("10.0.0.1")});
            }
        // A batch that fails to apply marks the run as errored.
        if (!stats.apply(addresses, changes)) state.SkipWithError("apply failed");
    }
    // kIsRate divides games times iterations by the elapsed time: 100 games per batch over 50
    // iterations in 2 s reports 2500 games/s.
    state.counters["games/s"] =
        benchmark::Counter(double(games) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ResultsSqlite(benchmark::State& state) {
    applyBatches(state, SqlDriver::Sqlite);
}
void BM_ResultsPostgres(benchmark::State& state) {
    applyBatches(state, SqlDriver::Postgres);
}
// Wall-clock time, so waiting on disk or on the database server counts toward each batch.
BENCHMARK(BM_ResultsSqlite)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ResultsPostgres)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt's SQL drivers need a QCoreApplication instance before any database is opened.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
