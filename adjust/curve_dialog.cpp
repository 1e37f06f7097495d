// The tone curve dialog: five points per channel dragged in the graph box,
// straight segments or a gamma value instead of the smooth curve, and the
// curves composed after the tables the dialog found when it opened.
#include "adjust/curve_dialog.h"
#include <stdio.h>
#include "adjust/adjust_dialog.h"
#include "adjust/button_painter.h"
#include "adjust/channel_ramp.h"
#include "adjust/number_entry.h"
#include "adjust/tone_state.h"
#include "ds/exported_procs.h"
#include "ui/scan_settings.h"

// This single state is shared with the drawing code, which reads the box, channels, selection and
// polyline from it.
CurveDialogState CurveDialog;

namespace {

const char kBlankReadout[] = "   ";

// ShowGamma points value at the selected channel's gamma, so typing or scrolling changes only that
// channel.
AdjustField GammaField = {ID_CURVE_GAMMA, ID_CURVE_GAMMA_BAR, -CURVE_GAMMA_LIMIT, CURVE_GAMMA_LIMIT, nullptr};

CurveChannel &Selected()
{
    return CurveDialog.channels[CurveDialog.selected];
}

// Every curve's own table, composed into the current mode table.
void RecomputeTables()
{
    // Each channel's table is rebuilt from its points for the current CurveMode, and then all of
    // them are composed over AdjustBackup, the tables kept at opening, into the live mode table.
    for (CurveChannel &c : CurveDialog.channels)
        ComputeChannelTable(CurveDialog.box, CurveMode, &c);
    ComposeCurves(CurveDialog.channels, AdjustBackup, ModeTable(ScanSettings.Mode));
}

void ResetChannels()
{
    for (CurveChannel &c : CurveDialog.channels)
        ResetCurveChannel(CurveDialog.box, &c);
}

void ShowGamma(HWND dialog)
{
    GammaField.value = &Selected().gamma;
    WriteFieldValue(dialog, GammaField, Selected().gamma);
}

void EnableGamma(HWND dialog, bool on)
{
    EnableWindow(GetDlgItem(dialog, ID_CURVE_GAMMA_BAR), on);
    EnableWindow(GetDlgItem(dialog, ID_CURVE_GAMMA), on);
}

void Open(HWND dialog)
{
    OpenAdjustDialog(dialog);
    CurveDialogState &s = CurveDialog;
    s.modeFrame = ControlClientRect(dialog, ID_CURVE_MODE_FRAME);
    s.outer = ControlClientRect(dialog, ID_CURVE_OUTER);
    s.ramp = ControlClientRect(dialog, ID_CURVE_RAMP);
    RECT box = ControlClientRect(dialog, ID_CURVE_BOX);
    // Drawing stays one pixel inside the box control, so the control's own border is never painted
    // over.
    s.box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    ResetChannels();
    s.selected = 0;
    // No drag is running, so mouse moves only update the readout until a press hits a handle.
    s.drag.point = CURVE_NO_POINT;
    s.polylineCount = 0;
    // Each opening starts in smooth mode with gamma disabled; ShowGamma still fills the field so
    // that Validate finds a number in it.
    CurveMode = CURVE_SMOOTH;
    FillChannelList(dialog, ID_CURVE_CHANNEL, ScanSettings.Mode == MODE_COLOUR);
    EnableGamma(dialog, false);
    ShowGamma(dialog);
    // Composes the reset curves once at opening, so the mode table holds the curve result before
    // any preview.
    RecomputeTables();
}

// ---- mouse ----

// The cursor stays over the graph while the button is down.
void ConfineToBox(HWND dialog)
{
    RECT r;
    // Uses the box control's screen rectangle, inset by 1 pixel (2 at the top), for ClipCursor;
    // ButtonUp releases the clip.
    GetWindowRect(GetDlgItem(dialog, ID_CURVE_BOX), &r);
    r.left += 1;
    r.top += 2;
    r.right -= 1;
    r.bottom -= 1;
    ClipCursor(&r);
}

void ButtonDown(HWND dialog, int x, int y)
{
    CurveDialogState &s = CurveDialog;
    // In gamma mode the points follow the gamma value and cannot be dragged.
    if (CurveMode == CURVE_GAMMA)
        return;
    s.previous = {x, y};
    s.drag.point = CURVE_NO_POINT;
    // A hit on a handle starts a drag on a copy of that handle; the channel keeps its old handle
    // until ButtonUp.
    int hit = CurveHandleAt(Selected(), x, y);
    if (hit != CURVE_NO_POINT) {
        s.drag = {hit, Selected().handles[hit]};
        ConfineToBox(dialog);
        return;
    }
    if (!InCurveBox(s.box, x, y))
        return;
    ConfineToBox(dialog);
    // A click inside the box but off every handle moves the point that CurveGapPoint picks for
    // that x straight to the cursor; when it picks none, the cursor stays confined anyway.
    int point = CurveGapPoint(Selected(), x);
    if (point == CURVE_NO_POINT)
        return;
    EraseCurve(dialog);
    JumpCurvePoint(s.box, &Selected(), point, x, y);
    RedrawCurve(dialog);
    // The readout and the tables follow the point at once.
    RecomputeTables();
}

void ShowReadout(HWND dialog, int x, int y)
{
    const CurveDialogState &s = CurveDialog;
    if (!InCurveBox(s.box, x, y)) {
        SetDlgItemTextA(dialog, ID_CURVE_INPUT, kBlankReadout);
        SetDlgItemTextA(dialog, ID_CURVE_OUTPUT, kBlankReadout);
        return;
    }
    int w = BoxWidth(s.box), h = BoxHeight(s.box);
    // Maps the x offset onto 0..255: in a box 256 wide, x at left+128 gives 128*255/255 = 128.
    int input = (x - s.box.left) * 255 / (w - 1);
    // While dragging, the output comes from the cursor height (y at bottom-1 gives 0); otherwise
    // it is the selected channel's stored table value at that input.
    int output = s.drag.point != CURVE_NO_POINT ? (s.box.bottom - y - 1) * 255 / (h - 1)
                                                : s.channels[s.selected].table[input];
    char text[16];
    snprintf(text, sizeof text, "%d", input);
    SetDlgItemTextA(dialog, ID_CURVE_INPUT, text);
    snprintf(text, sizeof text, "%d", output);
    SetDlgItemTextA(dialog, ID_CURVE_OUTPUT, text);
}

void MouseMove(HWND dialog, int x, int y)
{
    CurveDialogState &s = CurveDialog;
    ShowReadout(dialog, x, y);
    if (s.drag.point != CURVE_NO_POINT) {
        EraseCurve(dialog);
        // The drag moves by the change since the last message, not to an absolute position, so
        // previous must be updated on every move.
        DragCurvePoint(s.box, &Selected(), &s.drag, x - s.previous.x, y - s.previous.y);
        RedrawCurve(dialog);
    }
    s.previous = {x, y};
}

void ButtonUp()
{
    CurveDialogState &s = CurveDialog;
    if (s.drag.point != CURVE_NO_POINT) {
        // The dragged handle is committed and the tables are recomputed only on release, so the
        // tables do not follow the drag while it runs.
        Selected().handles[s.drag.point] = s.drag.work;
        RecomputeTables();
    }
    // Releases the clip set by ButtonDown, also when no drag was running.
    ClipCursor(nullptr);
    s.drag.point = CURVE_NO_POINT;
}

// ---- commands ----

void ChannelChosen(HWND dialog)
{
    int channel = SelectedChannel(dialog, ID_CURVE_CHANNEL);
    // Choosing the channel that is already shown does nothing.
    if (channel == CurveDialog.selected)
        return;
    EraseCurve(dialog);
    CurveDialog.selected = channel;
    ShowGamma(dialog);
    RedrawCurve(dialog);
    // The ramp takes the new channel's colour; the tables need no recompute because no curve has
    // changed.
    DrawCurveRamp(dialog);
}

void Reset(HWND dialog)
{
    EraseCurve(dialog);
    ResetChannels();
    ShowGamma(dialog);
    RedrawCurve(dialog);
    RecomputeTables();
    // Reset keeps the current mode and only brings the gamma controls back in line with it.
    EnableGamma(dialog, CurveMode == CURVE_GAMMA);
}

void ChooseMode(HWND dialog, int mode)
{
    if (CurveMode == mode)
        return;
    // The invalidated frame repaints later, after CurveMode below has changed, so the new mode's
    // button draws pressed.
    RedrawWindow(dialog, &CurveDialog.modeFrame, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    EnableGamma(dialog, mode == CURVE_GAMMA);
    // Erases before the mode changes, removing what was drawn under the old mode.
    EraseCurve(dialog);
    CurveMode = mode;
    if (mode == CURVE_GAMMA)
        ShowGamma(dialog);
    RedrawCurve(dialog);
    RecomputeTables();
}

struct ModeButton {
    int control, mode;
};
const ModeButton kModeButtons[] = {
    {ID_CURVE_SEGMENTS_MODE, CURVE_SEGMENTS}, {ID_CURVE_GAMMA_MODE, CURVE_GAMMA}, {ID_CURVE_SMOOTH_MODE, CURVE_SMOOTH}};

bool Command(HWND dialog, int control, int notification)
{
    if (control == ID_CURVE_CHANNEL && notification == CBN_SELCHANGE) {
        ChannelChosen(dialog);
        return true;
    }
    if (notification != BN_CLICKED)
        return false;
    if (control == ID_CURVE_RESET) {
        Reset(dialog);
        return true;
    }
    for (const ModeButton &b : kModeButtons)
        if (b.control == control) {
            ChooseMode(dialog, b.mode);
            return true;
        }
    return false;
}

// ---- the shared layer's callbacks ----

void GammaChanged(HWND dialog, int)
{
    // Called after the new gamma has been stored in the selected channel; the curve is drawn again
    // from it and the tables follow.
    EraseCurve(dialog);
    RedrawCurve(dialog);
    RecomputeTables();
}

void Apply(HWND, bool confirmed)
{
    // Recomputes even though edits already did, so the tables match the state at this moment.
    RecomputeTables();
    if (confirmed) {
        // On OK, CopyBlueToFourth runs and the mode returns to smooth, as it does on cancel.
        CopyBlueToFourth(ScanSettings.Mode);
        CurveMode = CURVE_SMOOTH;
    }
}

void Cancel(HWND)
{
    CancelAdjustment(ScanSettings.Mode);
    // CurveMode is global and the button painter reads it, so both closing paths set it back to
    // smooth.
    CurveMode = CURVE_SMOOTH;
}

// The gamma field is checked whether or not gamma mode is on.
bool Validate(HWND dialog)
{
    // Overrides the default check, which would skip the gamma field while it is disabled outside
    // gamma mode.
    FetchNumberText(dialog, ID_CURVE_GAMMA);
    return ValidateInteger(dialog, ID_CURVE_GAMMA, -CURVE_GAMMA_LIMIT, CURVE_GAMMA_LIMIT);
}

const AdjustDialogKind kCurveKind = {&GammaField, 1, ID_CURVE_PREVIEW, GammaChanged, Apply, Cancel, Validate};

// Cast to short so that negative client coordinates keep their sign.
int MouseX(LPARAM lParam) { return short(LOWORD(lParam)); }
int MouseY(LPARAM lParam) { return short(HIWORD(lParam)); }

} // namespace

extern "C" INT_PTR CALLBACK Curve(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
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
        ButtonDown(dialog, MouseX(lParam), MouseY(lParam));
        return TRUE;
    case WM_MOUSEMOVE:
        MouseMove(dialog, MouseX(lParam), MouseY(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        ButtonUp();
        return TRUE;
    case WM_PAINT:
        // The paint is validated first; the graph is drawn again only when the update region
        // reaches the outer frame.
        if (PaintReaches(dialog, CurveDialog.outer))
            PaintCurve(dialog);
        return TRUE;
    case WM_DRAWITEM:
        DrawAdjustButton(reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        return TRUE;
    }
    // Everything else, including the gamma edit and bar, OK, preview and cancel, goes to the
    // shared handler.
    return HandleAdjustMessage(dialog, message, wParam, lParam, kCurveKind) ? TRUE : FALSE;
}
