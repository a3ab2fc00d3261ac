#pragma once
// TLovelyMenu: the look of the member context menu. The share hands its menu to apply()
// before every popup; the menu is then drawn with these fonts, colours, spaces and border.
// A background colour that is not valid leaves the picture visible.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QMenu;

namespace velmora::plugin {

class TLovelyMenu : public QObject {
    Q_OBJECT
public:
    explicit TLovelyMenu(QObject* parent = nullptr) : QObject(parent) {}

    int spaceLeft = 8, spaceRight = 8, spaceTop = 3, spaceBottom = 3;
    QString picturePath;  // a file or resource path ("" for none)
    QFont selectFont;
    QFont commonFont;
    QColor selectColor = QColor(0x33, 0x66, 0xCC);
    QColor selectTextColor = Qt::white;
    QColor textColor = Qt::black;
    QColor lineColor = QColor(0xA0, 0xB8, 0xE0);
    QColor backColor = QColor(0xF4, 0xF8, 0xFF);
    bool showBorder = true;

    // The style sheet that draws a menu this way.
    QString styleSheet() const;
    void apply(QMenu* menu) const;
};

}  // namespace velmora::plugin
