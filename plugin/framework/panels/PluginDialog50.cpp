/*
 * Wraps DialogMachine in a panel. The machine decides when a request is shown, hidden or answered,
 * and calls back through onShow, onHide and onLifeChange, which the panel turns into present(),
 * dismiss() and updateCaptions(). present() fills the text, option list and buttons from the
 * machine's current request, lays them out and takes the focus; dismiss() hides the panel and
 * gives the focus back. Clicks, Enter and Escape, on the panel or in the option list through the
 * event filter, all end in answer() with the OK, Cancel or Closed code. m_timer is declared before
 * m_machine, so the machine is destroyed before the timer it was built on.
 */
#include "plugin/framework/panels/PluginDialog50.h"

#include <QApplication>
#include <QKeyEvent>

#include "plugin/framework/panels/PluginPictures.h"
#include "plugin/framework/services/qtsecondtimer.h"

namespace velmora::plugin {

TPluginDialog50::TPluginDialog50(QWidget* parent, std::unique_ptr<ISecondTimer> timer)
    : TLovelyPanel(parent), m_timer(timer ? std::move(timer) : std::make_unique<QtSecondTimer>()) {
    m_machine = std::make_unique<DialogMachine>(*m_timer);
    setPicture(dialogPicture());
    setCenter(32, 40);
    setTitle(26, 10, 30);
    setTitleColor(Qt::white);
    setTitleShadowColor(QColor(0x20, 0x40, 0x80));
    setFocusPolicy(Qt::StrongFocus);
    resize(320, 180);

    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_list = new QListWidget(this);
    m_list->installEventFilter(this);
    m_ok = new TLovelyTextBtn(this);
    m_cancel = new TLovelyTextBtn(this);
    for (TLovelyTextBtn* b : {m_ok, m_cancel}) b->setImages(textButtonImages());
    m_close = new TLovelyButton(this);
    m_close->setImages(closeButtonImages());
    // A click only reports its code to the machine; the panel hides only in dismiss(), which runs
    // when the machine calls onHide.
    connect(m_ok, &TLovelyButton::clicked, this, [this] { m_machine->answer(kDialogOk); });
    connect(m_cancel, &TLovelyButton::clicked, this, [this] { m_machine->answer(kDialogCancel); });
    connect(m_close, &TLovelyButton::clicked, this, [this] { m_machine->answer(kDialogClosed); });
    // Keeps the machine's selected index in step with the list as the user moves through it.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_machine->setSelectedIndex(row); });

    m_machine->onShow = [this] { present(); };
    m_machine->onHide = [this] { dismiss(); };
    m_machine->onLifeChange = [this](int) { updateCaptions(); };
    hide();
}

// Callbacks are cleared and the timer stopped before the members go, so a late tick or answer
// cannot call back into a panel that is being destroyed.
TPluginDialog50::~TPluginDialog50() {
    m_machine->onShow = nullptr;
    m_machine->onHide = nullptr;
    m_machine->onLifeChange = nullptr;
    m_timer->stop();
}

void TPluginDialog50::present() {
    const DialogRequest& r = m_machine->request();
    setCaption(r.title);
    m_text->setText(r.text);
    // Signals are blocked while refilling, so clear() and the restored row don't report to
    // setSelectedIndex() and overwrite the machine's index (clear() would report -1).
    m_list->blockSignals(true);
    m_list->clear();
    m_list->addItems(r.options);
    // Only a non-negative index is restored, so a request with no preselection leaves the list
    // without a current row.
    if (m_machine->selectedIndex() >= 0) m_list->setCurrentRow(m_machine->selectedIndex());
    m_list->blockSignals(false);
    const bool choice = r.mode == DialogMode::Choice;
    m_list->setVisible(choice);
    // In choice mode the text shows only when the request has some; the other modes always show
    // it.
    m_text->setVisible(!choice || !r.text.isEmpty());
    // Cancel is hidden only in Message mode, and then layoutChildren() centres OK alone.
    m_cancel->setVisible(r.mode != DialogMode::Message);
    updateCaptions();
    layoutChildren();
    // Taken before show() and setFocus() move the focus, so dismiss() can return it; the QPointer
    // becomes null if that widget is deleted meanwhile.
    m_previousFocus = QApplication::focusWidget();
    centerInParent();
    raise();
    show();
    if (choice)
        m_list->setFocus();
    else
        setFocus();
}

void TPluginDialog50::dismiss() {
    hide();
    m_text->clear();
    if (m_previousFocus) m_previousFocus->setFocus();
    m_previousFocus = nullptr;
}

void TPluginDialog50::updateCaptions() {
    m_ok->setCaption(m_machine->okCaption());
    m_cancel->setCaption(m_machine->cancelCaption());
}

void TPluginDialog50::resizeEvent(QResizeEvent* event) {
    TLovelyPanel::resizeEvent(event);
    layoutChildren();
}

// Visibility is read with isVisibleTo(this), so the layout comes out right while the panel itself
// is still hidden, as in present() before show(). Example: with h = 180 and a 24-pixel OK button,
// buttonsY is 146; a choice list under text starts at y 54 and is 146 − 36 − 24 = 86 tall.
void TPluginDialog50::layoutChildren() {
    const int w = width(), h = height();
    m_close->move(w - m_close->width() - 5, 4);
    const bool choice = m_list->isVisibleTo(this);
    const int buttonsY = h - m_ok->height() - 10;
    if (choice) {
        const int textH = m_text->isVisibleTo(this) ? 24 : 0;
        m_text->setGeometry(12, 30, w - 24, textH);
        m_list->setGeometry(12, 30 + textH, w - 24, buttonsY - 36 - textH);
    } else {
        m_text->setGeometry(12, 30, w - 24, buttonsY - 36);
    }
    if (m_cancel->isVisibleTo(this)) {
        // The two buttons sit 16 pixels apart, one on each side of the centre line.
        m_ok->move(w / 2 - m_ok->width() - 8, buttonsY);
        m_cancel->move(w / 2 + 8, buttonsY);
    } else {
        m_ok->move((w - m_ok->width()) / 2, buttonsY);
    }
}

void TPluginDialog50::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_machine->answer(kDialogOk);
    } else if (event->key() == Qt::Key_Escape) {
        m_machine->answer(kDialogCancel);
    } else {
        TLovelyPanel::keyPressEvent(event);
    }
}

bool TPluginDialog50::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Escape are caught before the list gets them and return true, so they answer the
    // dialog instead of being used by the list.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_machine->answer(kDialogOk);
            return true;
        }
        if (key == Qt::Key_Escape) {
            m_machine->answer(kDialogCancel);
            return true;
        }
    }
    return TLovelyPanel::eventFilter(watched, event);
}

}  // namespace velmora::plugin
