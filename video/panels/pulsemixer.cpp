/*
 * Implements IMediaDevices with the pactl command. Each read or write starts a short pactl process
 * and waits up to 2 s for it. A long-lived `pactl subscribe`, started by watch(), reports changes
 * made elsewhere. The device lists come from the two functions given to the constructor. Input
 * calls ignore the microphone name and always target @DEFAULT_SOURCE@; output calls target
 * @DEFAULT_SINK@.
 */
#include "video/panels/pulsemixer.h"

#include <QRegularExpression>

namespace velmora::video {

namespace {
constexpr int kPactlMs = 2000;
const QString kSource = QStringLiteral("@DEFAULT_SOURCE@");
const QString kSink = QStringLiteral("@DEFAULT_SINK@");
}  // namespace

PulseMixer::PulseMixer(std::function<QStringList()> cameras,
                       std::function<QStringList()> microphones, QObject* parent)
    : QObject(parent), m_cameras(std::move(cameras)), m_microphones(std::move(microphones)) {}

PulseMixer::~PulseMixer() {
    // The subscribe process is killed and then waited for, so it has ended before its QProcess
    // member is destroyed.
    if (m_subscribe.state() != QProcess::NotRunning) {
        m_subscribe.kill();
        m_subscribe.waitForFinished(kPactlMs);
    }
}

int PulseMixer::parsePercent(const QString& text) {
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    const QRegularExpressionMatch m = percent.match(text);
    // Takes the first percentage in the text and caps it at 100.
    return m.hasMatch() ? std::min(100, m.captured(1).toInt()) : -1;
}

QString PulseMixer::query(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    // A timeout, a crash or a non-zero exit gives an empty string. parsePercent turns that into
    // -1, and outputMuted into false.
    if (!p.waitForFinished(kPactlMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool PulseMixer::run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    return p.waitForFinished(kPactlMs) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

int PulseMixer::inputVolume(const QString&) {
    return parsePercent(query({QStringLiteral("get-source-volume"), kSource}));
}

bool PulseMixer::setInputVolume(const QString&, int percent) {
    return run({QStringLiteral("set-source-volume"), kSource, QString::number(percent) + "%"});
}

int PulseMixer::outputVolume() {
    return parsePercent(query({QStringLiteral("get-sink-volume"), kSink}));
}

bool PulseMixer::setOutputVolume(int percent) {
    return run({QStringLiteral("set-sink-volume"), kSink, QString::number(percent) + "%"});
}

bool PulseMixer::outputMuted() {
    return query({QStringLiteral("get-sink-mute"), kSink}).contains(QLatin1String("yes"));
}

bool PulseMixer::setOutputMuted(bool muted) {
    return run({QStringLiteral("set-sink-mute"), kSink, muted ? "1" : "0"});
}

void PulseMixer::watch(std::function<void()> changed) {
    m_changed = std::move(changed);
    // While the subscription runs, a later call only replaces the callback, so the handler stays
    // connected once.
    if (m_subscribe.state() != QProcess::NotRunning) return;
    // One line per event: "Event 'change' on sink #0".
    connect(&m_subscribe, &QProcess::readyReadStandardOutput, this, [this] {
        bool mixer = false;
        while (m_subscribe.canReadLine()) {
            const QString line = QString::fromUtf8(m_subscribe.readLine());
            // The spaces around sink and source leave out events such as a change on sink-input. A
            // batch of lines triggers the callback at most once, and an incomplete line waits for
            // the next read.
            mixer = mixer || (line.contains(QLatin1String("'change'")) &&
                              (line.contains(QLatin1String(" sink ")) ||
                               line.contains(QLatin1String(" source "))));
        }
        if (mixer && m_changed) m_changed();
    });
    m_subscribe.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
}

}  // namespace velmora::video
