/*
 * Keeps the table's members in m_members, keyed by user id, and shows them as rows of a
 * MemberTableModel in a tree view. Each inbound event first stores the raw member, then adds or
 * updates its row, and then rebind() rewrites every row, because a watcher's row names the player
 * at its seat. When the own user is a seated player, someone else arriving at that seat gets an
 * answer through sendWatchAnswer. Double-clicks, context menus and selection changes go out
 * through the hooks and selectChange().
 */
#include "plugin/framework/panels/PluginUser50.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/codepage/codepage.h"
#include "plugin/framework/services/chatline.h"
#include "plugin/framework/services/tablelists.h"

namespace velmora::plugin {

using contract::STRU_PLUGIN_USERINFO;

TPluginUser50::TPluginUser50(QWidget* parent) : TLovelyPanel(parent) {
    resize(242, 160);
    m_model = new MemberTableModel(this);
    m_view = new QTreeView(this);
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setSectionsMovable(false);
    m_view->header()->setStretchLastSection(false);
    m_view->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #0000FF; color: white; border: none;"
                       " border-right: 1px solid #FF0000; padding: 1px 3px; }"
                       "QTreeView::item:selected { background: #0000FF; color: white; }"));
    for (int c = 0; c < kUserColumns; ++c) m_view->setColumnWidth(c, 50);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_view->header(), &QHeaderView::sectionClicked, this, &TPluginUser50::clickColumn);
    // Puts the member's name into the chat input, masked as "****" while user info is hidden; ids
    // missing from m_members or a missing hook do nothing.
    connect(m_view, &QTreeView::doubleClicked, this, [this] {
        const std::int64_t id = selectedUserId();
        if (!m_members.contains(id) || !m_hooks.insertChatInput) return;
        const QString name = hideUserInfo()
                                 ? QStringLiteral("****")
                                 : platform::fromGbk(displayName(m_members[id], m_ownId, false));
        m_hooks.insertChatInput(name, true);
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint&) {
        // The menu opens only with exactly one selected row whose id is positive.
        if (m_view->selectionModel()->selectedRows().size() != 1) return;
        const std::int64_t id = selectedUserId();
        if (id > 0 && m_hooks.popupUserMenu) m_hooks.popupUserMenu(id);
    });
    connect(
        m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex&, const QModelIndex&) { emit selectChange(selectedUserId()); });
}

void TPluginUser50::setOwn(std::int64_t id, int seatIndex, bool isPlayer) {
    m_ownId = id;
    m_ownSeat = seatIndex;
    m_ownIsPlayer = isPlayer;
    m_model->rows().setOwnId(id);
}

// A watcher's watched name is that of the first player found with the same seat index; players,
// and watchers with no such player, get an empty one.
TUserInfo TPluginUser50::infoFor(const STRU_PLUGIN_USERINFO& m) const {
    QString watched;
    if (!m.IsPlayer) {
        for (const STRU_PLUGIN_USERINFO& other : m_members) {
            if (other.IsPlayer && other.SeatIndex == m.SeatIndex) {
                watched = platform::fromGbk(displayName(other, other.UserId, false));
                break;
            }
        }
    }
    // The level name is empty when no levelName hook is set.
    return userInfoFrom(m, m_hooks.levelName ? m_hooks.levelName(m) : QString(), watched);
}

void TPluginUser50::store(const STRU_PLUGIN_USERINFO& m) {
    m_members.insert(m.UserId, m);
}

// After the rows are rewritten, the row of keepSelected is selected again; 0, or an id that no
// longer has a row, leaves the selection as the refresh left it.
void TPluginUser50::rebind(std::int64_t keepSelected) {
    // Watched names depend on other rows: rewrite every row.
    for (int r = 0; r < m_model->rows().count(); ++r) {
        const std::int64_t id = m_model->rows().row(r).UserId;
        // Rows with no stored member keep their old contents.
        if (m_members.contains(id)) *m_model->rows().find(id) = infoFor(m_members[id]);
    }
    m_model->refresh();
    const int row = m_model->rows().rowOf(keepSelected);
    if (row >= 0) selectRow(row);
}

void TPluginUser50::selectRow(int row) {
    // Out-of-range rows are ignored, so selectRow(0) on an empty table does nothing.
    if (row < 0 || row >= m_model->rowCount()) return;
    m_view->setCurrentIndex(m_model->index(row, 0));
}

void TPluginUser50::onUserList(const std::vector<STRU_PLUGIN_USERINFO>& members) {
    for (const STRU_PLUGIN_USERINFO& m : members) {
        store(m);
        m_model->rows().upsert(infoFor(m));
    }
    // A full list selects the first row instead of keeping the old selection.
    rebind(0);
    selectRow(0);
}

bool TPluginUser50::atOwnSeat(const STRU_PLUGIN_USERINFO& m) const {
    // True for another user at the own seat while the own user is a player. Example: own id 5 as a
    // player at seat 2; member 7 at seat 2 gives true, member 5 itself or member 7 at seat 3 gives
    // false.
    return m_ownIsPlayer && m.UserId != m_ownId && m.SeatIndex == m_ownSeat;
}

void TPluginUser50::answerWatch(int answer, std::int64_t id) {
    if (m_hooks.sendWatchAnswer) m_hooks.sendWatchAnswer(answer, id);
}

