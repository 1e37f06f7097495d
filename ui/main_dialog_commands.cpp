// Commands of the main dialog: one handler per control, found in a table.
#include <stdio.h>
#include "adjust/number_entry.h"
#include "adjust/tone_state.h"
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/app_notify.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/source_state.h"
#include "scan/acquisition.h"
#include "scan/preview_image.h"
#include "scan/show_message.h"
#include "ui/main_dialog.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"
#include "ui/settings_store.h"

namespace {

// Message numbers passed to ShowMessage, byte offsets read from the inquiry record by
// AccessoryChecks, and the smallest ScanSettings.Width and Length that AreaLargeEnough accepts.
enum { MSG_FEEDER_STATE = 111, MSG_NO_TRANSPARENCY = 114, MSG_AREA_TOO_SMALL = 123, MSG_NOTHING_TO_SCAN = 111,
       FEEDER_BYTE = 73, TRANSPARENCY_BYTE = 74, MIN_AREA = 10 };

const DLGPROC kDiagnosticProcedure = Diagnostic;
// Dialog resource numbers paired by position with kAdjustmentProcedures; Adjust indexes both
// arrays with the control's offset from ID_BRIGHTNESS.
const int kAdjustmentDialogs[] = {900, 910, 930, 950, 970};
// Brightness and contrast, curve, levels, colour balance, hue and
// saturation.
const DLGPROC kAdjustmentProcedures[] = {BrigCont, Curve, Level, Balance, HueSat};

// Returns the item data stored with the combo box's current entry rather than its position, so the
// value is the setting itself. With no selection CB_GETCURSEL gives CB_ERR and this returns -1,
// which every caller takes as "leave the setting alone".
int SelectedData(HWND dialog, int control)
{
    LRESULT index = SendDlgItemMessageA(dialog, control, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : int(SendDlgItemMessageA(dialog, control, CB_GETITEMDATA, WPARAM(index), 0));
}

// The common ratio and the separate width and length ratios all share the bounds held in
// Dialog.lowestRatio and Dialog.highestRatio.
bool ValidRatio(HWND dialog, int control)
{
    return ValidateInteger(dialog, control, Dialog.lowestRatio, Dialog.highestRatio);
}

// Checks the typed numbers before a scan of any kind.
bool PrescanValidation(HWND dialog)
{
    // Each field is fetched right before ValidateInteger checks it; the first field that fails
    // ends the check with false.
    FetchNumberText(dialog, ID_RESOLUTION);
    if (!ValidateInteger(dialog, ID_RESOLUTION, 1, Identification.maxInterpolated))
        return false;
    // Scaling 1 means width and length have their own ratios (SameRatioToggled sets it when the
    // box is unchecked); both must pass, and the common ratio field is then not checked at all.
    if (ScanSettings.Scaling == 1) {
        FetchNumberText(dialog, ID_WIDTH_RATIO);
        if (!ValidRatio(dialog, ID_WIDTH_RATIO))
            return false;
        FetchNumberText(dialog, ID_LENGTH_RATIO);
        return ValidRatio(dialog, ID_LENGTH_RATIO);
    }
    FetchNumberText(dialog, ID_RATIO);
    return ValidRatio(dialog, ID_RATIO);
}

// The feeder must hold paper; the 400-dpi model's film source needs its unit.
bool AccessoryChecks()
{
    const ScanSettingsRecord &s = ScanSettings;
    // Only the feeder and the transparency source need a device inquiry; any other source passes
    // at once.
    if (s.Source != SOURCE_FEEDER && s.Source != SOURCE_TRANSPARENCY)
        return true;
    // The transparency unit is only inquired about on MODEL_QS52D0 with a scanner present; on
    // other models it passes without an inquiry.
    if (s.Source == SOURCE_TRANSPARENCY && (Identification.modelCode != MODEL_QS52D0 || !ScannerPresent()))
        return true;
    // Zeroed first: if Dev_Inquiry leaves the record untouched, the feeder byte reads 0 and passes
    // while the transparency byte reads 0 and fails.
    uint8_t record[INQUIRY_RECORD_SIZE] = {};
    Dev_Inquiry(record);
    if (s.Source == SOURCE_FEEDER && record[FEEDER_BYTE] != 0) {
        // The message number is offset by the feeder byte, so each nonzero state has its own
        // message: a byte of 2 shows message 111 + 2 = 113.
        ShowMessage(GetActiveWindow(), MSG_FEEDER_STATE + record[FEEDER_BYTE]);
        return false;
    }
    if (s.Source == SOURCE_TRANSPARENCY && record[TRANSPARENCY_BYTE] != 1) {
        ShowMessage(GetActiveWindow(), MSG_NO_TRANSPARENCY);
        return false;
    }
    return true;
}

bool AreaLargeEnough()
{
    // Both dimensions must reach MIN_AREA; a width of 9 fails even with a large length.
    if (ScanSettings.Width >= MIN_AREA && ScanSettings.Length >= MIN_AREA)
        return true;
    ShowMessage(GetActiveWindow(), MSG_AREA_TOO_SMALL);
    return false;
}

// The checks on stored settings run first, then PrescanValidation and AccessoryChecks, which may
// send a device inquiry. Only when all pass is the transfer signalled and the settings written,
// and the current Invert is kept in SavedInvert.
void Scan(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, ID_SCAN));
    if (!AreaLargeEnough())
        return;
    // A zero effective size in either direction leaves nothing to scan, so the scan is refused
    // with a message.
    if (ScanSettings.XEffective == 0 || ScanSettings.YEffective == 0) {
        ShowMessage(GetActiveWindow(), MSG_NOTHING_TO_SCAN);
        return;
    }
    if (!PrescanValidation(dialog) || !AccessoryChecks())
        return;
    SelectionAnimation = false;
    Job.imageInformation = false;
    SignalXferReady();
    WriteSettings();
    ScanSettings.SavedInvert = ScanSettings.Invert;
}

