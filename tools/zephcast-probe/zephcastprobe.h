#pragma once
// zephcast-probe as a library: loads the video control by class id and replays the plug-in's
// calls without a window, printing one line per notification and event.
//
//     zephcast-probe --server HOST:PORT --user ID --password TOKEN --room ROOM [--say TEXT]
//     [--seconds S]
//
// Exit 0 when login and room entry succeeded, 1 when they did not (or the control could not be
// created), 2 for a bad command line.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/com/comobject.h"
#include "platform/com/comptr.h"
#include "video/control/Zephcast_TLB.h"

namespace velmora::zephcast {

struct ProbeOptions {
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    qint32 room = 0;
    std::optional<QString> say;
    double seconds = 5;
};

std::optional<ProbeOptions> ParseProbeArguments(const QStringList& arguments, QString* error);

// The text of a notification line ("user-enter 10002", "login 10001 0", ...).
QString NotificationLine(int message, qint32 wParam, qint32 lParam);

class ZephcastProbe : public QObject {
    Q_OBJECT
public:
    // `print` receives each output line (without newline).
    ZephcastProbe(ProbeOptions options, std::function<void(const QString&)> print);
    ~ZephcastProbe() override;
    // Creates the control and starts the call sequence; false (with a line printed) when the
    // control cannot be created.
    bool start();
    bool succeeded() const { return m_loggedIn && m_entered; }

signals:
    void finished(int exitCode);

protected:
    bool event(QEvent* event) override;

private:
    class Sink;
    void stop();

    ProbeOptions m_options;
    std::function<void(const QString&)> m_print;
    com::ComPtr<_DZephcast> m_control;
    com::ComPtr<_DZephcastEvents> m_sink;
    bool m_loggedIn = false;
    bool m_entered = false;
    bool m_said = false;
};

}  // namespace velmora::zephcast
