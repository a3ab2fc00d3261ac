#pragma once
// The member list's model: MemberRows as a table of seven columns (tags 0 to 6) with the
// window's captions, the own row in its colours.

#include <QAbstractTableModel>
#include <QColor>
#include <array>

#include "plugin/framework/services/memberrows.h"

namespace velmora::plugin {

class MemberTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MemberTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    MemberRows& rows() { return m_rows; }
    const MemberRows& rows() const { return m_rows; }
    // Call after changing rows() in any way.
    void refresh();

    void setCaption(int column, const QString& caption);
    void setOwnColours(const QColor& back, const QColor& font);
    void setItemColours(const QColor& back, const QColor& font);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    MemberRows m_rows;
    std::array<QString, kUserColumns> m_captions{};
    QColor m_ownBack = QColor(0x00, 0x00, 0xFF);  // 0xFF0000 as a colour value
    QColor m_ownFont = QColor(0xFF, 0x00, 0x00);  // 255
    QColor m_itemBack;
    QColor m_itemFont = Qt::black;
};

}  // namespace velmora::plugin