// Pane.area is the part of the pane that shows picture; after a prescan it is the whole pane, and
// after a zoom TakeZoomedArea trims it to the zoomed picture.
void WholePaneIsImage()
{
    Pane.area = Pane.pane;
}

void InvalidatePane(HWND dialog)
{
    InvalidateRect(dialog, &Pane.frame, FALSE);
}

// The animation timer is stopped for the whole prescan and restarted at the end. Returning to the
// prescan view first drops any earlier zoom and clears Job.zoom.
void Prescan(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, ID_PRESCAN));
    if (!PrescanValidation(dialog) || !AccessoryChecks())
        return;
    StopAnimationTimer(dialog);
    ReturnPaneToPrescan(dialog);
    Job.imageInformation = false;
    // A prescan sized to the pane, whose length is Pane.prescanRows as the marker drag in the pane
    // sets it; the zoom region is left empty.
    PreviewRequest request = {SCAN_PRESCAN, Pane.paneWidth, Pane.paneHeight, Pane.prescanRows, {}};
    PrescanOrZoom(dialog, request);
    WholePaneIsImage();
    InvalidatePane(dialog);
    StartAnimationTimer(dialog);
}

// The zoomed image fills the pane from its top-left corner.
void TakeZoomedArea(HWND dialog)
{
    PreviewFileHeader header;
    // If the header can't be read, Pane.area keeps its previous value.
    if (!ReadPreviewHeader(true, &header))
        return;
    PreviewTarget target = {dialog, GetDlgItem(dialog, CONTROL_PANE), Pane.paneWidth, Pane.paneHeight, true};
    int width, height;
    // The area grows right and down from the pane's corner: pane.left 20 and a width of 300 give
    // area.right 320.
    PreviewDisplaySize(target, header, &width, &height);
    Pane.area.right = Pane.pane.left + width;
    Pane.area.bottom = Pane.pane.top + height;
}

// Unlike Prescan, a zoom also requires a large enough selected area. Job.zoom is set before the
// scan; either branch ends with the pane repainted and the timer restarted.
void Zoom(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, ID_ZOOM));
    if (!PrescanValidation(dialog) || !AreaLargeEnough() || !AccessoryChecks())
        return;
    StopAnimationTimer(dialog);
    PaneArea before;
    // The region is taken before the zoom scan, because ZoomIntoRegion needs it together with the
    // new picture's pixel and line counts from the header.
    ComputePaneArea(&before);
    Job.zoom = true;
    Job.imageInformation = false;
    PreviewRequest request = {SCAN_ZOOM, Pane.paneWidth, Pane.paneHeight, Pane.prescanRows, before.zoom};
    PreviewFileHeader header;
    if (PrescanOrZoom(dialog, request) && ReadPreviewHeader(true, &header)) {
        ZoomIntoRegion(before, int(header.pixels), int(header.lines));
        TakeZoomedArea(dialog);
    } else {
        // If the scan or the header read fails, the pane falls back to the prescan view, which
        // also sets Job.zoom back to false.
        ReturnPaneToPrescan(dialog);
        WholePaneIsImage();
    }
    InvalidatePane(dialog);
    StartAnimationTimer(dialog);
}

