// What the five adjustment dialogs share: opening (placed left of the main
// dialog, the current mode table kept in AdjustBackup), value fields typed
// into an edit or stepped with its scroll bar, their validation, the request
// that the main dialog's pane redraws, and the OK, preview and cancel
// buttons. A dialog describes its fields and its mapping in an
// AdjustDialogKind and passes its messages to HandleAdjustMessage first.
#pragma once
#include <windows.h>
#include <stdint.h>

enum { ADJUST_VALUE_LIMIT = 100 };

// An edit control, the horizontal scroll bar paired with it (0 for none),
// the range of its value and where a valid value is kept. A dialog may
// change the range and the place while it is open.
struct AdjustField {
    int edit;
    int bar;
    int32_t minimum, maximum;
    int32_t *value;
};

struct AdjustDialogKind {
    AdjustField *fields;
    int fieldCount;
    int previewButton;          // the default button: Enter presses it
    // A field took a new valid value (typed, or written by its scroll bar);
    // null when nothing else depends on it.
    void (*valueChanged)(HWND dialog, int field);
    // Preview (confirmed false) and OK (true), after the fields passed:
    // compute the dialog's mapping into the tone state.
    void (*apply)(HWND dialog, bool confirmed);
    // Cancel and close; null puts AdjustBackup back into the current mode table.
    void (*cancel)(HWND dialog);
    // OK and Preview; null checks every enabled field against its range.
    bool (*validate)(HWND dialog);
};

// WM_INITDIALOG: CentreDialog mode 2 and the current mode table into
// AdjustBackup. The caller then writes its neutral values into the fields.
void OpenAdjustDialog(HWND dialog);

// The value as a signed integer into the field's edit; the edit's change
// notification stores it and moves the scroll bar.
void WriteFieldValue(HWND dialog, const AdjustField &field, int32_t value);
// The field's scroll bar gets the field's range and its value as position.
void SetFieldBar(HWND dialog, const AdjustField &field);

// Each enabled field's text must pass ValidateInteger with its range; the
// first that fails has shown the warning.
bool ValidateAdjustFields(HWND dialog, const AdjustDialogKind &kind);

// EN_CHANGE of a field's edit, a field's scroll bar, the preview button, OK,
// cancel and WM_CLOSE. True when the message was one of these.
bool HandleAdjustMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const AdjustDialogKind &kind);

// Asks the dialog's owner, the main dialog, to redraw its preview with the
// tone state as it is now.
void RequestPreview(HWND dialog);
// Set by the main dialog when it opens; null draws nothing.
extern void (*PreviewRedraw)(HWND mainDialog);
