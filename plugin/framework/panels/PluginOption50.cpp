/*
 * Builds one check box for each entry of optionItems(), keyed in m_boxes by the item's key, and
 * converts between those boxes and PluginOptions. showOptions() records the focused widget, fires
 * configOption() and shows the panel; accept() and reject() fire their own signal before close()
 * hides it and restores the focus. loadFrom() and saveTo() go through readPluginOptions() and
 * writePluginOptions().
 */
#include "plugin/framework/panels/PluginOption50.h"

#include <QApplication>
#include <QLabel>

#include "plugin/framework/panels/PluginPictures.h"

namespace velmora::plugin {

TPluginOption50::TPluginOption50(QWidget* parent) : TLovelyPanel(parent) {
    setPicture(dialogPicture());
    setCenter(32, 40);
    setTitle(26, 10, 30);
    setCaption(QStringLiteral("游戏设置"));
    resize(300, 250);
    int y = 34;
    int i = 0;
    // Boxes fill two columns at x 20 and 160, and y advances after each odd index: items 0 and 1
    // share y 34, items 2 and 3 sit at y 58.
    for (const OptionItem& item : optionItems()) {
        auto* b = new QCheckBox(item.caption, this);
        b->setObjectName(item.box);
        b->setChecked(item.initialChecked);
        b->move(i % 2 == 0 ? 20 : 160, y);
        if (i % 2 == 1) y += 24;
        ++i;
        m_boxes.insert(item.key, b);
    }
    y += 30;
    auto* help = new QLabel(QStringLiteral("老板键隐藏功能：  Alt  +  w"), this);
    help->move(20, y);
    m_ok = new TLovelyTextBtn(this);
    m_cancel = new TLovelyTextBtn(this);
    for (TLovelyTextBtn* b : {m_ok, m_cancel}) b->setImages(textButtonImages());
    m_ok->setCaption(QStringLiteral("确定"));
    m_cancel->setCaption(QStringLiteral("取消"));
    m_close = new TLovelyButton(this);
    m_close->setImages(closeButtonImages());
    connect(m_ok, &TLovelyButton::clicked, this, &TPluginOption50::accept);
    connect(m_cancel, &TLovelyButton::clicked, this, &TPluginOption50::reject);
    connect(m_close, &TLovelyButton::clicked, this, &TPluginOption50::reject);
    hide();
}

void TPluginOption50::resizeEvent(QResizeEvent* event) {
    TLovelyPanel::resizeEvent(event);
    const int y = height() - m_ok->height() - 10;
    m_ok->move(width() / 2 - m_ok->width() - 8, y);
    m_cancel->move(width() / 2 + 8, y);
    m_close->move(width() - m_close->width() - 5, 4);
}

void TPluginOption50::showOptions() {
    m_previousFocus = QApplication::focusWidget();
    // Fired before show(), so a directly connected handler fills the boxes while the panel is
    // still hidden.
    emit configOption();
    centerInParent();
    raise();
    show();
}

void TPluginOption50::close() {
    hide();
    if (m_previousFocus) m_previousFocus->setFocus();
    m_previousFocus = nullptr;
}

void TPluginOption50::accept() {
    emit acceptOption();
    close();
}

void TPluginOption50::reject() {
    emit noChange();
    close();
}

// Starts from a copy of base so keys without a box keep base's values; each box then overrides its
// own key.
PluginOptions TPluginOption50::options(const PluginOptions& base) const {
    PluginOptions o = base;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        o.setValue(it.key(), it.value()->isChecked());
    return o;
}

void TPluginOption50::setOptions(const PluginOptions& o) {
    // Each box takes the value of its key; keys in `o` that have no box are ignored.
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        it.value()->setChecked(o.value(it.key()));
}

void TPluginOption50::loadFrom(const platform::IniFile& ini) {
    // The boxes' current state seeds the defaults, with haveSound forced true first.
    PluginOptions current = options();
    current.haveSound = true;
    setOptions(readPluginOptions(ini, current));
}

bool TPluginOption50::saveTo(platform::IniFile& ini) const {
    return writePluginOptions(ini, options());
}

}  // namespace velmora::plugin
