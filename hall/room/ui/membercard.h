#pragma once
// The member card: a small web page in a floating panel (270 × 250) over the room window,
// opened by a right click on a member. Its links (invitation, friend request, dialogs) go to
// `onLink`; any other address opens in the panel. A mouse button released anywhere outside it
// hides it.

#include <QFrame>
#include <functional>

class QWebEngineView;

namespace velmora::hall {

class HallWebPage;

class MemberCardPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 250;

    explicit MemberCardPanel(QWidget* parent);
    ~MemberCardPanel() override;

    // Handles a card link; false lets the panel open it.
    std::function<bool(const QString& link)> onLink;

    // Shows `url` at `topLeft` (in the parent's coordinates) once loaded; `gameStatus` goes into
    // the page's "gamestatus" element when it is not empty.
    void open(const QString& url, const QPoint& topLeft, const QString& gameStatus);
    QWebEngineView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWebEngineView* m_view;
    HallWebPage* m_page;
    QString m_gameStatus;
};

}  // namespace velmora::hall
