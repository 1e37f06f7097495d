// The lists of the main dialog, which controls each mode shows, and turning
// every control off while no scanner answers.
#include "device/identify.h"
#include "ds/library_strings.h"
#include "ds/source_state.h"
#include "ui/main_dialog.h"
#include "ui/scan_settings.h"

namespace {

// First string ids of each list; entries are consecutive strings, so the filter list is strings
// 508 and 509 with data 0 and 1, and mode entries are STRING_MODE plus the mode.
enum { STRING_MODE = 500, STRING_SOURCE = 503, STRING_SPEED = 506, STRING_FILTER = 508, STRING_DITHER = 510,
       STRING_UNIT = 520, DITHER_COUNT = 9 };

void AddEntry(HWND dialog, int control, int stringId, int data)
{
    char text[64] = "";
    LoadLibraryString(stringId, text, sizeof text);
    // The data is set at the index CB_ADDSTRING returned, so it lands on the right entry even in a
    // sorted box.
    LRESULT index = SendDlgItemMessageA(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, control, CB_SETITEMDATA, WPARAM(index), data);
}

// Each entry's data is its position, so the stored setting is the entry number; a selected value
// outside 0..count-1 leaves the list with no selection.
void FillList(HWND dialog, int control, int firstString, int count, int selected)
{
    SendDlgItemMessageA(dialog, control, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; i++)
        AddEntry(dialog, control, firstString + i, i);
    SelectData(dialog, control, selected);
}

// Covers every id from first to last inclusive, so it relies on the controls of a group having
// consecutive ids; ids without a control are skipped.
void Show(HWND dialog, int first, int last, bool shown)
{
    for (int id = first; id <= last; id++) {
        HWND control = GetDlgItem(dialog, id);
        if (control != nullptr)
            ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    }
}

// Controls that DisableAll turns off and EnableAll on again.
const int kSwitched[] = {ID_SOURCE, ID_MODE, ID_RESOLUTION_BAR, ID_RESOLUTION, ID_UNIT, ID_SAME_RATIO, ID_RATIO,
                         ID_RATIO_BAR, ID_WIDTH_RATIO, ID_WIDTH_BAR, ID_LENGTH_RATIO, ID_LENGTH_BAR, ID_FILTER,
                         ID_SPEED, ID_DITHER, ID_AUTO_TONE, ID_DEFAULT_TONE, ID_SHOW_PRESCAN, ID_PRESCAN, ID_ZOOM,
                         ID_SCAN, ID_FLIP, ID_INVERT, ID_BRIGHTNESS, ID_CURVE, ID_LEVELS, ID_BALANCE, ID_HUESAT};

void Switch(HWND dialog, bool enabled)
{
    for (int id : kSwitched)
        EnableWindow(GetDlgItem(dialog, id), enabled);
}

} // namespace

// Selects the first entry whose data matches; with no match the selection is left as it is, which
// after CB_RESETCONTENT means none.
void SelectData(HWND dialog, int control, int data)
{
    LRESULT count = SendDlgItemMessageA(dialog, control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++)
        if (SendDlgItemMessageA(dialog, control, CB_GETITEMDATA, WPARAM(i), 0) == data) {
            SendDlgItemMessageA(dialog, control, CB_SETCURSEL, WPARAM(i), 0);
            return;
        }
}

void FillFixedLists(HWND dialog)
{
    FillList(dialog, ID_UNIT, STRING_UNIT, 2, ScanSettings.Unit);
    // The box is checked for any Scaling other than 1, which means one common ratio.
    CheckDlgButton(dialog, ID_SAME_RATIO, ScanSettings.Scaling == 1 ? BST_UNCHECKED : BST_CHECKED);
    FillList(dialog, ID_FILTER, STRING_FILTER, 2, ScanSettings.Filter);
    FillList(dialog, ID_SPEED, STRING_SPEED, 2, ScanSettings.Speed);
    FillList(dialog, ID_DITHER, STRING_DITHER, DITHER_COUNT, ScanSettings.Dither);
}

void FillSourceList(HWND dialog)
{
    FillList(dialog, ID_SOURCE, STRING_SOURCE, 3, ScanSettings.Source);
}

// Colour is not offered from the feeder. A mode without its entry moves on
// to the next one down, and to the list's first when none is left.
void BuildModeList(HWND dialog)
{
    SendDlgItemMessageA(dialog, ID_MODE, CB_RESETCONTENT, 0, 0);
    bool colourAllowed = ScanSettings.Source != SOURCE_FEEDER;
    for (int mode = MODE_COLOUR; mode <= MODE_BW; mode++)
        if (ModeOffered(mode, colourAllowed))
            AddEntry(dialog, ID_MODE, STRING_MODE + mode, mode);
    ScanSettings.Mode = OfferedMode(ScanSettings.Mode, colourAllowed);
    SelectData(dialog, ID_MODE, ScanSettings.Mode);
}

// Tone controls, speed and filter show for colour and grey; dither shows for every other mode.
// Balance needs colour, hue and saturation also a scanner. Either the common ratio group or the
// width and length group shows.
void ApplyModeVisibility(HWND dialog)
{
    int mode = ScanSettings.Mode;
    bool colour = mode == MODE_COLOUR && ModeOffered(MODE_COLOUR);
    bool grey = mode == MODE_GREY && ModeOffered(MODE_GREY);
    bool tones = colour || grey;
    Show(dialog, ID_AUTO_TONE, ID_AUTO_TONE, tones);
    Show(dialog, ID_CURVE, ID_LEVELS, tones);
    Show(dialog, ID_BALANCE, ID_BALANCE, colour);
    Show(dialog, ID_HUESAT, ID_HUESAT, colour && ScannerPresent());
    Show(dialog, ID_SPEED_LABEL, ID_SPEED, tones);
    Show(dialog, ID_FILTER_LABEL, ID_FILTER, tones);
    Show(dialog, ID_DITHER_LABEL, ID_DITHER, !tones);
    bool separate = ScanSettings.Scaling == 1;
    Show(dialog, ID_RATIO_COLON, ID_RATIO_BAR, !separate);
    Show(dialog, ID_WIDTH_LABEL, ID_LENGTH_BAR, separate);
}

void DisableAll(HWND dialog)
{
    Switch(dialog, false);
    // The flags record that no scanner answered, for other code to test.
    Dialog.disabled = MainDialogWithoutScanner = true;
}

void EnableAll(HWND dialog)
{
    // The show-prescan box is checked and disabled, and prescan and zoom follow the feeder rule
    // SourceChanged uses.
    Switch(dialog, true);
    Dialog.disabled = MainDialogWithoutScanner = false;
    RefreshPreviewAndTone(dialog);
    CheckDlgButton(dialog, ID_SHOW_PRESCAN, BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, ID_SHOW_PRESCAN), FALSE);
    bool feeder = ScanSettings.Source == SOURCE_FEEDER;
    EnableWindow(GetDlgItem(dialog, ID_PRESCAN), !feeder);
    EnableWindow(GetDlgItem(dialog, ID_ZOOM), !feeder);
}
