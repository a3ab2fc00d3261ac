/*
 * Shows a member's card page in a framed web view floating over its parent. open() stores a game
 * status text, moves the panel and starts the load; only a finished load of a real page injects
 * the script and shows the panel. Hall links go to onLink, and a mouse release outside the panel
 * hides it through an application-wide event filter.
 */
#include "hall/room/ui/membercard.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "hall/widgets/web/hallweb.h"

namespace velmora::hall {

MemberCardPanel::MemberCardPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnlMemberCard"));
    setFrameShape(QFrame::Box);
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_view = new QWebEngineView(this);
    m_page = new HallWebPage(m_view);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_view);
    // Hall links ("addfriend://", "invite://") arrive exactly as the card page wrote them; any
    // other address opens in the card itself.
    m_page->onHallLink = [this](const QString& link) {
        // The panel hides only when onLink is set and returns true for the link.
        if (onLink && onLink(link)) hide();
    };
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok || m_view->url().toString() == QLatin1String("about:blank")) return;
        QString script = QStringLiteral("document.body.style.border='none';");
        // Wrapping the text in a one-element JSON list and cutting the brackets yields a quoted,
        // escaped JavaScript string: he said "hi" becomes "he said \"hi\"".
        if (!m_gameStatus.isEmpty())
            script +=
                QStringLiteral("var e=document.getElementById('gamestatus');if(e)e.innerText=") +
                QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{m_gameStatus})
                                      .toJson(QJsonDocument::Compact))
                    .mid(1)
                    .chopped(1) +
                QStringLiteral(";");
        m_page->runJavaScript(script);
        show();
        raise();
    });
    hide();
    qApp->installEventFilter(this);
}

MemberCardPanel::~MemberCardPanel() {
    // The application outlives the panel, so the filter is removed before the object goes.
    qApp->removeEventFilter(this);
}

void MemberCardPanel::open(const QString& url, const QPoint& topLeft, const QString& gameStatus) {
    m_gameStatus = gameStatus;
    move(topLeft);
    m_view->load(QUrl(url));
}

bool MemberCardPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Releases inside the panel or any child, the web view included, keep it open; the event
        // is passed on, never consumed.
        if (w && !isAncestorOf(w) && w != this) hide();
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace velmora::hall
