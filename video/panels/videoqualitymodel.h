#pragma once
// "画质调节" without widgets: the player's own choice for the local camera, a capture size (or
// the server's) and a picture level (smooth, the server's, fine). The choice goes out as a
// signal when it changes; the media side applies it to the local video and restarts it when
// it runs. The rows follow the lists the dialog shows.

#include <QObject>
#include <QStringList>

namespace velmora::video {

class VideoQualityModel : public QObject {
    Q_OBJECT
public:
    // Size index 0 is the server's size; 1..7 the capture sizes of the server's size indexes.
    static constexpr int kSizes = 8;
    enum Level { Smooth = 0, Standard = 1, Fine = 2 };

    explicit VideoQualityModel(QObject* parent = nullptr) : QObject(parent) {}

    static QStringList sizeNames();   // "服务器设定", "160×120", … "704×576"
    static QStringList levelNames();  // "流畅", "标准", "清晰"

    int sizeIndex() const { return m_size; }
    int level() const { return m_level; }
    // Rows outside the lists are ignored; `chosen` is emitted only when something changed.
    void choose(int sizeIndex, int level);

signals:
    void chosen(int sizeIndex, int level);

private:
    int m_size = 0;
    int m_level = Standard;
};

}  // namespace velmora::video
