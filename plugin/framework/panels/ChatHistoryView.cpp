/*
 * Renders chat lines into the read-only text browser. Each appended line first trims old blocks
 * from the top, then becomes HTML in which emotion pieces are img tags pointing at document
 * resources named emotion:N, and all other text is HTML-escaped with web addresses turned into
 * anchors. Link clicks reach the replaceable openLink callback instead of the browser's own
 * navigation. The emotion resources come from setEmotionImages, so they have to be registered
 * before lines that use them can show pictures.
 */
#include "plugin/framework/panels/ChatHistoryView.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "plugin/framework/services/chatline.h"
#include "plugin/framework/services/chatrules.h"
#include "plugin/framework/services/emotions.h"

namespace velmora::plugin {

namespace {
QString linkify(const QString& text) {
    static const QRegularExpression url(QStringLiteral(R"((https?://|www\.)[^\s<>"]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(pos, m.capturedStart() - pos).toHtmlEscaped();
        QString href = m.captured();
        if (href.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            href.prepend(QStringLiteral("http://"));
        out += QStringLiteral("<a href=\"%1\">%2</a>")
                   .arg(href.toHtmlEscaped(), m.captured().toHtmlEscaped());
        pos = m.capturedEnd();
    }
    out += text.mid(pos).toHtmlEscaped();
    return out;
}
}  // namespace

ChatHistoryView::ChatHistoryView(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    // In-browser navigation is off, so a click only raises anchorClicked, which is handed to
    // openLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (openLink) openLink(url);
    });
}

void ChatHistoryView::setEmotionImages(const TImageList& images) {
    m_emotions = images;
    // Registers at most kEmotionCount pictures even if the list holds more. Picture i becomes
    // reachable as emotion:i in img tags.
    for (int i = 0; i < std::min(kEmotionCount, images.count()); ++i) {
        document()->addResource(QTextDocument::ImageResource,
                                QUrl(QStringLiteral("emotion:%1").arg(i)),
                                images.pixmap(i).toImage());
    }
}

void ChatHistoryView::appendLine(const QString& text, std::uint32_t colour) {
    // The cap is applied before the new line is added: the first `drop` blocks are selected from
    // the document start and removed in one step.
    const int drop = historyLinesToDrop(lineCount());
    if (drop > 0) {
        QTextCursor c(document());
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
        c.removeSelectedText();
    }
    QString html;
    // Emotion codes are only looked for when the text contains a slash; otherwise splitEmotions is
    // given zero pictures to match against.
    const int images = text.contains(QLatin1Char('/')) ? m_emotions.count() : 0;
    for (const ChatPiece& piece : splitEmotions(text, images)) {
        if (piece.emotion >= 0) {
            html += QStringLiteral("<img src=\"emotion:%1\" title=\"%2\" />")
                        .arg(piece.emotion)
                        .arg(emotionHintName(piece.emotion).toHtmlEscaped());
        } else {
            html += linkify(piece.text);
        }
    }
    // Breaks are inserted after escaping, so they stay markup. CR and LF are each replaced, so a
    // CR LF pair gives two breaks.
    html.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // Summaries align their columns with blanks: keep them.
    const QString colourCss =
        colour == kDefaultColour
            ? QString()
            : QStringLiteral("color:#%1;").arg(colourToRgb(colour), 6, 16, QLatin1Char('0'));
    // pre-wrap keeps runs of blanks. The converted colour is written as six zero-padded hex
    // digits, so 0xFF becomes #0000ff.
    html = QStringLiteral("<span style=\"white-space:pre-wrap;%1\">%2</span>").arg(colourCss, html);
    append(html);
    scrollToEnd();
}

int ChatHistoryView::lineCount() const {
    // An empty QTextDocument still has one block, so it is reported as zero lines rather than one.
    return document()->isEmpty() ? 0 : document()->blockCount();
}

QString ChatHistoryView::lineText(int index) const {
    return document()->findBlockByNumber(index).text();
}

int ChatHistoryView::emotionCount() const {
    int n = 0;
    // Walks every fragment of every block and counts those with an image format. Each inserted
    // emotion picture is one such fragment.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) ++n;
        }
    }
    return n;
}

void ChatHistoryView::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace velmora::plugin
