#pragma once
// A throw-away PostgreSQL server for tests: a new cluster (initdb) in a temporary folder,
// started with pg_ctl on a free loopback port, with one database "velmora" and a password
// for the user "velmora", stopped and removed again by the destructor. As root the server
// runs as "nobody" (PostgreSQL refuses to run as root). Uses Debian's server package
// (/usr/lib/postgresql/<version>/bin).

#include <QString>
#include <QTemporaryDir>

namespace velmora::testsupport {

class PostgresCluster {
public:
    PostgresCluster() = default;
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // False with the reason in `why`; `unavailable()` then tells whether PostgreSQL (or the
    // Qt Sql driver) is missing here rather than broken.
    bool start(QString* why);
    // Stops the server (fast: every connection is cut) and starts it again on the same port.
    bool restart(QString* why);
    bool unavailable() const { return m_unavailable; }
    // "postgresql://velmora:PASSWORD@127.0.0.1:PORT/velmora"
    QString url() const;
    quint16 port() const { return m_port; }

    // The newest server package's program folder; empty when none is installed.
    static QString binDir();

private:
    bool run(const QStringList& command, bool asServerUser, QString* output, int timeoutMs);
    bool tryStart(QString* why);

    // Under /tmp, whatever TMPDIR says: the server user must be able to reach it.
    QTemporaryDir m_dir{QStringLiteral("/tmp/velmora-pg-XXXXXX")};
    QString m_bin;
    QString m_serverUser;  // "nobody" when running as root, else empty
    quint16 m_port = 0;
    bool m_started = false;
    bool m_unavailable = false;
};

}  // namespace velmora::testsupport