void ShowPrescanAgain(HWND dialog)
{
    StopAnimationTimer(dialog);
    ReturnPaneToPrescan(dialog);
    WholePaneIsImage();
    InvalidatePane(dialog);
    StartAnimationTimer(dialog);
    SetFocus(GetDlgItem(dialog, ID_MODE));
}

void BlankInformation(HWND dialog)
{
    // Cleared by writing spaces when Setup finds no scanner.
    static const int fields[] = {ID_AREA_WIDTH, ID_AREA_LENGTH, ID_IMAGE_SIZE, ID_FREE_SPACE, ID_STATUS};
    for (int field : fields)
        SetDlgItemTextA(dialog, field, "                         ");
}

// After the diagnostic dialog the scanner is identified again. Without a scanner the pane is
// cleared and every switched control disabled; otherwise the lists are rebuilt, the pane returns
// to the prescan view, and EnableAll comes last.
void Setup(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, ID_SETUP));
    RunModalDialog(DIALOG_DIAGNOSTIC, dialog, kDiagnosticProcedure);
    // Identification and ScannerPresent are read only after Identify has run again.
    Identify(dialog);
    SetDlgItemTextA(dialog, ID_PRODUCT, ScannerPresent() ? Identification.displayName : "");
    if (!ScannerPresent()) {
        InvalidatePane(dialog);
        ClearPane(dialog);
        BlankInformation(dialog);
        DisableAll(dialog);
        return;
    }
    FillSourceList(dialog);
    BuildModeList(dialog);
    ReturnPaneToPrescan(dialog);
    WholePaneIsImage();
    InvalidatePane(dialog);
    ComputeArea(dialog);
    ShowFreeSpace(dialog);
    WriteResolutionFields(dialog);
    EnableAll(dialog);
}

void Cancel(HWND dialog)
{
    // The timer is stopped before the close is requested.
    StopAnimationTimer(dialog);
    RequestClose();
}

// The table index is the control's offset from ID_BRIGHTNESS: ID_BRIGHTNESS + 2 opens dialog 930
// with Level. Opening any adjustment unchecks the automatic box; Automatic is 1 when the box is
// unchecked and 0 when it is checked.
void Adjust(HWND dialog, int control)
{
    int index = control - ID_BRIGHTNESS;
    if (kAdjustmentProcedures[index] == nullptr)
        return;
    CheckDlgButton(dialog, ID_AUTO_TONE, BST_UNCHECKED);
    ScanSettings.Automatic = 1;
    RunModalDialog(kAdjustmentDialogs[index], dialog, kAdjustmentProcedures[index]);
    RefreshPreviewAndTone(dialog);
}

void DefaultTone(HWND dialog)
{
    CheckDlgButton(dialog, ID_AUTO_TONE, BST_UNCHECKED);
    ScanSettings.Automatic = 1;
    ResetToneDefaults();
    InvalidateRect(GetDlgItem(dialog, ID_INVERT), nullptr, FALSE);
    RefreshPreviewAndTone(dialog);
    SetFocus(GetDlgItem(dialog, ID_MODE));
}

void AutomaticToneBox(HWND dialog)
{
    // Going from unchecked to checked only sets the flag; going back reads the map file again and
    // applies the reloaded tone state before the refresh.
    if (ScanSettings.Automatic == 1) {
        CheckDlgButton(dialog, ID_AUTO_TONE, BST_CHECKED);
        ScanSettings.Automatic = 0;
    } else {
        CheckDlgButton(dialog, ID_AUTO_TONE, BST_UNCHECKED);
        ScanSettings.Automatic = 1;
        ReadMapFile();
        ApplyReloadedToneState();
    }
    RefreshPreviewAndTone(dialog);
}

void ModeChanged(HWND dialog)
{
    int mode = SelectedData(dialog, ID_MODE);
    // Choosing the mode already set changes nothing, so ComputeArea and the refresh only run on a
    // real change.
    if (mode < 0 || mode == ScanSettings.Mode)
        return;
    ScanSettings.Mode = mode;
    ComputeArea(dialog);
    RefreshPreviewAndTone(dialog);
}

