#pragma once
// The member context menu as a QMenu: nineteen items whose captions and visibility come from
// buildMemberMenu() before every popup, and the action submenu (item 1) whose entries carry
// the chat text they send. Drawn with a TLovelyMenu look.

#include <QMenu>
#include <QPair>
#include <QStringList>
#include <array>

#include "plugin/framework/controls/LovelyMenu.h"
#include "plugin/framework/services/membermenu.h"

namespace velmora::plugin {

class MemberMenuView : public QObject {
    Q_OBJECT
public:
    explicit MemberMenuView(QWidget* parent = nullptr);
    ~MemberMenuView() override;

    // The actions of GameIni section "Action": (caption, chat text sent when chosen).
    void setActions(const QList<QPair<QString, QString>>& actions);
    void update(const MemberMenu& items);
    // Shows the menu at a global point without waiting; the choice arrives by signal.
    void popup(const QPoint& globalPos);

    TLovelyMenu& look() { return m_look; }
    QMenu* menu() const { return m_menu; }
    QAction* item(int index) const { return m_items.at(std::size_t(index)); }

signals:
    void itemClicked(int index);
    void actionChosen(const QString& chatText);

private:
    QMenu* m_menu = nullptr;
    QMenu* m_actionMenu = nullptr;
    std::array<QAction*, kMemberMenuItems> m_items{};
    TLovelyMenu m_look;
};

}  // namespace velmora::plugin
