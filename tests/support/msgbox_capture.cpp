/*
 * Answers the test thread's dialogs from a WH_CBT hook. On each activation of a dialog that has an
 * OK button, boxes passing HoldsOnlyTextsAndButtons have their caption and longest static text
 * stored in Captured and get an OK posted. Other such dialogs get a Cancel posted unless
 * DialogsLeftToTest is set. Hook, list and flag live at file level and are shared by every
 * MessageBoxCapture.
 */
#include "tests/support/msgbox_capture.h"
#include "tools/acquire/box_shape.h"
#include <windows.h>

namespace {

HHOOK Hook;
std::vector<CapturedBox> Captured;
bool DialogsLeftToTest;

std::string WindowTextUtf8(HWND window)
{
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return AnsiToUtf8(text);
}

// The box's message is the longest static text among its children.
BOOL CALLBACK CollectStatic(HWND child, LPARAM param)
{
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    std::string *best = reinterpret_cast<std::string *>(param);
    // Only children of the Static class count, and ties keep the first one found because a later
    // text must be strictly longer.
    if (lstrcmpiA(cls, "Static") == 0) {
        std::string text = WindowTextUtf8(child);
        if (text.size() > best->size())
            *best = text;
    }
    return TRUE;
}

bool IsDialogWindow(HWND window)
{
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    return lstrcmpA(cls, "#32770") == 0;
}

void CaptureAndAnswer(HWND box)
{
    CapturedBox captured;
    captured.caption = WindowTextUtf8(box);
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&captured.text));
    Captured.push_back(captured);
    // Posted, not sent: the command waits in the queue until the box's own modal loop takes it, so
    // the activation the hook is reporting completes first.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && IsDialogWindow(window) && GetDlgItem(window, IDOK) != nullptr) {
        if (HoldsOnlyTextsAndButtons(window))
            CaptureAndAnswer(window);
        else if (!DialogsLeftToTest)   // a dialog the test does not drive changes nothing
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    }
    // Every activation is passed on down the hook chain, whatever was done with the window.
    return CallNextHookEx(Hook, code, wParam, lParam);
}

} // namespace

std::string AnsiToUtf8(const char *text)
{
    int wide = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring w(wide, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &w[0], wide);
    int narrow = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(narrow, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &out[0], narrow, nullptr, nullptr);
    // Both lengths come from the -1 form and so include the terminating null, which is trimmed
    // here; a failed conversion returning 0 gives an empty string.
    out.resize(narrow > 0 ? narrow - 1 : 0);
    return out;
}

MessageBoxCapture::MessageBoxCapture()
{
    Captured.clear();
    DialogsLeftToTest = false;
    Hook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
}

MessageBoxCapture::~MessageBoxCapture()
{
    UnhookWindowsHookEx(Hook);
    Hook = nullptr;
}

const std::vector<CapturedBox> &MessageBoxCapture::boxes() const
{
    return Captured;
}

void MessageBoxCapture::clear()
{
    Captured.clear();
}

void MessageBoxCapture::leaveDialogsToTest(bool leave)
{
    DialogsLeftToTest = leave;
}
