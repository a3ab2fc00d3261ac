/*
 * Keeps one running copy of the program per user. A QLockFile marks the owner; acquire takes it
 * and then listens on a QLocalServer of the same name, so a later copy that fails acquire calls
 * signalRunning to connect, and the owner answers each connection by calling onRaise. release,
 * also run by the destructor, closes the server and drops the lock.
 */
#include "hall/shell/ui/singleinstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velmora::hall {

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_serverName(name + QStringLiteral("-") + QString::number(::getuid())) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    // The lock sits beside the user's settings when XDG_CONFIG_HOME names a private tree
    // (tests), so that separate trees do not see each other.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty()) {
        folder = config;
        // The hash of the config path is added, so separate config trees also get separate server
        // names.
        m_serverName += QStringLiteral("-") + QString::number(qHash(config));
    }
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + m_serverName +
                                         QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::acquire() {
    // A timeout of 0 means the lock is tried once and the call never waits.
    if (!m_lock->tryLock(0)) return false;
    // Runs only after the lock is held, so it clears a socket left by an owner that died, never a
    // live owner's.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    // UserAccessOption lets only the same user connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // All pending connections are drained; the bytes sent are never read, and each connection
        // triggers onRaise once.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            socket->deleteLater();
            if (onRaise) onRaise();
        }
    });
    // A listen failure is only logged: the lock alone decides ownership, so true is still
    // returned.
    if (!m_server->listen(m_serverName))
        qWarning("single instance: cannot listen on %s", qPrintable(m_serverName));
    return true;
}

void SingleInstance::release() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock && m_lock->isLocked()) m_lock->unlock();
}

bool SingleInstance::signalRunning() {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // Returns false when no owner accepts within 2000 ms, so the caller can tell that no copy
    // answered.
    if (!socket.waitForConnected(2000)) return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

}  // namespace velmora::hall
