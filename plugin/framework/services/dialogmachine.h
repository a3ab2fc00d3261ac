#pragma once
// The table dialog without widgets: message, question and choice with a countdown. It never
// waits: open() shows the dialog (or, while a frame is being handled, shows it as soon as the
// handler returns) and the answer arrives later through the request's callback, from a button,
// a key, the countdown or the session's end. The view shows what the machine says and feeds
// clicks and keys back.

#include <QString>
#include <QStringList>
#include <functional>

#include "plugin/framework/services/clock.h"

namespace velmora::plugin {

enum class DialogMode { Message = 0, Question = 1, Choice = 2 };

// ModalResult values.
inline constexpr int kDialogNone = 0;  // no answer, or the time ran out
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
inline constexpr int kDialogClosed = 3;

constexpr bool dialogAccepted(int result) {
    return result == 1 || result == 6;
}

struct DialogAnswer {
    int result = kDialogNone;
    int selectedIndex = -1;  // choice mode: the chosen option
    QString selectedText;    // choice mode: its text (empty when none)
};

struct DialogRequest {
    QString title;
    QString text;
    DialogMode mode = DialogMode::Message;
    QStringList options;  // choice mode
    int lifeCount = 0;    // seconds; 0 waits for an answer
    std::function<void(const DialogAnswer&)> onAnswer;
};

class DialogMachine {
public:
    explicit DialogMachine(ISecondTimer& timer) : m_timer(timer) {}

    // Frame handling brackets (nestable). While inside, a dialog opened is held back and an
    // answer given is held back until the outermost endFrame().
    void beginFrame() { ++m_frameDepth; }
    void endFrame();

    // True while a dialog is pending or shown; open() then refuses (answers nothing).
    bool busy() const { return m_state != State::Idle; }
    bool visible() const { return m_state == State::Shown; }
    bool open(DialogRequest request);

    // From the view: buttons (OK 1, Cancel 2, corner 3), Enter (1) and Escape (2).
    void answer(int result);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    // The session ends: the dialog closes with result 3.
    void finalize() { answer(kDialogClosed); }

    const DialogRequest& request() const { return m_request; }
    int remaining() const { return m_remaining; }
    // Button captions with the countdown: OK shows it in message mode, Cancel otherwise.
    QString okCaption() const;
    QString cancelCaption() const;

    // For the view.
    std::function<void()> onShow;
    std::function<void()> onHide;
    std::function<void(int remaining)> onLifeChange;

private:
    enum class State { Idle, Pending, Shown, Answered };
    void show();
    void tick();
    void finish();

    ISecondTimer& m_timer;
    State m_state = State::Idle;
    int m_frameDepth = 0;
    DialogRequest m_request;
    int m_remaining = 0;
    int m_selected = -1;
    int m_result = kDialogNone;
};

}  // namespace velmora::plugin
