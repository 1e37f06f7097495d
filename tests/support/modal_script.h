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
