/*
 * Maps the flat RoomMemberModel into a two-level tree. computeLayout puts each source row into its
 * member group, sorts each group by the active column and keeps only the groups that have rows,
 * and the index functions read that Layout. Top-level indexes carry internal id 0; a member index
 * carries its group's top-level row plus 1, which is how parent, rowCount and data tell the two
 * kinds apart. Every source change calls rebuild, and clickColumn re-sorts. Both replace m_layout,
 * which must match what the views were last told.
 */
#include "hall/room/ui/roommembertree.h"

#include <algorithm>

#include "hall/foundation/hallcontext.h"

namespace velmora::hall {

RoomMemberTree::RoomMemberTree(RoomMemberModel& source, RoomMembers& members, QObject* parent,
                               const STRU_USERINFO* player)
    : QAbstractItemModel(parent),
      m_source(source),
      m_members(members),
      m_player(player ? *player : HallContext::instance().CurrentUser) {
    // Any change in the flat model may move a member between groups or within the sort, so every
    // one of these signals recomputes the layout.
    connect(&m_source, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
    connect(&m_source, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(); });
    connect(&m_source, &QAbstractItemModel::rowsInserted, this, [this] { rebuild(); });
    connect(&m_source, &QAbstractItemModel::rowsRemoved, this, [this] { rebuild(); });
    connect(&m_source, &QAbstractItemModel::dataChanged, this, [this] { rebuild(); });
    m_layout = computeLayout();
}

RoomMemberTree::Layout RoomMemberTree::computeLayout() const {
    QList<int> byGroup[kMemberGroups];
    for (int r = 0; r < m_source.rowCount(); ++r) {
        const int entry = m_source.entryAt(r);
        // Rows without an entry are left out of every group.
        if (entry < 0) continue;
        byGroup[MemberGroup(m_members.at(entry), entry == 0)].append(r);
    }
    Layout layout;
    for (int g = 0; g < kMemberGroups; ++g) {
        if (byGroup[g].isEmpty()) continue;
        QList<int> rows = byGroup[g];
        if (m_sort.active && m_sort.column < m_source.columnCount()) {
            const int c = m_sort.column;
            // stable_sort keeps the source order among equal cells, so ties do not swap places
            // between rebuilds.
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                const int cmp = CompareMemberCells(m_source.index(a, c).data().toString(),
                                                   m_source.index(b, c).data().toString(), c);
                return m_sort.descending ? cmp > 0 : cmp < 0;
            });
        }
        layout.groups.append(g);
        layout.rows.append(rows);
    }
    return layout;
}

void RoomMemberTree::rebuild() {
    const Layout next = computeLayout();
    // If the groups and row order are the same, only cells changed. Emitting dataChanged on each
    // group row and its whole child block then keeps selection and scrolling. Any other difference
    // needs a reset.
    if (next == m_layout) {
        for (int g = 0; g < m_layout.rows.size(); ++g) {
            const QModelIndex group = index(g, 0);
            emit dataChanged(group, group);
            if (!m_layout.rows.at(g).isEmpty())
                emit dataChanged(index(0, 0, group), index(int(m_layout.rows.at(g).size()) - 1,
                                                           columnCount() - 1, group));
        }
        return;
    }
    beginResetModel();
    m_layout = next;
    endResetModel();
}

void RoomMemberTree::clickColumn(int column) {
    if (column < 0 || column >= columnCount()) return;
    // The sort state changes first so that headerData shows the new caption; then the rows are
    // regrouped under a reset.
    m_sort.click(column);
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    beginResetModel();
    m_layout = computeLayout();
    endResetModel();
}

int RoomMemberTree::groupAt(int row) const {
    return row >= 0 && row < m_layout.groups.size() ? m_layout.groups.at(row) : -1;
}

int RoomMemberTree::entryAt(const QModelIndex& i) const {
    if (!i.isValid() || i.internalId() == 0) return -1;
    // Example: the fourth member under the second shown group has row 3 and internal id 2, so g is
    // 1 and the source row is rows[1][3].
    const int g = int(i.internalId()) - 1;
    if (g >= m_layout.rows.size() || i.row() >= m_layout.rows.at(g).size()) return -1;
    return m_source.entryAt(m_layout.rows.at(g).at(i.row()));
}

QModelIndex RoomMemberTree::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (!parent.isValid())
        return row < m_layout.groups.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only column 0 of a group row has children.
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_layout.rows.size())
        return {};
    if (row >= m_layout.rows.at(parent.row()).size()) return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex RoomMemberTree::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int RoomMemberTree::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(m_layout.groups.size());
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_layout.rows.size())
        return 0;
    return int(m_layout.rows.at(parent.row()).size());
}

int RoomMemberTree::columnCount(const QModelIndex&) const {
    return m_source.columnCount();
}

QVariant RoomMemberTree::data(const QModelIndex& i, int role) const {
    if (!i.isValid()) return {};
    if (i.internalId() == 0) {
        if (i.column() != 0 || role != Qt::DisplayRole) return {};
        return MemberGroupHeader(groupAt(i.row()), m_player);
    }
    const int g = int(i.internalId()) - 1;
    if (g >= m_layout.rows.size() || i.row() >= m_layout.rows.at(g).size()) return {};
    const int sourceRow = m_layout.rows.at(g).at(i.row());
    // Column 0 of a member row shows the member's face picture when a picture function is set;
    // every other cell and role comes from the source row.
    if (role == Qt::DecorationRole && i.column() == 0 && m_faces) {
        const int entry = m_source.entryAt(sourceRow);
        return entry >= 0 ? QVariant(m_faces(m_members.at(entry).User.FaceNum)) : QVariant();
    }
    return m_source.index(sourceRow, i.column()).data(role);
}

QVariant RoomMemberTree::headerData(int section, Qt::Orientation orientation, int role) const {
    const QVariant plain = m_source.headerData(section, orientation, role);
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return plain;
    return m_sort.caption(section, plain.toString());
}

Qt::ItemFlags RoomMemberTree::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    // Group rows can be clicked but not selected.
    return i.internalId() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace velmora::hall
