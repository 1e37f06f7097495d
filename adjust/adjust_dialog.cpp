/*
 * Routes the messages that the adjustment dialogs share, using the fields and callbacks of the
 * dialog's AdjustDialogKind. A typed value that passes its range is stored through the field's
 * value pointer, then moves its scroll bar and calls valueChanged. A scroll step writes only the
 * edit text, so the stored value arrives by the same typed path. OK and preview first run validate
 * (or the range check of the enabled fields) and then apply; OK closes the dialog, and preview
 * asks the owner to redraw. OpenAdjustDialog must run on WM_INITDIALOG so that the default cancel
 * has a kept table to put back.
 */
#include "adjust/adjust_dialog.h"
#include "adjust/number_entry.h"
#include "adjust/tone_state.h"
#include "ds/dialogs.h"
#include "ui/scan_settings.h"

void (*PreviewRedraw)(HWND mainDialog);

namespace {

// Steps of SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT and SB_PAGERIGHT.
const int32_t kScrollSteps[] = {-1, 1, -10, 10};

int32_t Clamp(int32_t value, int32_t minimum, int32_t maximum)
{
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

// Matches an EN_CHANGE control id to a field; null means the edit is not a field, and the caller
// then reports the message unhandled.
AdjustField *FieldOfEdit(const AdjustDialogKind &kind, int edit)
{
    for (int i = 0; i < kind.fieldCount; i++)
        if (kind.fields[i].edit == edit)
            return &kind.fields[i];
    return nullptr;
}

// Compares window handles because WM_HSCROLL carries the bar's handle in lParam, not its id;
// fields with bar 0 are skipped so GetDlgItem is never asked for id 0.
AdjustField *FieldOfBar(HWND dialog, const AdjustDialogKind &kind, HWND bar)
{
    for (int i = 0; i < kind.fieldCount; i++)
        if (kind.fields[i].bar != 0 && GetDlgItem(dialog, kind.fields[i].bar) == bar)
            return &kind.fields[i];
    return nullptr;
}

// Empty text and text with letters wait silently for more typing; a number
// out of range warns and keeps the stored value.
void ValueTyped(HWND dialog, const AdjustDialogKind &kind, AdjustField &field)
{
    // FetchNumberText fills the shared NumberText buffer that TextHasLetter and IntegerTextValue
    // read, so it must come first; a zero return lets the user clear the edit before typing
    // without getting a warning.
    if (FetchNumberText(dialog, field.edit) == 0 || TextHasLetter(NumberText))
        return;
    if (!ValidateInteger(dialog, field.edit, field.minimum, field.maximum))
        return;
    *field.value = IntegerTextValue(NumberText);
    SetFieldBar(dialog, field);
    // The field's index is its offset within kind.fields, so field must be an element of that
    // array.
    if (kind.valueChanged != nullptr)
        kind.valueChanged(dialog, int(&field - kind.fields));
}

void Scrolled(HWND dialog, const AdjustField &field, int request, int thumb)
{
    int32_t value = *field.value;
    // Relies on SB_LINELEFT to SB_PAGERIGHT being 0 to 3 so that the request can index
    // kScrollSteps; e.g. a page step from 95 gives 105, which the clamp below turns into 100 for
    // the range -100..100.
    if (request >= SB_LINELEFT && request <= SB_PAGERIGHT)
        value += kScrollSteps[request];
    else if (request == SB_THUMBPOSITION || request == SB_THUMBTRACK)
        value = thumb;
    else if (request == SB_LEFT)
        value = field.minimum;
    else if (request == SB_RIGHT)
        value = field.maximum;
    else
        return;
    // The scroll never stores into *field.value directly; the value comes back through the edit's
    // change notification, so a scroll also triggers valueChanged.
    WriteFieldValue(dialog, field, Clamp(value, field.minimum, field.maximum));
}

bool Validate(HWND dialog, const AdjustDialogKind &kind)
{
    return kind.validate != nullptr ? kind.validate(dialog) : ValidateAdjustFields(dialog, kind);
}

void Cancel(HWND dialog, const AdjustDialogKind &kind)
{
    if (kind.cancel != nullptr)
        kind.cancel(dialog);
    else
        CancelAdjustment(ScanSettings.Mode);
    // The dialog closes after the restore on either path, and this also covers WM_CLOSE.
    EndDialog(dialog, 0);
}

bool Command(HWND dialog, int control, int notification, const AdjustDialogKind &kind)
{
    if (notification == EN_CHANGE) {
        AdjustField *field = FieldOfEdit(kind, control);
        if (field != nullptr)
            ValueTyped(dialog, kind, *field);
        // Returns false for EN_CHANGE from an edit that is not a field, so the dialog's own
        // procedure sees it.
        return field != nullptr;
    }
    if (notification != BN_CLICKED)
        return false;
    if (control == IDCANCEL) {
        Cancel(dialog, kind);
        return true;
    }
    if (control != IDOK && control != kind.previewButton)
        return false;
    // A failed check still counts as handled: the warning has been shown, nothing is applied, and
    // the dialog stays open.
    if (!Validate(dialog, kind))
        return true;
    bool confirmed = control == IDOK;
    kind.apply(dialog, confirmed);
    if (confirmed)
        EndDialog(dialog, 0);
    else
        RequestPreview(dialog);
    return true;
}

} // namespace

void OpenAdjustDialog(HWND dialog)
{
    CentreDialog(dialog, CENTRE_LEFT_QUARTER);
    BeginAdjustment(ScanSettings.Mode);
}

void WriteFieldValue(HWND dialog, const AdjustField &field, int32_t value)
{
    SetDlgItemInt(dialog, field.edit, UINT(value), TRUE);
}

void SetFieldBar(HWND dialog, const AdjustField &field)
{
    if (field.bar == 0)
        return;
    HWND bar = GetDlgItem(dialog, field.bar);
    SetScrollRange(bar, SB_CTL, field.minimum, field.maximum, FALSE);
    SetScrollPos(bar, SB_CTL, *field.value, TRUE);
}

bool ValidateAdjustFields(HWND dialog, const AdjustDialogKind &kind)
{
    for (int i = 0; i < kind.fieldCount; i++) {
        const AdjustField &field = kind.fields[i];
        // Disabled edits, such as contrast in black and white mode, are skipped so that their text
        // never blocks OK.
        if (!IsWindowEnabled(GetDlgItem(dialog, field.edit)))
            continue;
        // Loads the edit's text into NumberText for ValidateInteger; unlike ValueTyped, this check
        // does not skip empty text.
        FetchNumberText(dialog, field.edit);
        if (!ValidateInteger(dialog, field.edit, field.minimum, field.maximum))
            return false;
    }
    return true;
}

bool HandleAdjustMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const AdjustDialogKind &kind)
{
    switch (message) {
    case WM_COMMAND:
        return Command(dialog, LOWORD(wParam), HIWORD(wParam), kind);
    case WM_HSCROLL: {
        AdjustField *field = FieldOfBar(dialog, kind, reinterpret_cast<HWND>(lParam));
        if (field != nullptr)
            Scrolled(dialog, *field, LOWORD(wParam), short(HIWORD(wParam)));
        return field != nullptr;
    }
    case WM_CLOSE:
        Cancel(dialog, kind);
        return true;
    default:
        return false;
    }
}

void RequestPreview(HWND dialog)
{
    // The owner is the main dialog; if there is no owner or no redraw callback, nothing happens.
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (PreviewRedraw != nullptr && owner != nullptr)
        PreviewRedraw(owner);
}
