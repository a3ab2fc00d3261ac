/*
 * Shows a read-only events text, a details button that opens a stored address, and two buttons
 * that hide the panel. showEvents() splits one string with splitEventsText() into memo, caption,
 * details caption and address, then centres and raises the panel before showing it.
 */
#include "plugin/framework/panels/PluginEvents50.h"

#include <QDesktopServices>
#include <QUrl>

#include "plugin/framework/panels/PluginPictures.h"
#include "plugin/framework/services/panelrules.h"

namespace velmora::plugin {

TPluginEvents50::TPluginEvents50(QWidget* parent) : TLovelyPanel(parent) {
    setPicture(dialogPicture());
    setCenter(32, 40);
    setTitle(26, 10, 30);
    setCaption(QStringLiteral("游戏活动"));
    resize(320, 220);
    m_memo = new QTextEdit(this);
    m_memo->setReadOnly(true);
    m_details = new TLovelyTextBtn(this);
    m_closeText = new TLovelyTextBtn(this);
    for (TLovelyTextBtn* b : {m_details, m_closeText}) b->setImages(textButtonImages());
    m_details->setCaption(QStringLiteral("活动详情"));
    m_closeText->setCaption(QStringLiteral("关闭"));
    m_close = new TLovelyButton(this);
    m_close->setImages(closeButtonImages());
    // The default hands the address to the desktop's handler; the window or a test can replace
    // openAddress.
    openAddress = [](const QString& a) { QDesktopServices::openUrl(QUrl(a)); };
    connect(m_details, &TLovelyButton::clicked, this, [this] {
        // Nothing opens when the split text gave no address or openAddress has been cleared.
        if (!m_address.isEmpty() && openAddress) openAddress(m_address);
    });
    connect(m_closeText, &TLovelyButton::clicked, this, &QWidget::hide);
    connect(m_close, &TLovelyButton::clicked, this, &QWidget::hide);
    hide();
}

void TPluginEvents50::showEvents(const QString& text) {
    const EventsText e = splitEventsText(text);
    m_memo->setPlainText(e.memo);
    setCaption(e.caption);
    m_details->setCaption(e.detailsCaption);
    m_address = e.address;
    centerInParent();
    raise();
    show();
}

void TPluginEvents50::resizeEvent(QResizeEvent* event) {
    TLovelyPanel::resizeEvent(event);
    // The button row sits 10 pixels above the bottom; the memo starts at y 32 and is y − 40 tall,
    // so it ends 8 pixels above the buttons.
    const int y = height() - m_details->height() - 10;
    m_memo->setGeometry(10, 32, width() - 20, y - 40);
    m_details->move(width() / 2 - m_details->width() - 8, y);
    m_closeText->move(width() / 2 + 8, y);
    m_close->move(width() - m_close->width() - 5, 4);
}

}  // namespace velmora::plugin
