// The rulers above and left of the pane, in inches or centimetres, the
// prescan marker that ends the left ruler, and clearing the pane and the
// ruler strips. The rulers are drawn in logical units stretched over the
// pane, so the same tick table fits any pane size.
#include <stdio.h>
#include "device/identify.h"
#include "res/resource_ids.h"
#include "ds/source_state.h"
#include "ui/pane_shared.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"

namespace {

enum { UNIT_CENTIMETRE = 1 };

// Logical size of the pane and the last tick the left ruler can reach.
struct RulerScale {
    int extentX, extentY;
    int lastTick;
};

// By unit, then by model: the 600-dpi (A4) bed, the 400-dpi bed.
const RulerScale kRulerScales[2][2] = {
    {{66, 233, 46}, {68, 280, 56}},
    {{84, 297, 59}, {86, 356, 71}},
};

// The ruler's ratio is single precision; x87 registers would keep more.
float Single(float v)
{
    volatile float stored = v;
    return stored;
}

// The left ruler reaches only as far down as the prescan does.
int LeftRulerTicks(const RulerScale &scale)
{
    float reach = Single(float(Pane.prescanRows) / float(Pane.paneHeight));
    int ticks = int(Single(reach * scale.lastTick + 1.0f));
    return ticks < scale.lastTick ? ticks : scale.lastTick;
}

void Tick(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void Label(HDC dc, int x, int y, int value)
{
    char text[12];
    int length = snprintf(text, sizeof text, "%d", value);
    TextOutA(dc, x, y, text, length);
}

void DrawInchTicks(HDC dc, const RulerScale &scale, int leftTicks)
{
    for (int i = 0; i <= scale.extentX; i += 2) {
        if (i % 8 == 0) {
            Tick(dc, i, 0, i, -13);
            Label(dc, i - 1, -27, i / 8);
        } else {
            Tick(dc, i, 0, i, -6);
        }
    }
    for (int i = 0; i <= leftTicks; i++) {
        int y = 5 * i;
        if (i % 4 == 0) {
            Tick(dc, 0, y, -4, y);
            Label(dc, i >= 40 ? -10 : -8, y - 8, i / 4);
        } else {
            Tick(dc, 0, y, -2, y);
        }
    }
}

void DrawCentimetreTicks(HDC dc, const RulerScale &scale, int leftTicks)
{
    for (int i = 0; i <= scale.extentX; i += 2) {
        if (i % 16 == 0) {
            Tick(dc, i, 0, i, -16);
            Label(dc, i - 2, -34, i / 4);
        } else {
            Tick(dc, i, 0, i, i % 8 == 0 ? -9 : -5);
        }
    }
    for (int i = 0; i <= leftTicks; i++) {
        int y = 5 * i;
        if (i % 4 == 0) {
            Tick(dc, 0, y, -6, y);
            Label(dc, i >= 20 ? -14 : -10, y - 8, i / 2);
        } else {
            Tick(dc, 0, y, i % 2 == 0 ? -4 : -2, y);
        }
    }
}

void DrawTicks(HWND dialog, const RulerScale &scale, bool centimetres)
{
    HDC dc = GetDC(dialog);
    if (dc == nullptr)
        return;
    int saved = SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, scale.extentX, scale.extentY, nullptr);
    SetViewportOrgEx(dc, Pane.pane.left - 1, Pane.pane.top - 1, nullptr);
    SetViewportExtEx(dc, Pane.paneWidth - 1, Pane.paneHeight - 1, nullptr);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    if (font != nullptr)
        SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int leftTicks = LeftRulerTicks(scale);
    if (centimetres)
        DrawCentimetreTicks(dc, scale, leftTicks);
    else
        DrawInchTicks(dc, scale, leftTicks);
    RestoreDC(dc, saved);
    ReleaseDC(dialog, dc);
}

// The marker hangs below the last prescanned row, in the strip's
// coordinates; drawn on the dialog so a short strip control cannot cut it.
void DrawMarker(HWND dialog)
{
    int id = Pane.markerDrag ? IDB_MARKER_DRAGGED : IDB_MARKER;
    HBITMAP bitmap = LoadBitmapA(LibraryInstance, MAKEINTRESOURCEA(id));
    if (bitmap == nullptr)
        return;
    HDC dc = GetDC(dialog);
    if (dc != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        if (memory != nullptr) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            StretchBlt(dc, Pane.strip.left + 1, Pane.strip.top + Pane.prescanRows, Pane.markerWidth,
                       Pane.markerHeight, memory, 0, 0, MARKER_BITMAP_WIDTH, MARKER_BITMAP_HEIGHT, SRCCOPY);
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
        ReleaseDC(dialog, dc);
    }
    DeleteObject(bitmap);
}

void FillWhite(HDC dc, int left, int top, int right, int bottom)
{
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

} // namespace

void DrawRulers(HWND dialog)
{
    // A zoomed picture shows part of the bed: the rulers would not fit it.
    if (Pane.zoomed || Pane.paneWidth <= 1 || Pane.paneHeight <= 1 || BedLength() <= 0)
        return;
    bool centimetres = ScanSettings.Unit == UNIT_CENTIMETRE;
    const RulerScale &scale = kRulerScales[centimetres ? 1 : 0][ThisModel.a4Family ? 0 : 1];
    DrawTicks(dialog, scale, centimetres);
    DrawMarker(dialog);
    ScanSettings.PrescanLength = RoundPane(double(Pane.prescanRows) * BedLength() / Pane.paneHeight);
}

void ClearMarkerTrack(HWND dialog, int fromRow, int toRow)
{
    HDC dc = GetDC(dialog);
    if (dc == nullptr)
        return;
    int top = fromRow < toRow ? fromRow : toRow;
    // The marker hangs below its row: the old one's lower part goes too.
    int bottom = (fromRow < toRow ? toRow : fromRow) + Pane.markerHeight;
    // From inside the frame's border, as the ruler strips are cleared.
    FillWhite(dc, Pane.frame.left + 1, Pane.pane.top + top, Pane.pane.left, Pane.pane.top + bottom);
    ReleaseDC(dialog, dc);
}

void ClearPane(HWND dialog)
{
    HWND pane = GetDlgItem(dialog, CONTROL_PANE);
    HDC dc = pane != nullptr ? GetDC(pane) : nullptr;
    if (dc == nullptr)
        return;
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 1, 1, Pane.paneWidth - 1, Pane.paneHeight - 1);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    ReleaseDC(pane, dc);
}

void ClearRulerStrips(HWND dialog)
{
    HWND frame = GetDlgItem(dialog, CONTROL_PANE_FRAME);
    HDC dc = frame != nullptr ? GetDC(frame) : nullptr;
    if (dc == nullptr)
        return;
    const RECT &f = Pane.frame;
    FillWhite(dc, 1, 1, f.right - f.left, Pane.pane.top - f.top + 1);
    FillWhite(dc, 1, 1, Pane.pane.left - f.left + 1, f.bottom - f.top);
    ReleaseDC(frame, dc);
}
