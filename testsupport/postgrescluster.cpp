#include "testsupport/postgrescluster.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTcpServer>
#include <QVersionNumber>

namespace velmora::testsupport {
namespace {

constexpr const char* kPassword = "scale-out-test";

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

}  // namespace

QString PostgresCluster::binDir() {
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (!QFile::exists(bin + QStringLiteral("/initdb")) ||
            !QFile::exists(bin + QStringLiteral("/pg_ctl")))
            continue;
        const QVersionNumber v = QVersionNumber::fromString(version);
        if (best.isEmpty() || v > bestVersion) {
            best = bin;
            bestVersion = v;
        }
    }
    return best;
}

PostgresCluster::~PostgresCluster() {
    if (m_started)
        run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
             m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("stop")},
            true, nullptr, 30000);
}

QString PostgresCluster::url() const {
    return QStringLiteral("postgresql://velmora:%1@127.0.0.1:%2/velmora")
        .arg(QLatin1String(kPassword))
        .arg(m_port);
}

bool PostgresCluster::run(const QStringList& command, bool asServerUser, QString* output,
                          int timeoutMs) {
    QStringList args = command;
    QString program = args.takeFirst();
    if (asServerUser && !m_serverUser.isEmpty()) {
        args =
            QStringList{QStringLiteral("-u"), m_serverUser, QStringLiteral("--"), program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QLatin1String(kPassword));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir.path());
    p.start(program, args);
    const bool finished = p.waitForFinished(timeoutMs);
    if (output) *output = QString::fromLocal8Bit(p.readAll()).right(2000);
    if (!finished) p.kill();
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PostgresCluster::start(QString* why) {
    m_bin = binDir();
    if (m_bin.isEmpty()) {
        m_unavailable = true;
        *why = QStringLiteral("no PostgreSQL server here (Debian package postgresql)");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_unavailable = true;
        *why = QStringLiteral("no PostgreSQL driver for Qt Sql (Debian package libqt6sql6-psql)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()) {
            m_unavailable = true;
            *why = QStringLiteral("running as root without user nobody or runuser");
            return false;
        }
        m_serverUser = QStringLiteral("nobody");
        if (::chown(QFile::encodeName(m_dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) !=
            0) {
            *why = QStringLiteral("cannot hand the temporary folder to nobody");
            return false;
        }
    }
    QFile password(m_dir.filePath(QStringLiteral("password")));
    if (!password.open(QIODevice::WriteOnly) || password.write(kPassword) < 0) {
        *why = QStringLiteral("cannot write the password file");
        return false;
    }
    password.close();
    password.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QString output;
    if (!run({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"),
              m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
              QStringLiteral("velmora"), QStringLiteral("--pwfile=") + password.fileName(),
              QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-sync")},
             true, &output, 120000)) {
        *why = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    // The port is free when probed; another program may take it before the server binds it,
    // so a failed start is tried again on another port.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (tryStart(why)) return true;
    return false;
}

bool PostgresCluster::restart(QString* why) {
    QString output;
    if (run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
             m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
             QStringLiteral("restart")},
            true, &output, 90000))
        return true;
    *why = QStringLiteral("restart failed: ") + output;
    return false;
}

bool PostgresCluster::tryStart(QString* why) {
    m_port = freePort();
    const QString options =
        QStringLiteral("-p %1 -h 127.0.0.1 -k %2 -F -c shared_buffers=16MB -c max_connections=40")
            .arg(m_port)
            .arg(m_dir.path());
    QString output;
    if (!run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
              m_dir.filePath(QStringLiteral("data")), QStringLiteral("-o"), options,
              QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")},
             true, &output, 90000)) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("the server did not start: ") + output +
               QString::fromLocal8Bit(log.readAll().right(1500));
        return false;
    }
    m_started = true;
    if (!run({m_bin + QStringLiteral("/createdb"), QStringLiteral("-h"),
              QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
              QStringLiteral("-U"), QStringLiteral("velmora"), QStringLiteral("velmora")},
             false, &output, 30000)) {
        *why = QStringLiteral("createdb failed: ") + output;
        return false;
    }
    return true;
}

}  // namespace velmora::testsupport
