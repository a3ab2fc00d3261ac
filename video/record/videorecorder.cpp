/*
 * Wraps an AviWriter behind one mutex so that start, addVideo, addAudio and stop can come from
 * different threads. Each call holds the lock for its whole write, so a stop waits for a write
 * already in progress and only then closes the file. m_started stays false until the first key
 * frame; before that, both video and audio are refused. stop collects the counts, closes the
 * writer and resets the path and flag for the next start.
 */
#include "video/record/videorecorder.h"

namespace velmora::video {

bool VideoRecorder::start(const std::string& path, const AviVideoFormat& video,
                          const std::optional<AviAudioFormat>& audio, std::string* error,
                          bool* exists) {
    std::lock_guard lock(m_mutex);
    if (exists) *exists = false;
    if (m_writer.isOpen()) {
        if (error) *error = "already recording";
        return false;
    }
    const AviWriter::OpenError e = m_writer.open(path, video, audio, error);
    // Set only from the open result, so the "already recording" refusal leaves it false as set
    // above.
    if (exists) *exists = e == AviWriter::OpenError::Exists;
    if (e != AviWriter::OpenError::None) return false;
    m_path = path;
    m_started = false;
    return true;
}

bool VideoRecorder::isRecording() const {
    std::lock_guard lock(m_mutex);
    return m_writer.isOpen();
}

bool VideoRecorder::addVideo(ByteSpan accessUnit, bool keyFrame) {
    std::lock_guard lock(m_mutex);
    if (!m_writer.isOpen() || accessUnit.empty()) return false;
    // The first key frame latches m_started; later non-key frames pass, and so does audio.
    if (!m_started && !keyFrame) return false;
    m_started = true;
    return m_writer.writeVideo(accessUnit, keyFrame);
}

bool VideoRecorder::addAudio(ByteSpan packet) {
    std::lock_guard lock(m_mutex);
    if (!m_writer.isOpen() || !m_started || packet.empty()) return false;
    return m_writer.writeAudio(packet);
}

VideoRecorder::Summary VideoRecorder::stop() {
    std::lock_guard lock(m_mutex);
    Summary s;
    if (!m_writer.isOpen()) return s;
    s.path = m_path;
    s.videoFrames = m_writer.videoFrames();
    s.audioPackets = m_writer.audioChunks();
    // Read before close, so a write failure during the recording is reported even when close
    // succeeds.
    const bool endedEarly = m_writer.failed();
    s.complete = m_writer.close();
    s.fileBytes = m_writer.fileBytes();
    if (endedEarly || !s.complete) s.error = m_writer.lastError();
    m_path.clear();
    m_started = false;
    return s;
}

}  // namespace velmora::video
