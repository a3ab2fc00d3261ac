#pragma once
// TPluginEvents50: the events panel. showEvents() takes "memo@$caption@$details@$address";
// the details button opens the address, the close buttons hide the panel.

#include <QTextEdit>
#include <functional>

#include "plugin/framework/controls/LovelyButton.h"
#include "plugin/framework/controls/LovelyPanel.h"
#include "plugin/framework/controls/LovelyTextBtn.h"
#include "plugin/framework/services/panelinterfaces.h"

namespace velmora::plugin {

class TPluginEvents50 : public TLovelyPanel, public IPluginEventsPanel {
    Q_OBJECT
public:
    explicit TPluginEvents50(QWidget* parent = nullptr);

    void showEvents(const QString& text) override;
    const QString& eventsAddress() const { return m_address; }

    QTextEdit* memo() const { return m_memo; }
    TLovelyTextBtn* detailsButton() const { return m_details; }
    TLovelyTextBtn* closeTextButton() const { return m_closeText; }

    // Opens the events address; the default uses the desktop's handler.
    std::function<void(const QString&)> openAddress;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextEdit* m_memo = nullptr;
    TLovelyTextBtn* m_details = nullptr;
    TLovelyTextBtn* m_closeText = nullptr;
    TLovelyButton* m_close = nullptr;
    QString m_address;
};

}  // namespace velmora::plugin
