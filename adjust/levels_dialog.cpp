// The levels dialog: the histogram of the preview as the tables map it, input
// and output shadow and highlight and a midtone per channel, typed or set by
// dragging markers, composed after the tables the dialog found on opening.
#include "adjust/levels_dialog.h"
#include <stdlib.h>
#include <string.h>
#include "adjust/adjust_dialog.h"
#include "adjust/channel_ramp.h"
#include "adjust/levels_file.h"
#include "adjust/single_precision.h"
#include "adjust/number_entry.h"
#include "adjust/tone_state.h"
#include "ds/exported_procs.h"
#include "res/resource_ids.h"
#include "scan/scan_window.h"
#include "scan/show_message.h"
#include "ui/scan_settings.h"

// Has external linkage and holds all four channels' values and markers, the selected channel, the
// held marker and the box geometry read on opening.
LevelsDialogState LevelsDialog;

namespace {

// Both accessors follow selected, so a channel change redirects every later read and write.
LevelsValues &Values()
{
    return LevelsDialog.values[LevelsDialog.selected];
}

RECT *Markers()
{
    return LevelsDialog.markers[LevelsDialog.selected];
}

// All channels start with the same markers, and the midtone begins at the input shadow's marker,
// moved sideways.
void StartingMarkers(RECT markers[MARK_COUNT])
{
    markers[MARK_IN_SHADOW] = InputMarker(0);
    markers[MARK_IN_HIGHLIGHT] = InputMarker(255);
    markers[MARK_MIDTONE] = InputMarker(0);
    OffsetRect(&markers[MARK_MIDTONE], 128, 0);   // starts at x0 + 125
    markers[MARK_OUT_SHADOW] = OutputMarker(0);
    markers[MARK_OUT_HIGHLIGHT] = OutputMarker(255);
}

// Only the selected channel's values are shown, with the midtone written as hundredths.
void ShowValues(HWND dialog)
{
    const LevelsValues &v = Values();
    SetDlgItemInt(dialog, ID_LEVELS_IN_SHADOW, UINT(v.inShadow), TRUE);
    char text[HUNDREDTHS_TEXT_SIZE];
    FormatHundredths(text, v.midtone);
    SetDlgItemTextA(dialog, ID_LEVELS_MIDTONE, text);
    SetDlgItemInt(dialog, ID_LEVELS_IN_HIGHLIGHT, UINT(v.inHighlight), TRUE);
    SetDlgItemInt(dialog, ID_LEVELS_OUT_SHADOW, UINT(v.outShadow), TRUE);
    SetDlgItemInt(dialog, ID_LEVELS_OUT_HIGHLIGHT, UINT(v.outHighlight), TRUE);
}

// The zeroed read buffer lives only for this call. On failure the dialog ends with 0 and false
// tells Open to stop.
bool ReadHistogram(HWND dialog)
{
    LevelsDialogState &s = LevelsDialog;
    uint8_t *buffer = static_cast<uint8_t *>(calloc(LEVELS_READ_BUFFER, 1));
    if (buffer == nullptr) {
        ShowMessage(GetActiveWindow(), IDS_NOT_ENOUGH_MEMORY);
        EndDialog(dialog, 0);
        return false;
    }
    PreviewLevelsHeights(Job.zoom, ScanSettings.Mode, ScanSettings.Source == SOURCE_FEEDER, AdjustBackup, buffer,
                         s.top, s.bottom, s.heights);
    free(buffer);
    return true;
}

void Open(HWND dialog)
{
    OpenAdjustDialog(dialog);
    LevelsDialogState &s = LevelsDialog;
    // These edges are the origins that the markers and drags work from, so they are read before
    // any marker is set.
    s.outer = ControlClientRect(dialog, ID_LEVELS_OUTER);
    RECT histogram = ControlClientRect(dialog, ID_LEVELS_HISTOGRAM), ramp = ControlClientRect(dialog, ID_LEVELS_RAMP);
    s.x0 = histogram.left;
    s.top = histogram.top;
    s.bottom = histogram.bottom;
    s.x3 = ramp.left;
    s.rampTop = ramp.top;
    s.rampBottom = ramp.bottom;
    // Every channel opens neutral, whatever the last dialog left.
    for (int c = 0; c < 4; c++) {
        NeutralLevels(&s.values[c]);
        StartingMarkers(s.markers[c]);
    }
    s.selected = 0;
    s.held = MARK_NONE;
    ShowValues(dialog);
    // A failed read has already ended the dialog, so the channel list is left unfilled.
    if (!ReadHistogram(dialog))
        return;
    FillChannelList(dialog, ID_LEVELS_CHANNEL, ScanSettings.Mode == MODE_COLOUR);
}

// ---- values ----

void PlaceInputMarkers(HWND dialog, int changed)
{
    RECT *m = Markers();
    // The old rectangles are saved before moving so they can be erased. A midtone change erases
    // only the midtone, the only marker it moves.
    RECT erase[2] = {m[changed], m[MARK_MIDTONE]};
    int count = changed == MARK_MIDTONE ? 1 : 2;
    m[MARK_IN_SHADOW] = InputMarker(Values().inShadow);
    m[MARK_IN_HIGHLIGHT] = InputMarker(Values().inHighlight);
    // The midtone keeps its stored fraction of the span between the new shadow and highlight
    // edges.
    int left = MidtoneMarkerLeft(m[MARK_IN_SHADOW].left, m[MARK_IN_HIGHLIGHT].left, Values().position);
    OffsetRect(&m[MARK_MIDTONE], left - m[MARK_MIDTONE].left, 0);
    RedrawInputMarkers(dialog, erase, count);
}

void PlaceOutputMarkers(HWND dialog, int changed)
{
    RECT *m = Markers();
    RECT erase = m[changed];
    m[MARK_OUT_SHADOW] = OutputMarker(Values().outShadow);
    m[MARK_OUT_HIGHLIGHT] = OutputMarker(Values().outHighlight);
    RedrawOutputMarkers(dialog, &erase, 1);
}

// Empty text and text with letters wait silently for more typing.
bool TypedText(HWND dialog, int control)
{
    // FetchNumberText fills NumberText, which the parsers below read.
    return FetchNumberText(dialog, control) > 0 && !TextHasLetter(NumberText);
}

struct LevelField {
    int control;
    int marker;
    // One row per typed level field, tying its edit control to its marker.
    bool highlight;   // limited from below by its shadow, silently while too low
};
const LevelField kLevelFields[] = {
    {ID_LEVELS_IN_SHADOW, MARK_IN_SHADOW, false},
    {ID_LEVELS_IN_HIGHLIGHT, MARK_IN_HIGHLIGHT, true},
    {ID_LEVELS_OUT_SHADOW, MARK_OUT_SHADOW, false},
    {ID_LEVELS_OUT_HIGHLIGHT, MARK_OUT_HIGHLIGHT, true},
};

// Any marker other than the first three falls to outHighlight. Both callers pass only the four
// level markers.
int *ValueOf(LevelsValues &v, int marker)
{
    switch (marker) {
    case MARK_IN_SHADOW: return &v.inShadow;
    case MARK_IN_HIGHLIGHT: return &v.inHighlight;
    case MARK_OUT_SHADOW: return &v.outShadow;
    default: return &v.outHighlight;
    }
}

// The range a shadow or highlight may take against its partner.
void LimitsOf(const LevelsValues &v, int marker, int *low, int *high)
{
    switch (marker) {
    // Partners always stay at least LEVELS_MIN_SPAN apart, so a highlight of 200 caps its shadow
    // at 200 - LEVELS_MIN_SPAN.
    case MARK_IN_SHADOW: *low = 0, *high = v.inHighlight - LEVELS_MIN_SPAN; break;
    case MARK_IN_HIGHLIGHT: *low = v.inShadow + LEVELS_MIN_SPAN, *high = 255; break;
    case MARK_OUT_SHADOW: *low = 0, *high = v.outHighlight - LEVELS_MIN_SPAN; break;
    default: *low = v.outShadow + LEVELS_MIN_SPAN, *high = 255; break;
    }
}

bool IsInput(int marker)
{
    // Relies on the enum order: every marker numbered up to MARK_IN_HIGHLIGHT counts as input.
    return marker <= MARK_IN_HIGHLIGHT;
}

void LevelTyped(HWND dialog, const LevelField &field)
{
    if (!TypedText(dialog, field.control))
        return;
    int low, high;
    LimitsOf(Values(), field.marker, &low, &high);
    // A highlight typed digit by digit passes through small values. With shadow 10, typing 2 on
    // the way to 200 is below its limit, so it waits without checking.
    if (field.highlight && IntegerTextValue(NumberText) < low)
        return;
    if (!ValidateInteger(dialog, field.control, low, high))
        return;
    *ValueOf(Values(), field.marker) = IntegerTextValue(NumberText);
    if (IsInput(field.marker))
        PlaceInputMarkers(dialog, field.marker);
    else
        PlaceOutputMarkers(dialog, field.marker);
}

void MidtoneTyped(HWND dialog)
{
    // While the midtone is dragged, DragMidtone writes this field itself, which raises EN_CHANGE.
    // Skipping that keeps the rounded text from resetting the dragged position.
    if (LevelsDialog.held == MARK_MIDTONE || !TypedText(dialog, ID_LEVELS_MIDTONE))
        return;
    if (!ValidateHundredths(dialog, ID_LEVELS_MIDTONE, MIDTONE_MIN, MIDTONE_MAX))
        return;
    Values().midtone = ParseHundredths(NumberText);
    // The position is derived from the typed value, so the marker follows the text.
    Values().position = MidtonePosition(Values().midtone);
    PlaceInputMarkers(dialog, MARK_MIDTONE);
}

// ---- channel, OK, preview ----

void ChannelChosen(HWND dialog)
{
    int channel = SelectedChannel(dialog, ID_LEVELS_CHANNEL);
    // Choosing the shown channel again redraws nothing.
    if (channel == LevelsDialog.selected)
        return;
    LevelsDialog.selected = channel;
    ShowValues(dialog);
    DrawLevelsHistogram(dialog);
}

bool FieldValid(HWND dialog, int control, int low, int high, bool mustHaveText)
{
    // Shadows must hold text. An empty highlight goes straight to the range check.
    if (FetchNumberText(dialog, control) == 0 && mustHaveText) {
        WarnInvalidValue(dialog, control);
        return false;
    }
    return ValidateInteger(dialog, control, low, high);
}

// The shown channel's fields, in the order of the dialog.
bool Validate(HWND dialog)
{
    // Only the shown channel is checked, in the order of its fields.
    const LevelsValues &v = Values();
    if (!FieldValid(dialog, ID_LEVELS_IN_SHADOW, 0, v.inHighlight - LEVELS_MIN_SPAN, true))
        return false;
    // The midtone text is fetched before its check, as FieldValid does for the others.
    FetchNumberText(dialog, ID_LEVELS_MIDTONE);
    if (!ValidateHundredths(dialog, ID_LEVELS_MIDTONE, MIDTONE_MIN, MIDTONE_MAX))
        return false;
    // The stored midtone is rejected at zero even after its text has passed the range check.
    if (v.midtone == 0) {
        WarnInvalidValue(dialog, ID_LEVELS_MIDTONE);
        return false;
    }
    return FieldValid(dialog, ID_LEVELS_IN_HIGHLIGHT, v.inShadow + LEVELS_MIN_SPAN, 255, false) &&
           FieldValid(dialog, ID_LEVELS_OUT_SHADOW, 0, v.outHighlight - LEVELS_MIN_SPAN, true) &&
           FieldValid(dialog, ID_LEVELS_OUT_HIGHLIGHT, v.outShadow + LEVELS_MIN_SPAN, 255, false);
}

void Apply(HWND, bool confirmed)
{
    int mode = ScanSettings.Mode;
    // All four channels are composed from the backup on every preview and on OK.
    ComposeLevels(LevelsDialog.values, mode == MODE_COLOUR, AdjustBackup, ModeTable(mode));
    if (confirmed)
        CopyBlueToFourth(mode);
}

// The levels dialog has no field list and no value-change or cancel handlers. Validate runs before
// the dialog is confirmed.
const AdjustDialogKind kLevelsKind = {nullptr, 0, ID_LEVELS_PREVIEW, nullptr, Apply, nullptr, Validate};

bool Command(HWND dialog, int control, int notification)
{
    if (control == ID_LEVELS_CHANNEL && notification == CBN_SELCHANGE) {
        ChannelChosen(dialog);
        return true;
    }
    // Apart from the channel list, only edit changes are handled here, and everything else goes to
    // the shared handler.
    if (notification != EN_CHANGE)
        return false;
    if (control == ID_LEVELS_MIDTONE) {
        MidtoneTyped(dialog);
        return true;
    }
    for (const LevelField &field : kLevelFields)
        if (field.control == control) {
            LevelTyped(dialog, field);
            return true;
        }
    return false;
}

// ---- mouse ----

bool Holds(const RECT &r, int x, int y)
{
    POINT p = {x, y};
    return PtInRect(&r, p) != 0;
}

void Confine(HWND dialog, int anchor)
{
    RECT r = ControlClientRect(dialog, anchor);
    // A thin band just under the anchor control, mapped to screen coordinates for ClipCursor,
    // keeps the held marker's row.
    RECT band = {r.left - 3, r.bottom + 1, r.left + 260, r.bottom + 9};
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT *>(&band), 2);
    ClipCursor(&band);
}

