#pragma once
// zephcast-probe as a library: loads the video control by class id and replays the plug-in's
// calls without a window, printing one line per notification and event.
//
//     zephcast-probe --server HOST:PORT --user ID --password TOKEN --room ROOM [--say TEXT]
//     [--seconds S] [--send-video] [--send-audio] [--record FILE]
//
// --send-video opens the own camera (the test picture on a machine without one), --send-audio
// asks for a microphone slot and sends the microphone (or the test tone) while holding it,
// --record FILE opens the video and voice of the first other member seen and writes what
// arrives into an AVI file (H.264 as received, the decoded sound as PCM) until the probe ends;
// a last line "record FRAMES KEYFRAMES FILE" tells what was written.
//
// Exit 0 when login and room entry succeeded, 1 when they did not (or the control could not be
// created, or the record file exists), 2 for a bad command line.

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
    bool sendVideo = false;
    bool sendAudio = false;
    std::optional<QString> record;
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
    class MediaSink;
    void stop();
    void memberSeen(qint32 user);

    ProbeOptions m_options;
    std::function<void(const QString&)> m_print;
    com::ComPtr<_DZephcast> m_control;
    com::ComPtr<_DZephcastEvents> m_sink;
    com::ComPtr<MediaSink> m_mediaSink;
    qint32 m_recorded = 0;  // the member whose media is recorded
    bool m_loggedIn = false;
    bool m_entered = false;
    bool m_said = false;
};

}  // namespace velmora::zephcast
