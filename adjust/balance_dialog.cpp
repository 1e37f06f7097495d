// Dialog 950: colour balance. Each slider of each tone range sets one
// parameter of its channel's levels mapping; the red, green and blue tables
// are composed with the three mappings.
#include "adjust/adjust_dialog.h"
#include "adjust/tone_dialogs.h"
#include "adjust/tone_mappings.h"
#include "adjust/tone_state.h"
#include "ds/exported_procs.h"
#include "ui/scan_settings.h"

namespace {

enum { SLIDER_COUNT = 3 };

int ToneRange;
int32_t Sliders[TONE_RANGE_COUNT][SLIDER_COUNT];   // cyan-red, magenta-green, yellow-blue
LevelsParameters Channels[SLIDER_COUNT];            // red, green, blue

// The fields show the sliders of the current tone range.
AdjustField Fields[SLIDER_COUNT] = {
    {ID_CB_CYAN_RED, ID_CB_CYAN_RED_BAR, -ADJUST_VALUE_LIMIT, ADJUST_VALUE_LIMIT, nullptr},
    {ID_CB_MAGENTA_GREEN, ID_CB_MAGENTA_GREEN_BAR, -ADJUST_VALUE_LIMIT, ADJUST_VALUE_LIMIT, nullptr},
    {ID_CB_YELLOW_BLUE, ID_CB_YELLOW_BLUE_BAR, -ADJUST_VALUE_LIMIT, ADJUST_VALUE_LIMIT, nullptr},
};

void SliderChanged(HWND, int slider)
{
    SetBalanceParameters(&Channels[slider], ToneRange, Sliders[ToneRange][slider]);
}

void Apply(HWND, bool confirmed)
{
    const int mode = ScanSettings.Mode;
    for (int channel = 0; channel < SLIDER_COUNT; channel++) {
        // Neutral parameters map every level to itself.
        uint8_t mapping[CHANNEL_TABLE_SIZE];
        LevelsMapping(Channels[channel], mapping);
        ComposeChannel(mode, channel, mapping);
    }
    if (confirmed)
        CopyBlueToFourth(mode);
}

const AdjustDialogKind kKind = {Fields, SLIDER_COUNT, ID_CB_PREVIEW, SliderChanged, Apply, nullptr, nullptr};

void ShowToneRange(HWND dialog, int range)
{
    ToneRange = range;
    for (int slider = 0; slider < SLIDER_COUNT; slider++) {
        Fields[slider].value = &Sliders[range][slider];
        WriteFieldValue(dialog, Fields[slider], Sliders[range][slider]);
        SetFieldBar(dialog, Fields[slider]);
    }
}

// The radio buttons are plain: the dialog moves the check itself.
void ChooseToneRange(HWND dialog, int range)
{
    if (range == ToneRange)
        return;
    CheckDlgButton(dialog, ID_CB_SHADOWS + ToneRange, BST_UNCHECKED);
    ShowToneRange(dialog, range);
    CheckDlgButton(dialog, ID_CB_SHADOWS + range, BST_CHECKED);
}

void Open(HWND dialog)
{
    OpenAdjustDialog(dialog);
    for (int range = 0; range < TONE_RANGE_COUNT; range++)
        for (int slider = 0; slider < SLIDER_COUNT; slider++)
            Sliders[range][slider] = 0;
    for (LevelsParameters &channel : Channels)
        channel = kNeutralLevels;
    ShowToneRange(dialog, TONE_SHADOWS);
    CheckDlgButton(dialog, ID_CB_SHADOWS, BST_CHECKED);
}

} // namespace

extern "C" INT_PTR CALLBACK Balance(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        Open(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= ID_CB_SHADOWS &&
        LOWORD(wParam) <= ID_CB_HIGHLIGHTS) {
        ChooseToneRange(dialog, LOWORD(wParam) - ID_CB_SHADOWS);
        return TRUE;
    }
    return HandleAdjustMessage(dialog, message, wParam, lParam, kKind);
}
