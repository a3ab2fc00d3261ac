#pragma once
// The whole stand-in (velmora-server: web service, room servers and video server) in-process
// on its own thread, with a fresh data folder and the demo data, the web service, every room
// server and the video server on a free port of 127.0.0.1 (the rooms name those ports). One
// per test: tests never share state or ports.

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <vector>

namespace velmora::server {
class ServerApp;
}

namespace velmora::testsupport {

class StandInThread final : public QThread {
public:
    struct Options {
        bool demo = true;
        bool rooms = true;
        bool video = true;
        int pbkdf2Iterations = 1000;  // the demo players' hashes: cheap, the rules are the same
    };
    StandInThread() : StandInThread(Options{}) {}
    explicit StandInThread(Options options);
    ~StandInThread() override;
    // True once every service listens; false with the reason in `error`.
    bool startAndWait(QString* error = nullptr);
    void stop();

    quint16 webPort() const { return m_webPort; }
    QString baseUrl() const;       // "http://127.0.0.1:PORT"
    QString bootstrapUrl() const;  // the session bootstrap the hall starts from
    const std::vector<quint16>& roomPorts() const { return m_roomPorts; }  // in the rooms' order
    quint16 videoPort() const { return m_videoPort; }  // 0 without the video server
    // Logs `account` in at the web service as a hall at `address` would (its web session is then
    // live and its last request came from there); the session's token, empty when refused.
    QString webLogin(const QString& account, const QString& password,
                     const QString& address = QStringLiteral("127.0.0.1"));
    QString dataFolder() const { return m_data.path(); }
    // Runs `work` on the server thread (where its database connections live) and waits.
    void call(const std::function<void(server::ServerApp&)>& work);

protected:
    void run() override;

private:
    Options m_options;
    QTemporaryDir m_data;
    QSemaphore m_ready;
    bool m_started = false;
    QString m_error;
    quint16 m_webPort = 0;
    std::vector<quint16> m_roomPorts;
    quint16 m_videoPort = 0;
    QObject* m_context = nullptr;  // lives on the server thread
    server::ServerApp* m_app = nullptr;
};

}  // namespace velmora::testsupport
