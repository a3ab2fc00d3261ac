/*
 * Runs one dialog at a time through Idle, Pending, Shown, Answered and back to Idle. While
 * m_frameDepth is above zero, showing and finishing wait for endFrame. An optional countdown ticks
 * through the ISecondTimer and answers kDialogNone when it reaches zero. onShow, onHide and
 * onLifeChange let the widget follow the state.
 */
#include "plugin/framework/services/dialogmachine.h"

namespace velmora::plugin {

bool DialogMachine::open(DialogRequest request) {
    if (busy()) return false;
    m_request = std::move(request);
    // A Choice dialog with options starts with the first option selected; every other dialog
    // starts with none (-1).
    m_selected = m_request.mode == DialogMode::Choice && !m_request.options.isEmpty() ? 0 : -1;
    m_result = kDialogNone;
    m_state = State::Pending;
    if (m_frameDepth == 0) show();
    return true;
}

void DialogMachine::endFrame() {
    if (m_frameDepth > 0) --m_frameDepth;
    if (m_frameDepth > 0) return;
    if (m_state == State::Pending) show();
    if (m_state == State::Answered) finish();
}

void DialogMachine::show() {
    m_state = State::Shown;
    // A lifeCount of 0 or below starts no timer and leaves m_remaining at 0, so the captions show
    // no count.
    m_remaining = m_request.lifeCount > 0 ? m_request.lifeCount : 0;
    if (onShow) onShow();
    if (onLifeChange) onLifeChange(m_remaining);
    if (m_request.lifeCount > 0) m_timer.start([this] { tick(); });
}

void DialogMachine::tick() {
    if (m_state != State::Shown) {
        m_timer.stop();
        return;
    }
    // With lifeCount 3 the ticks report 2, 1 and 0, and the third tick answers kDialogNone.
    --m_remaining;
    if (onLifeChange) onLifeChange(m_remaining);
    if (m_remaining <= 0) answer(kDialogNone);
}

void DialogMachine::setSelectedIndex(int index) {
    if (index >= -1 && index < m_request.options.size()) m_selected = index;
}

void DialogMachine::answer(int result) {
    // Answers in Idle or Answered are ignored, so a late tick or a second click cannot replace the
    // first result.
    if (m_state != State::Shown && m_state != State::Pending) return;
    m_timer.stop();
    const bool wasShown = m_state == State::Shown;
    m_result = result;
    m_state = State::Answered;
    // A dialog answered while still Pending was never shown, so it is not hidden.
    if (wasShown && onHide) onHide();
    if (m_frameDepth == 0) finish();
}

void DialogMachine::finish() {
    DialogAnswer a;
    a.result = m_result;
    if (m_request.mode == DialogMode::Choice && m_selected >= 0 &&
        m_selected < m_request.options.size()) {
        a.selectedIndex = m_selected;
        a.selectedText = m_request.options[m_selected];
    }
    // The callback is moved out and the machine is reset first, so the callback sees an Idle
    // machine with a cleared request.
    auto callback = std::move(m_request.onAnswer);
    m_request = DialogRequest();
    m_state = State::Idle;
    m_remaining = 0;
    if (callback) callback(a);
}

QString DialogMachine::okCaption() const {
    // The countdown is shown on OK only for Message dialogs; for every other mode it is shown on
    // Cancel.
    if (m_request.mode == DialogMode::Message && m_remaining > 0)
        return QStringLiteral("确定(%1)").arg(m_remaining);
    return QStringLiteral("确定");
}

QString DialogMachine::cancelCaption() const {
    if (m_request.mode != DialogMode::Message && m_remaining > 0)
        return QStringLiteral("取消(%1)").arg(m_remaining);
    return QStringLiteral("取消");
}

}  // namespace velmora::plugin