void SourceChanged(HWND dialog)
{
    int source = SelectedData(dialog, ID_SOURCE);
    if (source < 0 || source == ScanSettings.Source)
        return;
    // The mode list, vertical limit and prescan and zoom buttons depend only on whether the source
    // is the feeder; switching between two other sources just refreshes.
    bool feederBefore = ScanSettings.Source == SOURCE_FEEDER;
    ScanSettings.Source = source;
    bool feeder = source == SOURCE_FEEDER;
    if (feeder != feederBefore) {
        BuildModeList(dialog);
        ComputeArea(dialog);
        // With the feeder the vertical limit is the optical resolution, and prescan and zoom are
        // disabled; otherwise it is the maximum resolution.
        Dialog.maxVertical = feeder ? Identification.opticalResolution : Identification.maxResolution;
        EnableWindow(GetDlgItem(dialog, ID_PRESCAN), !feeder);
        EnableWindow(GetDlgItem(dialog, ID_ZOOM), !feeder);
    }
    RefreshPreviewAndTone(dialog);
}

void UnitChanged(HWND dialog)
{
    int unit = SelectedData(dialog, ID_UNIT);
    if (unit < 0 || unit == ScanSettings.Unit)
        return;
    ScanSettings.Unit = unit;
    // The rulers are redrawn in the new unit only while the pane is not zoomed.
    if (!Pane.zoomed) {
        ClearRulerStrips(dialog);
        DrawRulers(dialog);
    }
    ComputeArea(dialog);
}

// Writes the selected entry's data into field; with no selection the field keeps its value.
void StoreSelection(HWND dialog, int control, int32_t *field)
{
    int index = SelectedData(dialog, control);
    if (index >= 0)
        *field = index;
}

// Typed numbers: up to four characters, nothing but digits.
bool TypedNumber(HWND dialog, int control)
{
    // A zero result from FetchNumberText, as for an empty field, rejects the entry.
    return FetchNumberText(dialog, control) > 0 && !TextHasLetter(NumberText);
}

void ResolutionTyped(HWND dialog)
{
    if (!TypedNumber(dialog, ID_RESOLUTION) ||
        !ValidateInteger(dialog, ID_RESOLUTION, 1, Identification.maxInterpolated))
        return;
    // ValidateInteger held the value to 1..maxInterpolated before it is narrowed to 16 bits.
    ScanSettings.Resolution = uint16_t(atoi(NumberText));
    HWND bar = GetDlgItem(dialog, ID_RESOLUTION_BAR);
    SetScrollRange(bar, SB_CTL, 1, Identification.maxInterpolated, FALSE);
    SetScrollPos(bar, SB_CTL, ScanSettings.Resolution, TRUE);
    // Scale limits are recomputed before the ratio fields are rewritten and the area computed, so
    // both see whatever limits the new resolution gives.
    ComputeScaleLimits();
    WriteRatioFields(dialog);
    ComputeArea(dialog);
}

void RatioTyped(HWND dialog, int control)
{
    // Each check short-circuits: an empty, non-digit, below-lowest or out-of-range entry leaves
    // the scaling and scroll bars unchanged.
    if (!TypedNumber(dialog, control) || atoi(NumberText) < Dialog.lowestRatio || !ValidRatio(dialog, control))
        return;
    uint16_t value = uint16_t(atoi(NumberText));
    // The common field sets both scalings and uses the common bar; the width and length fields
    // each set one scaling and move their own bar.
    int bar = ID_RATIO_BAR;
    if (control == ID_RATIO) {
        ScanSettings.XScaling = ScanSettings.YScaling = value;
    } else if (control == ID_WIDTH_RATIO) {
        ScanSettings.XScaling = value;
        bar = ID_WIDTH_BAR;
    } else {
        ScanSettings.YScaling = value;
        bar = ID_LENGTH_BAR;
    }
    SetScrollRange(GetDlgItem(dialog, bar), SB_CTL, Dialog.lowestRatio, Dialog.highestRatio, FALSE);
    SetScrollPos(GetDlgItem(dialog, bar), SB_CTL, value, TRUE);
    ComputeArea(dialog);
}

