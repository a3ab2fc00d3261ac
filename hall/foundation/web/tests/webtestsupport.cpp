/*
 * Test fixtures for the web client tests: a loopback HTTP(S) server that records each request and
 * answers from a script, plus helpers that find, start and stop external programs. ScriptedServer
 * routes every request through one catch-all handler, which appends a SeenRequest and then asks
 * the script for the status and the optional body function for the reply text, both keyed by the
 * same zero-based request index. StartTestProxy is the main path for proxies: it locates the
 * program with FindProgram, writes a configuration into the temporary folder or builds arguments,
 * then hands off to ChildProcess::start, which succeeds only once WaitForPort sees the port
 * accepting. MakeTestCertificate runs the openssl program to produce the PEM pair that listen()
 * loads.
 */
#include "webtestsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include "testsupport/waitfor.h"

namespace velmora::hall::test {

ScriptedServer::ScriptedServer(Script script) : m_script(std::move(script)) {
    // No routes are registered, so the missing handler receives every request whatever its path or
    // method.
    m_server.setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        SeenRequest seen;
        // Any method other than POST is recorded as "GET".
        seen.method = request.method() == QHttpServerRequest::Method::Post ? "POST" : "GET";
        seen.path = request.url().path();
        seen.body = request.body();
        seen.remote = request.remoteAddress();
        // Names are lower-cased so tests can look headers up without caring how the client spelled
        // them; a repeated header keeps its last value, since QHash::insert replaces.
        for (const auto& [name, value] : request.headers())
            seen.headers.insert(name.toLower(), value);
        // The index is taken before the append, so the first request is 0 and the script and body
        // functions see the same number; the third request gets index 2 and, by default, the body
        // "reply 2".
        const int index = int(m_seen.size());
        m_seen.append(seen);
        const int status = m_script(index);
        const QByteArray body = m_body ? m_body(index) : "reply " + QByteArray::number(index);
        // Whatever integer the script returns is sent as the status code, unchecked.
        responder.write(body, "text/plain", static_cast<QHttpServerResponder::StatusCode>(status));
    });
}

bool ScriptedServer::listen(const QString& certFile, const QString& keyFile) {
    // TLS is set up only when a certificate path is given; the key is read as an RSA key in PEM
    // form, and an unreadable file makes listen fail before any port is bound.
    if (!certFile.isEmpty()) {
        QFile cert(certFile), key(keyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return false;
        m_server.sslSetup(QSslCertificate(&cert, QSsl::Pem), QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    }
    // Port 0 lets the system choose; listen returns the bound port, or 0 on failure.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString ScriptedServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QString ScriptedServer::httpsUrl(const QString& path) const {
    // The same address with the https scheme, which answers only when listen was given a
    // certificate.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// The probe closes when it goes out of scope, releasing the port for the program that will bind
// it.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool WaitForPort(quint16 port, int timeoutMs) {
    // Each probe uses a fresh socket and waits at most 200 ms to connect; waitFor repeats it
    // within timeoutMs.
    return velmora::testsupport::waitFor(
        [port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        },
        timeoutMs);
}

QString FindProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    // Falls back to the sbin directories for programs that are installed there but are not on
    // PATH.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

ChildProcess::~ChildProcess() {
    // Asks the process to end first, then kills it if it is still running after 2 seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, quint16 port) {
    // Merged channels let output() return stdout and stderr together, so a startup error logged on
    // stderr becomes the error text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    // Success needs the process to start within 3 seconds and then its port to accept connections
    // within WaitForPort's default timeout.
    return m_process.waitForStarted(3000) && WaitForPort(port);
}

QString ChildProcess::output() {
    // Returns only what is buffered so far.
    return QString::fromLocal8Bit(m_process.readAll());
}

bool MakeTestCertificate(const QString& folder, QString* certFile, QString* keyFile) {
    const QString openssl = FindProgram(QStringLiteral("openssl"));
    // The file paths are set only when openssl was found.
    if (openssl.isEmpty()) return false;
    *certFile = folder + QStringLiteral("/cert.pem");
    *keyFile = folder + QStringLiteral("/key.pem");
    QProcess process;
    process.start(openssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), *keyFile, QStringLiteral("-out"), *certFile});
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

bool StartTestProxy(const TestProxy& kind, quint16 port, const QTemporaryDir& dir,
                    ChildProcess& proxy, QString* error) {
    // Cleared first so that false with an empty error means the program was not found or its
    // configuration file could not be written.
    error->clear();
    const QString program = FindProgram(QString::fromLatin1(kind.program));
    if (program.isEmpty()) return false;
    const QString source = QString::fromLatin1(kind.sourceAddress);
    QStringList arguments;
    // Type 0 gets a tinyproxy configuration file, type 1 command-line options only, and any other
    // value a danted configuration file.
    if (kind.proxyType == 0) {
        QFile conf(dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        // Without ConnectPort lines CONNECT reaches every port (the room servers').
        conf.write(QStringLiteral("Port %1\nListen 127.0.0.1\nBind %2\nBasicAuth user secret\n"
                                  "Allow 127.0.0.1\nMaxClients 10\n")
                       .arg(port)
                       .arg(source)
                       .toLatin1());
        conf.close();
        // -d keeps tinyproxy in the foreground, so QProcess owns it and captures its output.
        arguments = {QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()};
    } else if (kind.proxyType == 1) {
        arguments = {QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-u"), QStringLiteral("user"),
                     QStringLiteral("-P"), QStringLiteral("secret"),
                     QStringLiteral("-b"), source};
    } else {
        QFile conf(dir.filePath(QStringLiteral("danted.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(
            QStringLiteral("logoutput: stderr\ninternal: 127.0.0.1 port = %1\n"
                           "external: %2\nclientmethod: none\nsocksmethod: none\n"
                           "user.privileged: root\nuser.unprivileged: nobody\n"
                           "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                           "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n")
                .arg(port)
                .arg(source)
                .toLatin1());
        conf.close();
        arguments = {QStringLiteral("-f"), conf.fileName()};
    }
    // On failure the process output becomes the reason, with a generic message when the program
    // printed nothing.
    if (proxy.start(program, arguments, port)) return true;
    *error = proxy.output();
    if (error->isEmpty()) *error = QStringLiteral("%1 did not start").arg(program);
    return false;
}

}  // namespace velmora::hall::test
