#include "hall/room/ui/tablespage.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "hall/foundation/hallcontext.h"
#include "hall/shell/core/toolbar.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/web/hallweb.h"

namespace velmora::hall {

namespace {

QString hallFile(const QString& relative) {
    return HallContext::instance().AppPath + relative;
}

// Keys that only move the view; every other key is swallowed so that the page can be neither
// reloaded nor edited from the keyboard.
bool isMovementKey(int key) {
    switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_F10:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString TablesTemplateFile(const QString& templates) {
    const QString name = templates.trimmed();
    // A room that names no template gets the hall's own three-seat table.
    if (name.isEmpty()) return QStringLiteral("table.htm");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('.')))
        return {};
    return name;
}

TablesPage::TablesPage(GameClientCore& core, RoomView& view, RoomServices& services,
                       PluginHost& plugins, QWidget* parent)
    : QWidget(parent),
      m_client(std::make_unique<RoomTablesClient>(core, view, services, plugins, *this)) {
    setObjectName(QStringLiteral("TablesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    webDesk = new QWebEngineView(this);
    webDesk->setObjectName(QStringLiteral("webDesk"));
    m_page = new HallWebPage(webDesk);
    // Seat links arrive exactly as the page wrote them ("desk://4_1"); every other hall link is
    // not the tables page's to follow.
    m_page->onHallLink = [this](const QString& link) {
        if (seatCardLink(link)) return;
        if (!m_client->seating.deskLinkClicked(link))
            qInfo("tables page: link %s ignored", qPrintable(link.left(80)));
    };
    webDesk->setPage(m_page);
    webDesk->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(webDesk);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (m_page->url().toString() != QLatin1String("about:blank")) buildTables();
    });
    m_client->tables.setListener(this);
    qApp->installEventFilter(this);
}

TablesPage::~TablesPage() {
    qApp->removeEventFilter(this);
    m_client->tables.setListener(nullptr);
}

void TablesPage::reload() {
    m_built = false;
    m_page->load(QUrl::fromLocalFile(hallFile(QStringLiteral("desktop/index.htm"))));
}

void TablesPage::syncTables() {
    m_client->seating.syncTables();
}

QString TablesPage::tableTemplate() const {
    const QString name = TablesTemplateFile(m_client->seating.room().templates);
    if (name.isEmpty()) {
        qWarning("room: table template %s refused",
                 qPrintable(m_client->seating.room().templates.left(60)));
        return {};
    }
    QFile file(hallFile(QStringLiteral("desktop/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("room: table template %s cannot be read", qPrintable(file.fileName()));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

void TablesPage::buildTables() {
    RoomTablesClient& c = *m_client;
    c.seating.ensureRoom();
    const QString body = ExpandTablesTemplate(tableTemplate(), c.tables.tablenum());
    runScript(QStringLiteral("document.body.innerHTML=") + JsString(body) + QLatin1Char(';'));
    m_built = true;
    // The fresh tables show empty seats and idle backgrounds: put the model's state on them.
    c.seating.syncTables();
    for (int t = 1; t <= c.tables.tablenum(); ++t) {
        for (int s = 1; s <= c.tables.seatnum(); ++s) {
            const SeatLook look = c.tables.seat(t, s);
            if (look.userId != 0) seatChanged(t, s, look);
        }
        if (c.tables.DeskPlaying(t)) tablePlayingChanged(t, true);
    }
    // The seat pictures open the player card on a right click, which the page does not see.
    runScript(QStringLiteral(
        "document.querySelectorAll('img[id^=imguser_]').forEach(function(i){"
        "i.onmouseup=function(e){if(e.button!=2)return true;"
        "location.href='desk://card/'+i.id.substr(8)+'/'+Math.round(e.clientX)+'/'"
        "+Math.round(e.clientY);e.preventDefault();e.stopPropagation();return false;};});"));
    // Scripts run in order: this one ends after every update above.
    m_page->runJavaScript(QStringLiteral("1"), [this](const QVariant&) { emit tablesReady(); });
}

// "desk://card/T_S/X/Y", written by the seat pictures' handler: the player card of the member on
// seat S of table T, at (X, Y) of the page. Seats outside the room and empty seats are ignored.
bool TablesPage::seatCardLink(const QString& link) {
    static const QString kPrefix = QStringLiteral("desk://card/");
    if (!link.startsWith(kPrefix, Qt::CaseInsensitive)) return false;
    const QStringList parts = link.mid(kPrefix.size()).split(QLatin1Char('/'));
    const QStringList place = parts.value(0).split(QLatin1Char('_'));
    bool ok[4] = {};
    const int table = place.value(0).toInt(&ok[0]);
    const int seat = place.value(1).toInt(&ok[1]);
    const int x = parts.value(1).toInt(&ok[2]);
    const int y = parts.value(2).toInt(&ok[3]);
    const RoomTables& tables = m_client->tables;
    if (parts.size() != 3 || place.size() != 2 || !ok[0] || !ok[1] || !ok[2] || !ok[3] ||
        !tables.validTable(table) || !tables.validSeat(seat) ||
        tables.seat(table, seat).userId == 0)
        return true;  // a card link, but not one to follow
    emit seatCardRequested(table, seat, QPoint(x, y));
    return true;
}

void TablesPage::runScript(const QString& script) {
    // Page updates are guarded: a missing element leaves the page as it is.
    m_page->runJavaScript(QStringLiteral("try{") + script + QStringLiteral("}catch(e){}"));
}

void TablesPage::seatChanged(int table, int seat, const SeatLook& look) {
    if (!m_built) return;
    const QString picture = look.userId == 0 ? RoomTables::kEmptySeatPicture : look.picture;
    const QString src = QUrl::fromLocalFile(hallFile(picture)).toString();
    const QString place = QString::number(table) + QLatin1Char('_') + QString::number(seat);
    runScript(QStringLiteral("var i=document.getElementById('imguser_%1');if(i)i.src=%2;"
                             "var n=document.getElementById('username_%1');if(n)n.innerText=%3;")
                  .arg(place, JsString(src), JsString(look.name)));
}

void TablesPage::tablePlayingChanged(int table, bool playing) {
    if (!m_built) return;
    // The background's name loses "_b" while a game runs and ends in "_b.jpg" while idle.
    runScript(
        QStringLiteral(
            "var e=document.getElementById('bg_%1');if(e){"
            "var b=(e.getAttribute('background')||'').split('_b').join('');"
            "if(!%2)b=b.split('.jpg').join('_b.jpg');"
            "e.setAttribute('background',b);e.style.backgroundImage='url('+JSON.stringify(b)+')';}")
            .arg(table)
            .arg(playing ? QStringLiteral("true") : QStringLiteral("false")));
}

QString TablesPage::askTablePassword() {
    if (passwordAnswer) return passwordAnswer();
    return QInputDialog::getText(this, QStringLiteral("密码提示"),
                                 QStringLiteral("进入此桌需要密码，请输入密码："),
                                 QLineEdit::Password);
}

bool TablesPage::confirmWatch() {
    if (watchAnswer) return watchAnswer();
    return ShowMessage(this, QStringLiteral("当前牌桌有人游戏，您要旁观吗？"), kHintCaption,
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TablesPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != webDesk && !webDesk->isAncestorOf(widget))) return false;
    return !isMovementKey(static_cast<QKeyEvent*>(event)->key());
}

}  // namespace velmora::hall
