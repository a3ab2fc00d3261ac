#pragma once
// velmora-bot: headless players at one table of one room, all in one process.
//   velmora-bot --bootstrap URL --room ROOMID --users NAME[,NAME...] --password PW
//               [--table T] [--games N]
// Prints "game K scores S0,S1,S2" (the changes the room server applied, in seat order) for
// every finished game at the bots' table; after N games the bots leave and the program exits 0.
// A bot whose login, room or seat fails ends the run with the reason on stderr and exit 1.

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "botplayer.h"

namespace velmora::bot {

struct BotOptions {
    QString bootstrapUrl;
    qint32 roomId = 0;
    QStringList users;
    QString password;
    int table = 0;  // 0: the first table with enough free seats
    int games = 0;  // 0: until stopped
};

// The options, or the one-line reason they are wrong.
struct ParsedOptions {
    std::optional<BotOptions> options;
    QString error;
};
ParsedOptions ParseBotArguments(const QStringList& arguments);

inline const char kBotUsage[] =
    "usage: velmora-bot --bootstrap URL --room ROOMID --users NAME[,NAME...] --password PW "
    "[--table T] [--games N]";

// The first table (1-based) whose seats 1..seatCount have at least `needed` free ones in
// `free(table, seat)`; 0 when none.
int FirstTableWithFreeSeats(int tableCount, int seatCount, int needed,
                            const std::function<bool(int table, int seat)>& free);

class BotRunner : public QObject {
    Q_OBJECT
public:
    BotRunner(BotOptions options, QString appPath, QObject* parent = nullptr);

    void start();
    // Asks the bots to leave; the run then ends with exit code 0.
    void stop();

    // For tests: the bots in the order of the users, and the games finished so far.
    BotPlayer& bot(int index) { return *m_bots.at(std::size_t(index)); }
    int gamesFinished() const { return m_games; }

signals:
    void finished(int exitCode);

private:
    void enteredOne();
    void seatAll();
    void checkSeated();
    void gameScored(qint32 table, const QList<qint64>& seatPoints);
    void chatter();
    void end(int exitCode, const QString& reason = {});

    BotOptions m_options;
    QString m_appPath;
    QTemporaryDir m_documents;
    std::vector<std::unique_ptr<BotPlayer>> m_bots;
    int m_entered = 0;
    int m_table = 0;
    int m_games = 0;
    bool m_ended = false;
    QTimer m_seatWatch;
    QTimer m_chat;
    int m_seatChecks = 0;
};

}  // namespace velmora::bot
