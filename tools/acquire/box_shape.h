// What tells a message box from a dialog of the source's own: a box holds
// nothing but texts, an icon and buttons, while the source's dialogs (whose
// labels may share the box's text id) have fields and lists too. Shared by
// the acquisition tool's box hook and the tests' box capture.
#pragma once
#include <windows.h>

inline BOOL CALLBACK FindNonBoxChild(HWND child, LPARAM found)
{
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0 && lstrcmpiA(cls, "Button") != 0) {
        *reinterpret_cast<bool *>(found) = true;
        return FALSE;
    }
    return TRUE;
}

inline bool HoldsOnlyTextsAndButtons(HWND window)
{
    bool field = false;
    EnumChildWindows(window, FindNonBoxChild, reinterpret_cast<LPARAM>(&field));
    return !field;
}
