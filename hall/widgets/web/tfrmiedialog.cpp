/*
 * Shows a hall web page in a fixed-size modal dialog and turns its prop and add-friend links into
 * room commands. Links reach handleLink from the dialog's own page or from any popup it opens. A
 * prop or friend link sends its command when a room is present and then accepts the dialog either
 * way. Every ending of the dialog passes through done, which calls onClosed at most once.
 */
#include "hall/widgets/web/tfrmiedialog.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "hall/shell/core/pagelinks.h"
#include "hall/widgets/hallseams.h"
#include "hall/widgets/skin.h"
#include "hall/widgets/web/hallweb.h"

namespace velmora::hall {

TfrmIEDialog::TfrmIEDialog(IRoomClient* room, std::function<void()> onClosed, QWidget* parent)
    : QDialog(parent), m_room(room), m_onClosed(std::move(onClosed)) {
    setObjectName(QStringLiteral("TfrmIEDialog"));
    setWindowTitle(QStringLiteral("对话框"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Web1 = new QWebEngineView(this);
    m_page = new HallWebPage(Web1);
    m_page->installTextFieldFilter();
    Web1->setPage(m_page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Web1);
    resize(629, 358);

    // After every load, the body's border and scroll bars are removed. Errors are caught, so a
    // page without a body raises nothing.
    connect(Web1, &QWebEngineView::loadFinished, this, [this](bool) {
        m_page->runJavaScript(QStringLiteral(
            "try{var b=document.body;b.style.borderStyle='none';b.style.overflow='hidden';"
            "b.style.overflowY='hidden';}catch(e){}"));
    });
    // Only titles that DialogTakesTitle approves replace the caption.
    connect(Web1, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (DialogTakesTitle(title)) setWindowTitle(title);
    });
    connect(m_page, &QWebEnginePage::windowCloseRequested, this,
            [this] { QTimer::singleShot(0, this, [this] { reject(); }); });
    m_page->onHallLink = [this](const QString& link) { handleLink(link); };
    // A new window of the dialog's page opens as a window of its own above the dialog.
    m_page->newWindow = [this]() -> QWebEnginePage* {
        return OpenWebPopup(this, [this](const QString& link) { handleLink(link); });
    };
    ApplySkin(this);
}

void TfrmIEDialog::navigate(const QString& url) {
    Web1->setUrl(QUrl(url));
}

void TfrmIEDialog::handleLink(const QString& link) {
    switch (ClassifyPageLink(link)) {
        case PageLink::Prop: {
            const QString line = PropCommandLine(link);
            // Without a room, or when sending fails, only a log line is written; the dialog closes
            // all the same.
            if (!m_room || !m_room->SendRoomCommand(line))
                qInfo("no room is open: prop command not sent");
            accept();
            return;
        }
        case PageLink::AddFriend: {
            const qint64 id = AddFriendId(link);
            if (m_room) {
                // The user's info is requested before the friend command is sent. The send's
                // result is not checked here.
                m_room->LoadUserInfo(id);
                m_room->SendRoomCommand(AddFriendCommandLine(id));
            } else {
                qInfo("no room is open: friend request not sent");
            }
            accept();
            return;
        }
        case PageLink::Dialog:
        case PageLink::Game:
        case PageLink::Page:
            // Dialog, game and plain page links are ignored, and the dialog stays open.
            return;  // no page behind these
    }
}

void TfrmIEDialog::done(int result) {
    QDialog::done(result);
    // m_closed ensures onClosed runs only once, even if done is reached more than once.
    if (!m_closed) {
        m_closed = true;
        if (m_onClosed) m_onClosed();
    }
}

}  // namespace velmora::hall