void SameRatioToggled(HWND dialog)
{
    bool same = IsDlgButtonChecked(dialog, ID_SAME_RATIO) == BST_CHECKED;
    // Checking the box makes Y equal to X so one ratio serves both; unchecking keeps both values
    // as they are. The ratio controls then swap visibility.
    ScanSettings.Scaling = same ? 0 : 1;
    if (same)
        ScanSettings.YScaling = ScanSettings.XScaling;
    ApplyModeVisibility(dialog);
    WriteRatioFields(dialog);
    ComputeArea(dialog);
}

void Flip(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, ID_FLIP), nullptr, FALSE);
    ScanSettings.Flip = !ScanSettings.Flip;
}

void Invert(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, ID_INVERT), nullptr, FALSE);
    ToggleInvert();
    RefreshPreviewAndTone(dialog);
}

void Version(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, ID_VERSION));
    RunModalDialog(DIALOG_VERSION, dialog, About);
}

// Handlers by control and the notification they answer (0 = any).
struct CommandEntry {
    int control;
    int notification;
    void (*handler)(HWND dialog);
};

// One-argument wrappers, so each list and ratio field fits the handler type of the table.
void SpeedChanged(HWND d) { StoreSelection(d, ID_SPEED, &ScanSettings.Speed); }
void FilterChanged(HWND d) { StoreSelection(d, ID_FILTER, &ScanSettings.Filter); }
void DitherChanged(HWND d) { StoreSelection(d, ID_DITHER, &ScanSettings.Dither); }
void RatioTypedCommon(HWND d) { RatioTyped(d, ID_RATIO); }
void RatioTypedWidth(HWND d) { RatioTyped(d, ID_WIDTH_RATIO); }
void RatioTypedLength(HWND d) { RatioTyped(d, ID_LENGTH_RATIO); }

// HandleDialogCommand runs the first entry whose control and notification both equal the
// message's; each control appears here once.
const CommandEntry kCommands[] = {
    {ID_MODE, CBN_SELCHANGE, ModeChanged},
    {ID_SOURCE, CBN_SELCHANGE, SourceChanged},
    {ID_UNIT, CBN_SELCHANGE, UnitChanged},
    {ID_SPEED, CBN_SELCHANGE, SpeedChanged},
    {ID_FILTER, CBN_SELCHANGE, FilterChanged},
    {ID_DITHER, CBN_SELCHANGE, DitherChanged},
    {ID_RESOLUTION, EN_CHANGE, ResolutionTyped},
    {ID_RATIO, EN_CHANGE, RatioTypedCommon},
    {ID_WIDTH_RATIO, EN_CHANGE, RatioTypedWidth},
    {ID_LENGTH_RATIO, EN_CHANGE, RatioTypedLength},
    {ID_SAME_RATIO, BN_CLICKED, SameRatioToggled},
    {ID_FLIP, BN_CLICKED, Flip},
    {ID_INVERT, BN_CLICKED, Invert},
    {ID_DEFAULT_TONE, BN_CLICKED, DefaultTone},
    {ID_AUTO_TONE, BN_CLICKED, AutomaticToneBox},
    {ID_SHOW_PRESCAN, BN_CLICKED, ShowPrescanAgain},
    {ID_SCAN, BN_CLICKED, Scan},
    {ID_PRESCAN, BN_CLICKED, Prescan},
    {ID_ZOOM, BN_CLICKED, Zoom},
    {ID_SETUP, BN_CLICKED, Setup},
    {ID_VERSION, BN_CLICKED, Version},
    {IDCANCEL, BN_CLICKED, Cancel},
};

} // namespace

void ReturnPaneToPrescan(HWND dialog)
{
    (void)dialog;
    // ReturnToPrescan runs only while zoomed; the zoom reset and clearing Job.zoom happen every
    // time.
    if (Pane.zoomed)
        ReturnToPrescan();
    ResetZoom();
    Job.zoom = false;
}

bool HandleDialogCommand(HWND dialog, int control, int notification)
{
    // The adjustment buttons are matched by their range before the table is searched. Returns
    // false when nothing matches.
    if (control >= ID_BRIGHTNESS && control <= ID_HUESAT && notification == BN_CLICKED) {
        Adjust(dialog, control);
        return true;
    }
    for (const CommandEntry &entry : kCommands)
        if (entry.control == control && (entry.notification == notification)) {
            entry.handler(dialog);
            return true;
        }
    return false;
}
