#pragma once
// TPluginOption50: the game options panel with its nine check boxes (see pluginoptions.h).
// showOptions() fires configOption() (the window fills the boxes, e.g. with loadFrom()) and
// shows the panel; OK fires acceptOption() (the window applies and saves, e.g. with saveTo()),
// Cancel and the corner button fire noChange(); each hides the panel and gives the focus back.

#include <QCheckBox>
#include <QHash>
#include <QPointer>

#include "plugin/framework/controls/LovelyButton.h"
#include "plugin/framework/controls/LovelyPanel.h"
#include "plugin/framework/controls/LovelyTextBtn.h"
#include "plugin/framework/services/panelinterfaces.h"
#include "plugin/framework/services/pluginoptions.h"

namespace velmora::plugin {

class TPluginOption50 : public TLovelyPanel, public IPluginOptionPanel {
    Q_OBJECT
public:
    explicit TPluginOption50(QWidget* parent = nullptr);

    void showOptions() override;
    void accept();
    void reject();

    // The boxes as options (keys the panel does not show keep `base`'s values).
    PluginOptions options(const PluginOptions& base = PluginOptions()) const;
    void setOptions(const PluginOptions& options);
    // Fills the boxes from the user ini: "HaveSound" defaults to true, the others to the box's
    // current state.
    void loadFrom(const platform::IniFile& ini);
    bool saveTo(platform::IniFile& ini) const;

    QCheckBox* box(const QString& key) const { return m_boxes.value(key); }
    TLovelyTextBtn* okButton() const { return m_ok; }
    TLovelyTextBtn* cancelButton() const { return m_cancel; }

signals:
    void configOption();
    void acceptOption();
    void noChange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();

    QHash<QString, QCheckBox*> m_boxes;
    TLovelyTextBtn* m_ok = nullptr;
    TLovelyTextBtn* m_cancel = nullptr;
    TLovelyButton* m_close = nullptr;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace velmora::plugin
