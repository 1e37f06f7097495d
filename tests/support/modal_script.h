// Drives a modal dialog from inside its own message loop: a thread timer
// waits for the dialog, then runs one step per tick. Every time a dialog
// of that kind opens, the steps run again from the first. A dialog still
// open long after its last step is ended, so that a test fails instead of
// hanging. Message boxes the steps cause are answered by MessageBoxCapture.
#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "tests/support/msgbox_capture.h"
#include "tests/support/window_probe.h"

class ModalScript {
public:
    typedef std::function<void(HWND dialog)> Step;

    // The dialog is recognised by a control it holds.
    ModalScript(int markControl, std::vector<Step> steps) : mark_(markControl), steps_(std::move(steps))
    {
        Current = this;
        MessageBoxCapture::leaveDialogsToTest(true);
        timer_ = SetTimer(nullptr, 0, kTickMs, Tick);
    }
    ~ModalScript()
    {
        KillTimer(nullptr, timer_);
        MessageBoxCapture::leaveDialogsToTest(false);
        Current = nullptr;
    }
    int opened() const { return opened_; }       // dialogs the steps ran on
    bool forced() const { return forced_; }     // one had to be ended

private:
    enum { kTickMs = 40, kGraceTicks = 100 };

    HWND Find() const
    {
        for (HWND window : ThreadDialogs())
            if (GetDlgItem(window, mark_) != nullptr)
                return window;
        return nullptr;
    }

    void Advance()
    {
        HWND dialog = Find();
        if (dialog != dialog_) {   // a new dialog, or none any more
            dialog_ = dialog;
            next_ = 0;
            if (dialog != nullptr)
                opened_++;
        }
        if (dialog_ == nullptr)
            return;
        if (next_ < steps_.size()) {
            steps_[next_++](dialog_);
            idle_ = 0;
        } else if (++idle_ > kGraceTicks) {
            forced_ = true;
            EndDialog(dialog_, -1);
        }
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // A step's own message loops (a message box) must not start the next.
        static bool busy = false;
        if (busy || Current == nullptr)
            return;
        busy = true;
        Current->Advance();
        busy = false;
    }

    static inline ModalScript *Current = nullptr;
    int mark_;
    std::vector<Step> steps_;
    UINT_PTR timer_ = 0;
    HWND dialog_ = nullptr;
    size_t next_ = 0;
    int idle_ = 0;
    int opened_ = 0;
    bool forced_ = false;
};

// The same for one script run once on the dialog: a thread timer waits
// until a visible dialog of this thread with a given control shows, runs
// the script on it, and ends the dialog if the script left it open.
namespace modal_script {

struct State {
    int control = 0;
    std::function<void(HWND)> script;
    HWND dialog = nullptr;
    bool busy = false, done = false;
    int ticks = 0;
};
inline State &Current()
{
    static State state;
    return state;
}

inline HWND FindDialogWith(int control)
{
    for (HWND window : ThreadDialogs())
        if (GetDlgItem(window, control) != nullptr)
            return window;
    return nullptr;
}

// A message box the script raises runs its own loop, which fires the timer
// again: the busy flag keeps the script from starting twice.
inline void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD)
{
    State &s = Current();
    if (s.busy || s.done)
        return;
    if (++s.ticks > 400) {   // about 20 s: the dialog never showed
        s.done = true;
        return;
    }
    s.dialog = FindDialogWith(s.control);
    if (s.dialog == nullptr)
        return;
    s.busy = true;
    s.script(s.dialog);
    s.busy = false;
    s.done = true;
    if (IsWindow(s.dialog) && IsWindowVisible(s.dialog))
        EndDialog(s.dialog, -1);
}

} // namespace modal_script

// Calls opener, which runs a modal dialog holding control, and runs script
// on that dialog inside its loop. Returns the dialog the script saw, null
// when none showed.
inline HWND RunModalScript(int control, const std::function<void()> &opener,
                           const std::function<void(HWND)> &script)
{
    modal_script::State &s = modal_script::Current();
    s = modal_script::State();
    s.control = control;
    s.script = script;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, modal_script::Step);
    MessageBoxCapture::leaveDialogsToTest(true);
    opener();
    MessageBoxCapture::leaveDialogsToTest(false);
    KillTimer(nullptr, timer);
    PumpMessages();
    return s.dialog;
}

// Runs what was posted to a modal dialog as its own loop would, so that
// keys reach the dialog manager (Enter presses the default button).
inline void PumpModal(HWND dialog)
{
    MSG msg;
    for (int round = 0; round < 3; round++) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        Sleep(10);
    }
}
