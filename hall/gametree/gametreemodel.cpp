/*
 * Exposes a GameCatalog's node tree to Qt views as a one-column item model. Each index carries its
 * NodeId as the internal id, so index, parent and data read straight from the catalog; kNoNode
 * stands for the invisible root, whose children are the catalog's roots. The constructor hooks the
 * catalog's onChanged callback and the destructor unhooks it. On each change the model compares
 * the catalog's node count with the count it last showed: a different count resets the model,
 * while an equal one only emits dataChanged for each node.
 */
#include "hall/gametree/gametreemodel.h"

#include <algorithm>

namespace velmora::hall {

GameTreeModel::GameTreeModel(GameCatalog& catalog, QObject* parent)
    : QAbstractItemModel(parent), m_catalog(catalog) {
    // The catalog holds one callback, so this assignment replaces any earlier one; the destructor
    // must clear it so the catalog never calls into a destroyed model.
    m_catalog.onChanged = [this] { catalogChanged(); };
    // This snapshot drives catalogChanged: only a later difference from it counts as nodes added
    // or removed.
    m_shownNodes = m_catalog.nodeCount();
}

GameTreeModel::~GameTreeModel() {
    m_catalog.onChanged = nullptr;
}

const std::vector<NodeId>& GameTreeModel::childrenOf(NodeId id) const {
    return id == kNoNode ? m_catalog.roots() : m_catalog.node(id).children;
}

QModelIndex GameTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const auto& children = childrenOf(nodeOf(parent));
    if (row >= static_cast<int>(children.size())) return {};
    // The NodeId rides in the index's internal id, and nodeOf reads it back.
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex GameTreeModel::parent(const QModelIndex& child) const {
    const NodeId id = nodeOf(child);
    if (id == kNoNode) return {};
    return indexOfNode(m_catalog.node(id).parent);
}

QModelIndex GameTreeModel::indexOfNode(NodeId id) const {
    if (!m_catalog.validNode(id)) return {};
    const auto& siblings = childrenOf(m_catalog.node(id).parent);
    // The row is found by a linear search of the siblings, so cost grows with their number; a node
    // missing from its parent's list gets no index.
    const auto it = std::find(siblings.begin(), siblings.end(), id);
    if (it == siblings.end()) return {};
    return createIndex(static_cast<int>(it - siblings.begin()), 0, static_cast<quintptr>(id));
}

NodeId GameTreeModel::nodeOf(const QModelIndex& index) const {
    // Indexes from another model, or whose id the catalog no longer accepts as valid, map to
    // kNoNode, so stale indexes read as empty.
    if (!index.isValid() || index.model() != this) return kNoNode;
    const auto id = static_cast<NodeId>(index.internalId());
    return m_catalog.validNode(id) ? id : kNoNode;
}

int GameTreeModel::rowCount(const QModelIndex& parent) const {
    // Without this, a dead index would map to kNoNode and report the root's row count.
    if (parent.isValid() && nodeOf(parent) == kNoNode) return 0;
    return static_cast<int>(childrenOf(nodeOf(parent)).size());
}

int GameTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant GameTreeModel::data(const QModelIndex& index, int role) const {
    const NodeId id = nodeOf(index);
    if (id == kNoNode) return {};
    const TreeNode& n = m_catalog.node(id);
    switch (role) {
        case Qt::DisplayRole:
            return n.text;
        case Qt::ToolTipRole:
            // The tooltip comes from the catalog's hint lookup, not from the node.
            return m_catalog.hintFor(id);
        case NodeIdRole:
            return id;
        case IconIndexRole:
            return n.icon;
        case ExpandedRole:
            return n.expanded;
        case KindRole:
            return static_cast<int>(n.kind);
        default:
            return {};
    }
}

void GameTreeModel::catalogChanged() {
    const size_t count = m_catalog.nodeCount();
    // A different count means rows moved, so only a reset is consistent; e.g. 11 nodes shown and
    // 14 now gives one reset.
    if (count != m_shownNodes) {
        beginResetModel();
        m_shownNodes = count;
        endResetModel();
        return;
    }
    // With an equal count, NodeIds 0 through count-1 each get a dataChanged, so the view keeps its
    // expansion state.
    for (size_t i = 0; i < count; ++i) {
        const QModelIndex idx = indexOfNode(static_cast<NodeId>(i));
        emit dataChanged(idx, idx, {Qt::DisplayRole, Qt::ToolTipRole, IconIndexRole});
    }
}

}  // namespace velmora::hall
