#include "acquire/dialog_script.h"
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "acquire/msgbox_hook.h"
#include "acquire/report.h"

namespace {

enum { STEP_SIZE = 256 };

struct Step {
    char verb[16];
    int control;
    char rest[STEP_SIZE];
};

// "verb:control[:rest]" of one step.
bool ParseStep(const char *text, size_t length, Step *step)
{
    char copy[STEP_SIZE];
    if (length == 0 || length >= sizeof copy)
        return false;
    memcpy(copy, text, length);
    copy[length] = 0;
    char *colon = strchr(copy, ':');
    if (colon == nullptr || colon - copy >= int(sizeof step->verb))
        return false;
    *colon = 0;
    strcpy(step->verb, copy);
    char *end = nullptr;
    step->control = int(strtol(colon + 1, &end, 10));
    if (end == colon + 1)
        return false;
    step->rest[0] = 0;
    if (*end == ':')
        strcpy(step->rest, end + 1);
    else if (*end != 0)
        return false;
    if (strcmp(step->verb, "click") == 0)
        return step->rest[0] == 0;
    if (strcmp(step->verb, "select") == 0)
        return step->rest[0] >= '0' && step->rest[0] <= '9';
    if (strcmp(step->verb, "type") == 0)
        return true;
    int p[4];
    return strcmp(step->verb, "drag") == 0 && sscanf(step->rest, "%d,%d,%d,%d", &p[0], &p[1], &p[2], &p[3]) == 4;
}

// Calls visit for each step; stops at the first that does not parse or
// that visit refuses. bad: where that step starts.
template <typename Visit>
bool EachStep(const char *script, Visit visit, const char **bad = nullptr)
{
    const char *at = script;
    while (*at != 0) {
        size_t length = strcspn(at, ";");
        Step step;
        if (!ParseStep(at, length, &step) || !visit(step, at, length)) {
            if (bad != nullptr)
                *bad = at;
            return false;
        }
        at += length + (at[length] == ';' ? 1 : 0);
    }
    return true;
}

// A dialog a person can work in: shown, enabled (a modal dialog disables
// its owner) and holding a field, list or scroll bar, which no message box has.
BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (IsWindowVisible(window) && IsWindowEnabled(window) && strcmp(name, "#32770") == 0 &&
        DialogHasFields(window)) {
        *reinterpret_cast<HWND *>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND UsableDialog()
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Mouse messages to the dialog, in its client coordinates.
void Drag(HWND dialog, HWND control, const char *points)
{
    int p[4];
    sscanf(points, "%d,%d,%d,%d", &p[0], &p[1], &p[2], &p[3]);
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x0 = r.left + w * p[0] / 100, y0 = r.top + h * p[1] / 100;
    int x1 = r.left + w * p[2] / 100, y1 = r.top + h * p[3] / 100;
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
    SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((x0 + x1) / 2, (y0 + y1) / 2));
    SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y1));
    SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
}

void Perform(HWND dialog, HWND control, const Step &step)
{
    if (strcmp(step.verb, "click") == 0) {
        SendMessageA(control, BM_CLICK, 0, 0);
    } else if (strcmp(step.verb, "select") == 0) {
        SendMessageA(control, CB_SETCURSEL, WPARAM(atoi(step.rest)), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    } else if (strcmp(step.verb, "type") == 0) {
        SetWindowTextA(control, step.rest);
    } else {
        Drag(dialog, control, step.rest);
    }
}

// The steps run from a thread timer, one a tick, each in the dialog a
// person could work in at that moment. A click that opens a modal dialog
// returns only when that dialog ends; meanwhile the dialog's own loop runs
// the timer, and the next steps go to it. While a step is still at work in
// a dialog (or a message box it raised is up), nothing more is done there.
struct Runner {
    const char *next;
    HWND busy[8];
    int depth;
    bool done, failed;
} Play;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (Play.done)
        return;
    HWND dialog = UsableDialog();
    if (dialog == nullptr || (Play.depth > 0 && Play.busy[Play.depth - 1] == dialog))
        return;
    if (*Play.next == 0 || Play.depth == int(sizeof Play.busy / sizeof Play.busy[0])) {
        Play.done = Play.depth == 0;
        return;
    }
    const char *at = Play.next;
    size_t length = strcspn(at, ";");
    Step step = {};
    HWND control = ParseStep(at, length, &step) ? GetDlgItem(dialog, step.control) : nullptr;
    if (control == nullptr) {
        Report("error: --dialog: no such control for \"%.*s\"", int(length), at);
        Play.done = Play.failed = true;
        return;
    }
    Play.next = at + length + (at[length] == ';' ? 1 : 0);
    Report("dialog: %.*s", int(length), at);
    Play.busy[Play.depth++] = dialog;
    Perform(dialog, control, step);
    Pump();
    Play.depth--;
}

} // namespace

int RunDialogScript(const char *script)
{
    Pump();
    if (UsableDialog() == nullptr) {
        Report("error: --dialog: the source shows no dialog");
        return 1;
    }
    // Every step must parse before any is played.
    const char *bad = script;
    if (!EachStep(script, [](const Step &, const char *, size_t) { return true; }, &bad)) {
        Report("error: --dialog: bad step \"%.*s\"", int(strcspn(bad, ";")), bad);
        return 1;
    }
    Play = Runner();
    Play.next = script;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, Tick);
    MSG msg;
    while (!Play.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, timer);
    Pump();
    return Play.failed ? 1 : 0;
}
