// The main scanner dialog procedure: initialisation, painting, the
// animation timer and the mouse over the pane. Commands are in
// main_dialog_commands.cpp.
#include "ui/main_dialog.h"
#include "adjust/adjust_dialog.h"
#include "adjust/button_painter.h"
#include "adjust/tone_state.h"
#include "device/identify.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/source_state.h"
#include "scan/preview_image.h"
#include "scan/scan_window.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"

MainDialogState Dialog = {1, 9600, -1, STORED_PRESCAN_NONE, false, 0, 0};
bool SelectionAnimation;

namespace {

PreviewTarget PaneTarget(HWND dialog)
{
    return {dialog, GetDlgItem(dialog, CONTROL_PANE), Pane.paneWidth, Pane.paneHeight, Pane.zoomed};
}

// The prescan and zoom files tell what the check box 748 shows.
void UpdatePreviewControls(HWND dialog)
{
    ApplyModeVisibility(dialog);
    CheckDlgButton(dialog, ID_SHOW_PRESCAN, Pane.zoomed ? BST_UNCHECKED : BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, ID_SHOW_PRESCAN), Pane.zoomed && !Dialog.disabled);
}

void ReadStoredPrescanKind()
{
    PreviewFileHeader header;
    Dialog.storedPrescanKind = ReadPreviewHeader(false, &header) ? int(header.layout) : STORED_PRESCAN_NONE;
}

void ShowProductName(HWND dialog)
{
    SetDlgItemTextA(dialog, ID_PRODUCT, ScannerPresent() ? Identification.displayName : "");
}

void InitialiseDialog(HWND dialog)
{
    SelectionAnimation = true;
    CentreDialog(dialog, CENTRE_ON_SCREEN);
    DecodeHueSatValues();
    ResetZoom();
    ReadStoredPrescanKind();
    ShowProductName(dialog);
    bool feeder = ScanSettings.Source == SOURCE_FEEDER;
    EnableWindow(GetDlgItem(dialog, ID_PRESCAN), !feeder);
    EnableWindow(GetDlgItem(dialog, ID_ZOOM), !feeder);
    FillFixedLists(dialog);
    CheckDlgButton(dialog, ID_AUTO_TONE, ScanSettings.Automatic == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ID_DEFAULT_TONE, BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, ID_DEFAULT_TONE), FALSE);
    CheckDlgButton(dialog, ID_SHOW_PRESCAN, BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, ID_SHOW_PRESCAN), FALSE);
    MeasurePane(dialog);
    Dialog.disabled = MainDialogWithoutScanner = false;
    if (ScannerPresent()) {
        Dialog.maxVertical = feeder ? Identification.opticalResolution : Identification.maxResolution;
        FillSourceList(dialog);
        BuildModeList(dialog);
        WriteResolutionFields(dialog);
        ComputeArea(dialog);
    } else {
        DisableAll(dialog);
    }
    ApplyModeVisibility(dialog);
    StartAnimationTimer(dialog);
    Job.imageInformation = false;
}

bool PaintTouchesFrame(const RECT &painted)
{
    RECT overlap;
    return IntersectRect(&overlap, &painted, &Pane.frame) != 0;
}

void PaintPane(HWND dialog)
{
    HDC dc = GetDC(dialog);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, Pane.frame.left, Pane.frame.top, Pane.frame.right + 1, Pane.frame.bottom + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    ReleaseDC(dialog, dc);
    ClearRulerStrips(dialog);
    if (!Pane.zoomed)
        DrawRulers(dialog);
    ComputeArea(dialog);
    RefreshPreviewAndTone(dialog);
    ShowFreeSpace(dialog);
}

void Paint(HWND dialog)
{
    PAINTSTRUCT ps;
    BeginPaint(dialog, &ps);
    RECT painted = ps.rcPaint;
    EndPaint(dialog, &ps);
    if (PaintTouchesFrame(painted) && ScannerPresent())
        PaintPane(dialog);
}

void Tick(HWND dialog, UINT_PTR id)
{
    if (SelectionAnimation && ScannerPresent() && int(id) == Dialog.timer && GetActiveWindow() == dialog)
        AnimateOutline(dialog);
}

bool PaneScannerPresent()
{
    return ScannerPresent();
}

// The mouse over the pane. Presses elsewhere go to the default handling.
bool Mouse(HWND dialog, UINT message, LPARAM lParam)
{
    int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    switch (message) {
    case WM_MOUSEMOVE:
        return PaneMouseMove(dialog, x, y);
    case WM_LBUTTONDOWN:
        return ScannerPresent() && PaneButtonDown(dialog, x, y);
    case WM_LBUTTONUP:
        return PaneButtonUp(dialog, x, y);
    default:
        return ScannerPresent() && PaneDoubleClick(dialog, x, y);
    }
}

} // namespace

void RefreshPreview(HWND dialog)
{
    if (DrawPreviewImage(PaneTarget(dialog))) {
        DrawOutline(dialog);
        UpdatePreviewControls(dialog);
    }
}

void RefreshPreviewAndTone(HWND dialog)
{
    RefreshPreview(dialog);
    CheckDlgButton(dialog, ID_DEFAULT_TONE, BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, ID_DEFAULT_TONE), FALSE);
    if (ToneAtDefault(ScanSettings.Mode)) {
        CheckDlgButton(dialog, ID_AUTO_TONE, BST_UNCHECKED);
        ScanSettings.Automatic = 1;
    } else {
        CheckDlgButton(dialog, ID_DEFAULT_TONE, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, ID_DEFAULT_TONE), !Dialog.disabled);
    }
}

void StopAnimationTimer(HWND dialog)
{
    if (Dialog.timer >= 0)
        KillTimer(dialog, UINT_PTR(Dialog.timer));
    Dialog.timer = -1;
}

void StartAnimationTimer(HWND dialog)
{
    StopAnimationTimer(dialog);
    for (int id = 0; id < TIMER_ID_LIMIT; id++)
        if (SetTimer(dialog, UINT_PTR(id), ANIMATION_TICK_MS, nullptr) != 0) {
            Dialog.timer = id;
            return;
        }
}

extern "C" INT_PTR CALLBACK Setting(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    MainDialog = dialog;
    switch (message) {
    case WM_INITDIALOG:
        PaneCallbacks = {ComputeArea, StopAnimationTimer, StartAnimationTimer, PaneScannerPresent};
        PreviewRedraw = RefreshPreview;
        InitialiseDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        return HandleDialogCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_TIMER:
        Tick(dialog, wParam);
        return TRUE;
    case WM_HSCROLL:
        HandleScroll(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam), short(HIWORD(wParam)));
        return TRUE;
    case WM_PAINT:
        Paint(dialog);
        return TRUE;
    case WM_DESTROY:
        StopAnimationTimer(dialog);
        return TRUE;
    case WM_DRAWITEM:
        if (ScannerPresent())
            DrawAdjustButton(reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        return TRUE;
    case WM_SETCURSOR:
        // Over the pane the mouse handlers choose the cursor; the controls
        // keep their own.
        if (reinterpret_cast<HWND>(wParam) != dialog)
            return FALSE;
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return Mouse(dialog, message, lParam);
    default:
        if (!SelectionAnimation)
            SelectionAnimation = true;
        return FALSE;
    }
}
