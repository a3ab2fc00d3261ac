#pragma once
// The member list as the room window shows it: the rows of RoomMemberModel under their groups
// (the player, friends, VIPs, others; empty groups are left out) and sorted by the clicked
// column inside each group. It follows the flat model's signals; when only cells changed and
// the order stays, it passes the change on without a reset (selection and scrolling stay).

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <functional>

#include "hall/room/membergroups.h"
#include "hall/room/ui/roommembermodel.h"

namespace velmora::hall {

class RoomMemberTree : public QAbstractItemModel {
    Q_OBJECT
public:
    // `player`: the logged-in player the group captions are written for (not owned); null: the
    // process-wide hall's.
    RoomMemberTree(RoomMemberModel& source, RoomMembers& members, QObject* parent = nullptr,
                   const STRU_USERINFO* player = nullptr);

    // The picture of a face number (the hall's face image list); none by default.
    void setFacePictures(std::function<QIcon(int face)> pictures) { m_faces = std::move(pictures); }
    // The column's header was clicked.
    void clickColumn(int column);
    const MemberSortState& sortState() const { return m_sort; }
    // Entry of RoomMembers behind `index`; -1 for a group row.
    int entryAt(const QModelIndex& index) const;
    // The group shown in top-level `row`.
    int groupAt(int row) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Layout {
        QList<int> groups;       // the groups shown, in order
        QList<QList<int>> rows;  // source rows of each shown group, sorted
        bool operator==(const Layout&) const = default;
    };
    Layout computeLayout() const;
    void rebuild();

    RoomMemberModel& m_source;
    RoomMembers& m_members;
    MemberSortState m_sort;
    Layout m_layout;
    std::function<QIcon(int)> m_faces;
    const STRU_USERINFO& m_player;
};

}  // namespace velmora::hall
