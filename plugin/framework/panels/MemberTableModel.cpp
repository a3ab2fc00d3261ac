/*
 * Presents MemberRows as a flat table for a view. Cell text comes from MemberRows. The row whose
 * UserId equals the own id gets the own colours, and UserRole carries the user id as qint64.
 * Colour setters and refresh reset the whole model, so attached views re-read every cell.
 */
#include "plugin/framework/panels/MemberTableModel.h"

namespace velmora::plugin {

void MemberTableModel::refresh() {
    // A full reset is used because rows() may have changed in any way. No finer insert, remove or
    // change signals are tracked.
    beginResetModel();
    endResetModel();
}

void MemberTableModel::setCaption(int column, const QString& caption) {
    // Out-of-range columns are ignored and no header change is signalled.
    if (column < 0 || column >= kUserColumns) return;
    m_captions[std::size_t(column)] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MemberTableModel::setOwnColours(const QColor& back, const QColor& font) {
    m_ownBack = back;
    m_ownFont = font;
    refresh();
}

void MemberTableModel::setItemColours(const QColor& back, const QColor& font) {
    m_itemBack = back;
    m_itemFont = font;
    refresh();
}

int MemberTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.count();
}

int MemberTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kUserColumns;
}

QVariant MemberTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.count()) return {};
    const bool own = m_rows.row(index.row()).UserId == m_rows.ownId();
    switch (role) {
        case Qt::DisplayRole:
            return m_rows.cellText(index.row(), index.column());
        case Qt::BackgroundRole:
            if (own) return m_ownBack;
            // Without an item background an empty QVariant is returned, so the view falls back to
            // its own.
            return m_itemBack.isValid() ? QVariant(m_itemBack) : QVariant();
        case Qt::ForegroundRole:
            return own ? m_ownFont : m_itemFont;
        case Qt::UserRole:
            return QVariant::fromValue<qint64>(m_rows.row(index.row()).UserId);
        default:
            return {};
    }
}

QVariant MemberTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kUserColumns)
        return {};
    return m_captions[std::size_t(section)];
}

}  // namespace velmora::plugin
