/*
 * Builds one Qt style sheet from the menu's public fields, with rules for the menu box, its items,
 * the selected item and the separators; apply() sets that sheet on a menu.
 */
#include "plugin/framework/controls/LovelyMenu.h"

#include <QMenu>

namespace velmora::plugin {

namespace {
// Only a non-empty family, a positive point size and bold are written; a font sized in pixels has
// pointSize() -1 and so gets no size rule.
QString fontCss(const QFont& f) {
    QString css;
    if (!f.family().isEmpty()) css += QStringLiteral("font-family: \"%1\";").arg(f.family());
    if (f.pointSize() > 0) css += QStringLiteral("font-size: %1pt;").arg(f.pointSize());
    if (f.bold()) css += QStringLiteral("font-weight: bold;");
    return css;
}
}  // namespace

QString TLovelyMenu::styleSheet() const {
    QString menu = QStringLiteral("QMenu {");
    if (backColor.isValid()) menu += QStringLiteral("background-color: %1;").arg(backColor.name());
    if (!picturePath.isEmpty())
        menu += QStringLiteral("background-image: url(\"%1\");").arg(picturePath);
    // With showBorder off the menu has no border, but lineColor still colours the separators.
    menu += showBorder ? QStringLiteral("border: 1px solid %1;").arg(lineColor.name())
                       : QStringLiteral("border: none;");
    menu += fontCss(commonFont) + QStringLiteral("}");
    // The padding is filled in top, right, bottom, left, the order that the CSS padding shorthand
    // expects.
    const QString item = QStringLiteral(
                             "QMenu::item { padding: %1px %2px %3px %4px; color: %5;"
                             " background: transparent; }")
                             .arg(spaceTop)
                             .arg(spaceRight)
                             .arg(spaceBottom)
                             .arg(spaceLeft)
                             .arg(textColor.name());
    const QString selected =
        QStringLiteral("QMenu::item:selected { background-color: %1; color: %2; %3 }")
            .arg(selectColor.name(), selectTextColor.name(), fontCss(selectFont));
    const QString separator =
        QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 2px %2px; }")
            .arg(lineColor.name())
            .arg(spaceLeft);
    return menu + item + selected + separator;
}

void TLovelyMenu::apply(QMenu* menu) const {
    if (menu) menu->setStyleSheet(styleSheet());
}

}  // namespace velmora::plugin
