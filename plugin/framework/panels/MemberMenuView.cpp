/*
 * Builds the member context menu once from initialMemberMenu and keeps one QAction per item index,
 * so update only changes text and visibility. Plain items report their index through itemClicked.
 * The action item is a submenu that setActions rebuilds, and each of its entries emits its own
 * chat text. The top menu gets the widget as its parent, but the destructor deletes it explicitly.
 */
#include "plugin/framework/panels/MemberMenuView.h"

namespace velmora::plugin {

MemberMenuView::MemberMenuView(QWidget* parent) : QObject(parent) {
    m_menu = new QMenu(parent);
    m_actionMenu = new QMenu(m_menu);
    const MemberMenu initial = initialMemberMenu();
    for (int i = 0; i < kMemberMenuItems; ++i) {
        const MemberMenuItem& it = initial[std::size_t(i)];
        QAction* a = nullptr;
        if (it.separator) {
            a = m_menu->addSeparator();
        } else if (i == MenuItem::kAction) {
            m_actionMenu->setTitle(it.caption);
            a = m_menu->addMenu(m_actionMenu);
        } else {
            a = m_menu->addAction(it.caption);
            connect(a, &QAction::triggered, this, [this, i] { emit itemClicked(i); });
        }
        m_items[std::size_t(i)] = a;
    }
}

MemberMenuView::~MemberMenuView() {
    delete m_menu;
}

void MemberMenuView::setActions(const QList<QPair<QString, QString>>& actions) {
    m_actionMenu->clear();
    for (const auto& [caption, text] : actions) {
        QAction* a = m_actionMenu->addAction(caption);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, text = text] { emit actionChosen(text); });
    }
}

void MemberMenuView::update(const MemberMenu& items) {
    for (int i = 0; i < kMemberMenuItems; ++i) {
        const MemberMenuItem& it = items[std::size_t(i)];
        QAction* a = m_items[std::size_t(i)];
        // Separators keep their own text; only their visibility follows the item.
        if (!it.separator) a->setText(it.caption);
        a->setVisible(it.visible);
    }
}

void MemberMenuView::popup(const QPoint& globalPos) {
    m_look.apply(m_menu);
    m_menu->popup(globalPos);
}

}  // namespace velmora::plugin
