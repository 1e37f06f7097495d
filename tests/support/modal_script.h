// Plays a user inside a modal dialog's own message loop: a thread timer
// waits until a visible dialog of this thread with a given control shows,
// runs the script on it once, and ends the dialog if the script left it
// open, so that a failing test does not hang.
#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "tests/support/window_probe.h"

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
    opener();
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