void ButtonDown(HWND dialog, int x, int y)
{
    LevelsDialogState &s = LevelsDialog;
    s.previousX = x;
    s.held = MARK_NONE;
    const RECT *m = Markers();
    // The highlight is tested before the midtone and shadow, so where markers overlap the
    // highlight is grabbed first.
    static const int inputOrder[] = {MARK_IN_HIGHLIGHT, MARK_MIDTONE, MARK_IN_SHADOW};
    for (int marker : inputOrder)
        if (Holds(m[marker], x, y)) {
            s.held = marker;
            Confine(dialog, ID_LEVELS_HISTOGRAM);
            return;
        }
    static const int outputOrder[] = {MARK_OUT_HIGHLIGHT, MARK_OUT_SHADOW};
    for (int marker : outputOrder)
        if (Holds(m[marker], x, y)) {
            s.held = marker;
            Confine(dialog, ID_LEVELS_RAMP);
            return;
        }
}

int Clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

int ControlOf(int marker)
{
    for (const LevelField &field : kLevelFields)
        if (field.marker == marker)
            return field.control;
    return ID_LEVELS_MIDTONE;
}

// A shadow or highlight marker moved dx within its limits; the value goes
// into its field, whose change notification redraws.
void DragLevel(HWND dialog, int marker, int dx)
{
    RECT *m = Markers();
    bool input = IsInput(marker);
    int shadow = input ? MARK_IN_SHADOW : MARK_OUT_SHADOW, highlight = input ? MARK_IN_HIGHLIGHT : MARK_OUT_HIGHLIGHT;
    int origin = (input ? LevelsDialog.x0 : LevelsDialog.x3) - MARK_OFFSET;
    int left = m[marker].left;
    // Pixels are clamped first, and the resulting step moves the value one level per pixel. A
    // marker 10 pixels from its origin with dx -15 moves -10.
    if (marker == shadow)
        dx = Clamp(left + dx, origin, m[highlight].left - LEVELS_MIN_SPAN) - left;
    else
        dx = Clamp(left + dx, m[shadow].left + LEVELS_MIN_SPAN, origin + 255) - left;
    // Without movement, the field is not rewritten and no notification follows.
    if (dx == 0)
        return;
    int low, high;
    LimitsOf(Values(), marker, &low, &high);
    int value = Clamp(*ValueOf(Values(), marker) + dx, low, high);
    SetDlgItemInt(dialog, ControlOf(marker), UINT(value), TRUE);
}

