#pragma once
// TPluginDialog50: the table's message, question and choice dialog over DialogMachine. It never
// waits: open() shows it (after the frame being handled, when there is one) and the answer
// comes through the request's callback. OK answers 1, Cancel 2, the corner button 3; Enter
// answers 1 and Escape 2, also in the choice list.

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <memory>

#include "plugin/framework/controls/LovelyButton.h"
#include "plugin/framework/controls/LovelyPanel.h"
#include "plugin/framework/controls/LovelyTextBtn.h"
#include "plugin/framework/services/dialogmachine.h"
#include "plugin/framework/services/panelinterfaces.h"

namespace velmora::plugin {

class TPluginDialog50 : public TLovelyPanel, public IPluginDialogPanel {
    Q_OBJECT
public:
    // `timer` defaults to a one-second QTimer.
    explicit TPluginDialog50(QWidget* parent = nullptr, std::unique_ptr<ISecondTimer> timer = {});
    ~TPluginDialog50() override;

    // --- Used by the share ---
    bool open(DialogRequest request) override { return m_machine->open(std::move(request)); }
    bool busy() const override { return m_machine->busy(); }
    // Bracket the handling of one inbound frame (see DialogMachine).
    void beginFrame() override { m_machine->beginFrame(); }
    void endFrame() override { m_machine->endFrame(); }
    // The session ends: a shown dialog answers 3.
    void finalize() override { m_machine->finalize(); }
    DialogMachine& machine() { return *m_machine; }

    QLabel* textLabel() const { return m_text; }
    QListWidget* optionList() const { return m_list; }
    TLovelyTextBtn* okButton() const { return m_ok; }
    TLovelyTextBtn* cancelButton() const { return m_cancel; }
    TLovelyButton* closeButton() const { return m_close; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void present();
    void dismiss();
    void layoutChildren();
    void updateCaptions();

    std::unique_ptr<ISecondTimer> m_timer;
    std::unique_ptr<DialogMachine> m_machine;
    QLabel* m_text = nullptr;
    QListWidget* m_list = nullptr;
    TLovelyTextBtn* m_ok = nullptr;
    TLovelyTextBtn* m_cancel = nullptr;
    TLovelyButton* m_close = nullptr;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace velmora::plugin
