// Dialog 900: brightness and contrast of the current mode's tables.
#include "adjust/adjust_dialog.h"
#include "adjust/tone_dialogs.h"
#include "adjust/tone_mappings.h"
#include "adjust/tone_state.h"
#include "ds/exported_procs.h"
#include "ui/scan_settings.h"

namespace {

// Both are set to 0 on each open; the fields point at them, so ValueTyped stores typed values
// here.
int32_t Brightness, Contrast;

AdjustField Fields[] = {
    {ID_BC_BRIGHTNESS, ID_BC_BRIGHTNESS_BAR, -ADJUST_VALUE_LIMIT, ADJUST_VALUE_LIMIT, &Brightness},
    {ID_BC_CONTRAST, ID_BC_CONTRAST_BAR, -ADJUST_VALUE_LIMIT, ADJUST_VALUE_LIMIT, &Contrast},
};

// All four channel tables take the same mapping.
void Apply(HWND, bool)
{
    const int mode = ScanSettings.Mode;
    // With both values at 0, the table kept at opening is put back instead of being composed with
    // a mapping, so a neutral preview or OK leaves the mode table as it was found.
    if (Brightness == 0 && Contrast == 0) {
        CancelAdjustment(mode);
        return;
    }
    uint8_t mapping[CHANNEL_TABLE_SIZE];
    BrightnessContrastMapping(Brightness, Contrast, mapping);
    for (int channel = 0; channel < CHANNEL_TABLE_COUNT; channel++)
        ComposeChannel(mode, channel, mapping);
}

// There is no valueChanged, cancel or validate callback: the shared defaults restore the kept
// table on cancel and check only the enabled fields.
const AdjustDialogKind kKind = {Fields, 2, ID_BC_PREVIEW, nullptr, Apply, nullptr, nullptr};

// Black and white has no contrast to change.
void Open(HWND dialog)
{
    OpenAdjustDialog(dialog);
    if (ScanSettings.Mode == MODE_BW) {
        EnableWindow(GetDlgItem(dialog, ID_BC_CONTRAST_BAR), FALSE);
        EnableWindow(GetDlgItem(dialog, ID_BC_CONTRAST), FALSE);
    }
    // Writing 0 into each edit raises EN_CHANGE, which also sets the range and position of both
    // scroll bars, including the disabled contrast bar.
    Brightness = Contrast = 0;
    for (const AdjustField &field : Fields)
        WriteFieldValue(dialog, field, 0);
}

} // namespace

extern "C" INT_PTR CALLBACK BrigCont(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        Open(dialog);
        return TRUE;
    }
    return HandleAdjustMessage(dialog, message, wParam, lParam, kKind);
}