void DragMidtone(HWND dialog, int dx)
{
    RECT *m = Markers();
    int shadow = m[MARK_IN_SHADOW].left, highlight = m[MARK_IN_HIGHLIGHT].left;
    // A span of 12 pixels or less leaves the midtone fixed, and otherwise it stays 4 pixels inside
    // each end.
    if (highlight - shadow <= 12)
        return;
    int left = Clamp(m[MARK_MIDTONE].left + dx, shadow + 4, highlight - 4);
    LevelsValues &v = Values();
    // Shadow edge 0, highlight edge 100 and midtone edge 25 give 0.25.
    v.position = Single(double(left - shadow) / (highlight - shadow));
    v.midtone = MidtoneOfPosition(&v.position, highlight - shadow);
    char text[HUNDREDTHS_TEXT_SIZE];
    FormatHundredths(text, v.midtone);
    SetDlgItemTextA(dialog, ID_LEVELS_MIDTONE, text);
    // The markers are placed here, because MidtoneTyped ignores the change notification while the
    // midtone is held.
    PlaceInputMarkers(dialog, MARK_MIDTONE);
}

void MouseMove(HWND dialog, int x)
{
    LevelsDialogState &s = LevelsDialog;
    if (s.held == MARK_NONE)
        return;
    int dx = x - s.previousX;
    if (s.held == MARK_MIDTONE)
        DragMidtone(dialog, dx);
    else
        DragLevel(dialog, s.held, dx);
    // previousX takes the pointer's x even when the drag was clamped, so motion past a limit is
    // dropped rather than carried.
    s.previousX = x;
}

void ButtonUp()
{
    // Releasing the cursor clip matches the Confine done by ButtonDown.
    ClipCursor(nullptr);
    LevelsDialog.held = MARK_NONE;
}

} // namespace

extern "C" INT_PTR CALLBACK Level(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Open(dialog);
        return TRUE;
    case WM_COMMAND:
        if (Command(dialog, LOWORD(wParam), HIWORD(wParam)))
            return TRUE;
        break;
    case WM_LBUTTONDOWN:
        // short keeps coordinates left of or above the client area negative.
        ButtonDown(dialog, short(LOWORD(lParam)), short(HIWORD(lParam)));
        return TRUE;
    case WM_MOUSEMOVE:
        MouseMove(dialog, short(LOWORD(lParam)));
        return TRUE;
    case WM_LBUTTONUP:
        ButtonUp();
        return TRUE;
    case WM_PAINT:
        // The histogram is redrawn only when the paint region reaches its outer rectangle.
        if (PaintReaches(dialog, LevelsDialog.outer))
            DrawLevelsHistogram(dialog);
        return TRUE;
    }
    // Unhandled commands and every other message go to the shared adjust handler.
    return HandleAdjustMessage(dialog, message, wParam, lParam, kLevelsKind) ? TRUE : FALSE;
}
