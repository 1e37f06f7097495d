// Watches the windows that open on the tool's thread (the source runs on it
// too): every message box is reported as
//   msgbox: caption="..." text="..."
// and, when asked, answered by pressing one of its buttons, so that a source
// that reports an error never leaves the tool waiting for a click. Other
// dialogs are reported once as "dialog: caption=...".
#pragma once
#include <windows.h>

// answer: AnswerButton of options.h (ANSWER_NONE only reports). While
// dialogs are played (--dialog), the source's dialogs with fields are left
// to the play; otherwise they are answered like boxes, so that a dialog the
// source shows on its own (the diagnostic dialog) never holds the tool.
bool MsgBoxHookInstall(int answer, bool dialogsPlayed);
void MsgBoxHookRemove();

// A dialog with a field, list or scroll bar: something a message box lacks.
bool DialogHasFields(HWND dialog);
