#pragma once
// The chat history: read-only rich text with coloured lines, emotion pictures in place of their
// codes, web addresses as links (a click opens them with the shell), and a line cap: at 120
// lines the oldest 81 are deleted before a line is added.

#include <QTextBrowser>
#include <functional>

#include "plugin/framework/controls/ImageList.h"

namespace velmora::plugin {

class ChatHistoryView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ChatHistoryView(QWidget* parent = nullptr);

    void setEmotionImages(const TImageList& images);
    // `colour` 0x00BBGGRR, or kDefaultColour for the view's text colour.
    void appendLine(const QString& text, std::uint32_t colour);
    int lineCount() const;
    QString lineText(int index) const;
    // How many emotion pictures the view holds.
    int emotionCount() const;
    void scrollToEnd();

    // Opens a clicked address; the default uses the desktop's handler.
    std::function<void(const QUrl&)> openLink;

private:
    TImageList m_emotions;
};

}  // namespace velmora::plugin
