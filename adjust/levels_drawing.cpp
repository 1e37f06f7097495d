// Drawing the levels dialog: the histogram of the selected channel, the
// framed output ramp and the triangle markers under both.
#include "adjust/channel_ramp.h"
#include "adjust/levels_dialog.h"
#include "ds/source_state.h"
#include "res/resource_ids.h"

namespace {

const int kMarkerBitmaps[MARK_COUNT] = {IDB_LEVEL_SHADOW, IDB_LEVEL_MIDTONE, IDB_LEVEL_HIGHLIGHT, IDB_LEVEL_SHADOW,
                                        IDB_LEVEL_HIGHLIGHT};

void FillWhite(HDC dc, const RECT &r)
{
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void DrawMarker(HDC dc, int marker, const RECT &r)
{
    HBITMAP bitmap = LoadBitmapA(LibraryInstance, MAKEINTRESOURCEA(kMarkerBitmaps[marker]));
    if (bitmap == nullptr)
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (memory != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, r.left, r.top, MARK_SIZE, MARK_SIZE, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    DeleteObject(bitmap);
}

void DrawMarkers(HDC dc, int first, int last)
{
    const LevelsDialogState &s = LevelsDialog;
    for (int m = first; m <= last; m++)
        DrawMarker(dc, m, s.markers[s.selected][m]);
}

void RedrawMarkers(HWND dialog, const RECT *erase, int eraseCount, int first, int last)
{
    HDC dc = GetDC(dialog);
    for (int i = 0; i < eraseCount; i++)
        FillWhite(dc, erase[i]);
    DrawMarkers(dc, first, last);
    ReleaseDC(dialog, dc);
}

void DrawRamp(HDC dc)
{
    const LevelsDialogState &s = LevelsDialog;
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, s.x3 - 1, s.rampTop, nullptr);
    LineTo(dc, s.x3 - 1, s.rampBottom - 1);
    LineTo(dc, s.x3 + LEVELS_WIDTH, s.rampBottom - 1);
    LineTo(dc, s.x3 + LEVELS_WIDTH, s.rampTop);
    LineTo(dc, s.x3 - 1, s.rampTop);
    SelectObject(dc, old);
    DrawChannelRamp(dc, s.x3, s.rampTop + 1, s.rampBottom - 2, s.selected, LEVELS_WIDTH, 1.0f);
}

} // namespace

RECT InputMarker(int level)
{
    const LevelsDialogState &s = LevelsDialog;
    int left = s.x0 - MARK_OFFSET + level;
    return {left, s.bottom + 1, left + MARK_SIZE, s.bottom + 1 + MARK_SIZE};
}

RECT OutputMarker(int level)
{
    const LevelsDialogState &s = LevelsDialog;
    int left = s.x3 - MARK_OFFSET + level;
    return {left, s.rampBottom + 1, left + MARK_SIZE, s.rampBottom + 1 + MARK_SIZE};
}

void RedrawInputMarkers(HWND dialog, const RECT *erase, int eraseCount)
{
    RedrawMarkers(dialog, erase, eraseCount, MARK_IN_SHADOW, MARK_IN_HIGHLIGHT);
}

void RedrawOutputMarkers(HWND dialog, const RECT *erase, int eraseCount)
{
    RedrawMarkers(dialog, erase, eraseCount, MARK_OUT_SHADOW, MARK_OUT_HIGHLIGHT);
}

void DrawLevelsHistogram(HWND dialog)
{
    const LevelsDialogState &s = LevelsDialog;
    HDC dc = GetDC(dialog);
    RECT area = {s.x0, s.top, s.x0 + LEVELS_WIDTH, s.bottom};
    RECT inputBand = {s.x0 - 4, s.bottom, s.x0 + 260, s.bottom + 9};
    RECT outputBand = {s.x3 - 4, s.rampBottom, s.x3 + 260, s.rampBottom + 9};
    FillWhite(dc, area);
    FillWhite(dc, inputBand);
    FillWhite(dc, outputBand);
    HPEN pen = CreatePen(PS_SOLID, 1, ChannelColour(s.selected));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < LEVELS_WIDTH; i++) {
        MoveToEx(dc, s.x0 + i, s.bottom - 1, nullptr);
        LineTo(dc, s.x0 + i, s.heights[s.selected][i]);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    DrawRamp(dc);
    DrawMarkers(dc, 0, MARK_COUNT - 1);
    ReleaseDC(dialog, dc);
}