void TPluginUser50::onUserEnter(const STRU_PLUGIN_USERINFO& m) {
    store(m);
    m_model->rows().upsert(infoFor(m));
    rebind(0);
    selectRow(0);
    if (atOwnSeat(m)) {
        // Without the anySeatUnsynced hook every seat counts as synced.
        const bool unsynced = m_hooks.anySeatUnsynced && m_hooks.anySeatUnsynced();
        // Answers 1 only when looking is allowed and no seat is unsynced, else 0.
        answerWatch(m_canLook && !unsynced ? 1 : 0, m.UserId);
    }
}

void TPluginUser50::onUserLeave(std::int64_t id) {
    // The selection is read before removal so rebind() can restore it; if the leaving member was
    // selected, its row is gone and nothing is selected again.
    const std::int64_t selected = selectedUserId();
    m_members.remove(id);
    m_model->rows().remove(id);
    rebind(selected);
}

void TPluginUser50::onUserSeat(const STRU_PLUGIN_USERINFO& m) {
    updateMember(m);
    // A seat change sends only a yes; nothing is sent while looking is off.
    if (atOwnSeat(m) && m_canLook) answerWatch(1, m.UserId);
}

void TPluginUser50::updateMember(const STRU_PLUGIN_USERINFO& m) {
    // The own record updates the seat and player flag first, so the atOwnSeat() check in
    // onUserSeat() already sees the new seat.
    if (m.UserId == m_ownId) {
        m_ownSeat = m.SeatIndex;
        m_ownIsPlayer = m.IsPlayer != 0;
    }
    store(m);
    const std::int64_t selected = selectedUserId();
    // Only a new member gets a row here; existing rows are rewritten by rebind() from the stored
    // member.
    if (m_model->rows().rowOf(m.UserId) < 0) m_model->rows().upsert(infoFor(m));
    rebind(selected);
}

void TPluginUser50::setHideUserInfo(bool hide) {
    const std::int64_t selected = selectedUserId();
    m_model->rows().setHideUserInfo(hide);
    rebind(selected);
}

void TPluginUser50::setCanLook(bool canLook) {
    // An unchanged value sends nothing; a change answers again to each other member at the own
    // seat, unless a seat is unsynced or the own user is not a player.
    if (canLook == m_canLook) return;
    m_canLook = canLook;
    const bool unsynced = m_hooks.anySeatUnsynced && m_hooks.anySeatUnsynced();
    if (unsynced || !m_ownIsPlayer) return;
    for (const STRU_PLUGIN_USERINFO& m : m_members) {
        if (atOwnSeat(m)) answerWatch(canLook ? 1 : 0, m.UserId);
    }
}

std::int64_t TPluginUser50::selectedUserId() const {
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return 0;
    // The id comes from the model's UserRole; no current index gives 0.
    return m_model->data(current, Qt::UserRole).value<qint64>();
}

void TPluginUser50::setColumnVisible(int tag, bool visible) {
    m_view->setColumnHidden(tag, !visible);
}

void TPluginUser50::setColumnWidth(int tag, int width) {
    m_view->setColumnWidth(tag, width);
}

void TPluginUser50::setColumnCaption(int tag, const QString& caption) {
    m_model->setCaption(tag, caption);
}

void TPluginUser50::setWindowColumns(const QString& scoreName, const QString& goldName) {
    const QString captions[] = {
        QString(), QStringLiteral("昵称"), QStringLiteral("等级"),  scoreName,
        goldName,  QStringLiteral("旁观"), QStringLiteral("游戏币")};
    const int widths[] = {50, 70, 60, 48, 59, 80, 50};
    for (int tag = 0; tag < 7; ++tag) {
        setColumnCaption(tag, captions[tag]);
        setColumnWidth(tag, widths[tag]);
    }
    // Tags 0 and 6 get captions and widths like the rest but are then hidden.
    setColumnVisible(0, false);
    setColumnVisible(6, false);
}

void TPluginUser50::setScrollBarColours(const std::array<std::uint32_t, 6>& c) {
    // Formats colourToRgb()'s result as six zero-padded hex digits; a result of 255 gives
    // "#0000ff".
    auto css = [](std::uint32_t v) {
        return QStringLiteral("#%1").arg(colourToRgb(v), 6, 16, QLatin1Char('0'));
    };
    // c[0] is the track, c[1] the handle, c[2] the hovered handle, c[3] the arrows, c[4] the
    // borders and c[5] the line buttons.
    const QString sheet =
        QStringLiteral(
            "QScrollBar { background: %1; border: 1px solid %5; width: 12px; height: 12px; }"
            "QScrollBar::handle { background: %2; min-height: 16px; min-width: 16px; }"
            "QScrollBar::handle:hover { background: %3; }"
            "QScrollBar::add-line, QScrollBar::sub-line { background: %6; border: 1px solid %5; }"
            "QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow,"
            " QScrollBar::right-arrow { background: %4; width: 4px; height: 4px; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(css(c[0]), css(c[1]), css(c[2]), css(c[3]), css(c[4]), css(c[5]));
    m_view->verticalScrollBar()->setStyleSheet(sheet);
    m_view->horizontalScrollBar()->setStyleSheet(sheet);
}

void TPluginUser50::clickColumn(int tag) {
    const std::int64_t selected = selectedUserId();
    // The rows are rebound, with the selection kept, only when sortByColumn() reports that the
    // sort took effect.
    if (m_model->rows().sortByColumn(tag)) rebind(selected);
}

}  // namespace velmora::plugin
