// Dialog 970: hue, saturation and lightness. Its values are added to the
// stored ones, which the preview and colour scans apply per pixel; six
// swatches of the primary and secondary colours show the values entered.
#include <string.h>
#include "adjust/adjust_dialog.h"
#include "adjust/tone_dialogs.h"
#include "adjust/tone_state.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "scan/pixel_routines.h"
#include "scan/preview_image.h"

namespace {

enum { HUE_STEP = 60, MASTER_FACTOR = 3 };

// Red, yellow, green, cyan, blue, magenta, as red, green, blue.
const uint8_t kSwatchColours[HS_SWATCH_COUNT][3] = {
    {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};

HueSatValueArrays Working;
int Entry, Factor;
uint8_t SwatchLines[HS_SWATCH_COUNT][HS_SWATCH_PIXELS * 3];   // blue, green, red
RECT SwatchSize;

AdjustField Fields[] = {
    {ID_HS_HUE, ID_HS_HUE_BAR, -HUE_LIMIT, HUE_LIMIT, &Working.Hue[0]},
    {ID_HS_SATURATION, ID_HS_SATURATION_BAR, -PERCENT_LIMIT, PERCENT_LIMIT, &Working.Saturation[0]},
    {ID_HS_LIGHTNESS, ID_HS_LIGHTNESS_BAR, -PERCENT_LIMIT, PERCENT_LIMIT, &Working.Lightness[0]},
};

void FillSwatchLines()
{
    for (int s = 0; s < HS_SWATCH_COUNT; s++)
        for (int p = 0; p < HS_SWATCH_PIXELS; p++) {
            uint8_t *pixel = SwatchLines[s] + p * 3;
            pixel[0] = kSwatchColours[s][2];
            pixel[1] = kSwatchColours[s][1];
            pixel[2] = kSwatchColours[s][0];
        }
}

// One row with the master entry's working values, repeated down the inside
// of the swatch's frame. A swatch wider than its line shows the line only.
void DrawSwatch(HWND dialog, int swatch, BITMAPINFO *info, int pixels)
{
    uint8_t *row = reinterpret_cast<uint8_t *>(info) + info->bmiHeader.biSize;
    memcpy(row, SwatchLines[swatch], size_t(pixels) * 3);
    AdjustHueSat(row, uint16_t(pixels * 3), 1, uint16_t((Working.Hue[0] + 360) % 360),
                 uint16_t(Working.Saturation[0] + 100), uint16_t(Working.Lightness[0] + 100), BYTE_ORDER_BGR);
    HWND control = GetDlgItem(dialog, ID_HS_FIRST_SWATCH + swatch);
    HDC dc = GetDC(control);
    for (int y = 1; y <= SwatchSize.bottom - 2; y++)
        SetDIBitsToDevice(dc, 1, y, DWORD(pixels), 1, 0, 0, 0, 1, row, info, DIB_RGB_COLORS);
    ReleaseDC(control, dc);
}

void DrawSwatches(HWND dialog)
{
    int pixels = SwatchSize.right - 2;
    if (pixels > HS_SWATCH_PIXELS)
        pixels = HS_SWATCH_PIXELS;
    HGLOBAL bitmap = BuildOneRowBitmap(false, pixels);
    BITMAPINFO *info = bitmap != nullptr ? static_cast<BITMAPINFO *>(GlobalLock(bitmap)) : nullptr;
    if (info != nullptr)
        for (int swatch = 0; swatch < HS_SWATCH_COUNT; swatch++)
            DrawSwatch(dialog, swatch, info, pixels);
    if (bitmap != nullptr) {
        GlobalUnlock(bitmap);
        GlobalFree(bitmap);
        OneRowBitmap = nullptr;
    }
}

void ValueChanged(HWND dialog, int)
{
    DrawSwatches(dialog);
}

void Apply(HWND dialog, bool confirmed)
{
    if (!confirmed)
        DrawSwatches(dialog);
    ComposeHueSat(Working, confirmed);
}

// The decoded record undoes a preview.
void Cancel(HWND)
{
    DecodeHueSatValues();
}

const AdjustDialogKind kKind = {Fields, 3, ID_HS_PREVIEW, ValueChanged, Apply, Cancel, nullptr};

void ShowEntry(HWND dialog, int entry)
{
    Entry = entry;
    Factor = entry == 0 ? MASTER_FACTOR : 1;
    Fields[0].minimum = -HUE_STEP * Factor;
    Fields[0].maximum = HUE_STEP * Factor;
    int32_t *values[] = {&Working.Hue[entry], &Working.Saturation[entry], &Working.Lightness[entry]};
    for (int i = 0; i < 3; i++) {
        Fields[i].value = values[i];
        WriteFieldValue(dialog, Fields[i], *values[i]);
        SetFieldBar(dialog, Fields[i]);
    }
}

// A disabled entry button is never chosen, whatever sent its click.
void ChooseEntry(HWND dialog, int entry)
{
    if (entry == Entry || !IsWindowEnabled(GetDlgItem(dialog, ID_HS_MASTER + entry)))
        return;
    CheckDlgButton(dialog, ID_HS_MASTER + Entry, BST_UNCHECKED);
    ShowEntry(dialog, entry);
    CheckDlgButton(dialog, ID_HS_MASTER + entry, BST_CHECKED);
}

// Only the master entry can be edited: the colour entries stay as stored.
void Open(HWND dialog)
{
    CentreDialog(dialog, CENTRE_LEFT_QUARTER);
    Working = HueSatValueArrays();
    FillSwatchLines();
    for (int id = ID_HS_RED; id <= ID_HS_MAGENTA; id++)
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    GetClientRect(GetDlgItem(dialog, ID_HS_FIRST_SWATCH), &SwatchSize);
    Entry = -1;
    ShowEntry(dialog, 0);
    CheckDlgButton(dialog, ID_HS_MASTER, BST_CHECKED);
}

// The dialog paints first; the swatches go over their frames' insides.
void Paint(HWND dialog)
{
    PAINTSTRUCT ps;
    BeginPaint(dialog, &ps);
    EndPaint(dialog, &ps);
    RECT client, overlap;
    GetClientRect(dialog, &client);
    if (IntersectRect(&overlap, &ps.rcPaint, &client))
        DrawSwatches(dialog);
}

} // namespace

extern "C" INT_PTR CALLBACK HueSat(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Open(dialog);
        return TRUE;
    case WM_PAINT:
        Paint(dialog);
        return TRUE;
    case WM_HSCROLL:
        HandleAdjustMessage(dialog, message, wParam, lParam, kKind);
        DrawSwatches(dialog);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= ID_HS_MASTER && LOWORD(wParam) <= ID_HS_MAGENTA) {
            ChooseEntry(dialog, LOWORD(wParam) - ID_HS_MASTER);
            return TRUE;
        }
        return HandleAdjustMessage(dialog, message, wParam, lParam, kKind);
    default:
        return HandleAdjustMessage(dialog, message, wParam, lParam, kKind);
    }
}
