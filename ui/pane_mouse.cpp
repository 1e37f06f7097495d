// The mouse over the preview pane: which part of the selection the pointer
// is over and the cursor that says so, drawing, moving and resizing the
// selection, double click for the whole picture, and dragging the prescan
// marker. A drag confines the pointer and holds the mouse capture, so its
// release arrives wherever it happens and nothing leaves the pointer
// confined after it.
#include <stdlib.h>
#include "ds/source_state.h"
#include "ui/pane_shared.h"
#include "ui/preview_pane.h"

namespace {

enum { MARKER_COLUMN_WIDTH = 32, MARKER_TRAVEL_BELOW = 16 };

bool Inside(const RECT &r, int x, int y)
{
    POINT p = {x, y};
    return PtInRect(&r, p) != FALSE;
}

HCURSOR SystemCursor(LPCSTR id) { return LoadCursorA(nullptr, id); }

HCURSOR ZoneCursor(int zone)
{
    switch (zone) {
    case ZONE_INSIDE: return PaneCursors[1];
    case ZONE_SIDE: return SystemCursor(IDC_SIZEWE);
    case ZONE_TOP_BOTTOM: return SystemCursor(IDC_SIZENS);
    case ZONE_MAIN_DIAGONAL: return SystemCursor(IDC_SIZENWSE);
    case ZONE_OTHER_DIAGONAL: return SystemCursor(IDC_SIZENESW);
    case ZONE_PANE: return PaneCursors[0];
    default: return ArrowCursor != nullptr ? ArrowCursor : SystemCursor(IDC_ARROW);
    }
}

// Over the band around the selection: a side, the top or bottom, or a
// corner; a later test that holds wins.
int BandZone(const RECT &s, int x, int y)
{
    const int m = OUTER_MARGIN, midX = (s.left + s.right) / 2, midY = (s.top + s.bottom) / 2;
    int zone = ZONE_SIDE;
    if (s.top + m < y && y < s.bottom - m)
        zone = ZONE_SIDE;
    if (s.left + m < x && x < s.right - m)
        zone = ZONE_TOP_BOTTOM;
    if ((y <= s.top + m && x <= s.left + m && y <= midY && x <= midX) ||
        (y >= s.bottom - m && x >= s.right - m && y > midY && x > midX))
        zone = ZONE_MAIN_DIAGONAL;
    if ((y <= s.top + m && x >= s.right - m && y <= midY && x > midX) ||
        (y >= s.bottom - m && x <= s.left + m && y > midY && x <= midX))
        zone = ZONE_OTHER_DIAGONAL;
    return zone;
}

// The zone of a pointer position; over the band also which half of the
// selection it is nearer, which decides the edges a resize moves.
void HitTest(int x, int y)
{
    const RECT s = OrderedSelection();
    if (Inside(s, x, y)) {
        Pane.zone = ZONE_INSIDE;
    } else if (Inside(Pane.outer, x, y)) {
        Pane.zone = BandZone(s, x, y);
        Pane.rightHalf = x > (s.left + s.right) / 2;
        Pane.bottomHalf = y > (s.top + s.bottom) / 2;
    } else {
        Pane.zone = Inside(Pane.area, x, y) ? ZONE_PANE : ZONE_OUTSIDE;
    }
}

void ShowZoneCursor()
{
    if (Pane.zone != Pane.lastZone) {
        SetCursor(ZoneCursor(Pane.zone));
        Pane.lastZone = Pane.zone;
    }
}

RECT ScreenRect(HWND dialog, RECT r)
{
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

void Notify(void (*hook)(HWND), HWND dialog)
{
    if (hook != nullptr)
        hook(dialog);
}

bool ScannerPresent()
{
    return PaneCallbacks.scannerPresent == nullptr || PaneCallbacks.scannerPresent();
}

void Confine(HWND dialog, const RECT &screen)
{
    ClipCursor(&screen);
    SetCapture(dialog);
}

// The pane's screen rectangle, or while zoomed the part of it the zoomed
// picture covers.
void ConfineToPicture(HWND dialog)
{
    RECT r = ScreenRect(dialog, Pane.pane);
    if (Pane.zoomed) {
        r.right = r.left + (Pane.area.right - Pane.area.left) + 1;
        r.bottom = r.top + (Pane.area.bottom - Pane.area.top) + 1;
    }
    Confine(dialog, r);
}

LONG KeepInside(LONG v, LONG low, LONG high)
{
    if (v <= low)
        return low + 1;
    if (v >= high)
        return high - 1;
    return v;
}

// ---- the selection ----

void StartSelectionDrag(HWND dialog, bool move)
{
    Pane.selectionDrag = true;
    Pane.moveDrag = move;
    Pane.buttonDown = true;
    Notify(PaneCallbacks.stopTimer, dialog);
    ConfineToPicture(dialog);
    Notify(PaneCallbacks.areaChanged, dialog);
}

void GrabSelection(int x, int y)
{
    const RECT s = OrderedSelection();
    Pane.selection = s;
    Pane.grabX = abs(s.left - x);
    Pane.grabY = abs(s.top - y);
    Pane.grabWidth = s.right - s.left;
    Pane.grabHeight = s.bottom - s.top;
    SetCursor(PaneCursors[2]);
}

void StartNewSelection(HWND dialog, int x, int y)
{
    if (x == Pane.area.left)
        x++;
    if (y == Pane.area.top)
        y++;
    DrawOutline(dialog);
    Pane.selection = {x, y, x, y};
    DrawOutline(dialog);
    SetCursor(PaneCursors[0]);
    Pane.zone = ZONE_PANE;
}

// The selection follows the pointer at the grab offsets; an edge pushed
// against the picture's edge stays one pixel inside it, so the selection
// shrinks there rather than stopping.
void MoveSelection(HWND dialog)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(dialog, &p);
    DrawOutline(dialog);
    const RECT &a = Pane.area;
    RECT &s = Pane.selection;
    s.left = p.x - Pane.grabX;
    s.top = p.y - Pane.grabY;
    s.right = s.left + Pane.grabWidth;
    s.bottom = s.top + Pane.grabHeight;
    if (s.left <= a.left)
        s.left = a.left + 1;
    if (s.top <= a.top)
        s.top = a.top + 1;
    if (s.right >= a.right)
        s.right = a.right - 1;
    if (s.bottom >= a.bottom)
        s.bottom = a.bottom - 1;
    DrawOutline(dialog);
}

void ShowDiagonalCursor()
{
    const RECT &s = Pane.selection;
    bool mainDiagonal = (s.right >= s.left) == (s.bottom >= s.top);
    SetCursor(SystemCursor(mainDiagonal ? IDC_SIZENWSE : IDC_SIZENESW));
}

// The edges the zone and the halves chose follow the pointer; the
// selection may turn inside out until the release orders it.
void ResizeSelection(HWND dialog, int x, int y)
{
    const RECT &a = Pane.area;
    x = KeepInside(x, a.left, a.right);
    y = KeepInside(y, a.top, a.bottom);
    DrawOutline(dialog);
    RECT &s = Pane.selection;
    if (Pane.zone != ZONE_TOP_BOTTOM)
        (Pane.rightHalf ? s.right : s.left) = x;
    if (Pane.zone != ZONE_SIDE)
        (Pane.bottomHalf ? s.bottom : s.top) = y;
    if (Pane.zone == ZONE_MAIN_DIAGONAL || Pane.zone == ZONE_OTHER_DIAGONAL)
        ShowDiagonalCursor();
    DrawOutline(dialog);
    Notify(PaneCallbacks.areaChanged, dialog);
}

// A selection thinner than two pixels becomes one pixel thick around its
// middle, kept inside the picture. Only the thin direction is touched: a
// long thin selection along an edge keeps its length.
void SettleThin(LONG *low, LONG *high, LONG pictureLow, LONG pictureHigh)
{
    if (*high - *low >= 2)
        return;
    *low = (*low + *high) / 2 - 1;
    *high = *low + 1;
    if (*low <= pictureLow) {
        *low = pictureLow + 1;
        *high = *low + 1;
    }
    if (*high >= pictureHigh - 1) {
        *high = pictureHigh - 1;
        *low = *high - 1;
    }
}

void SettleSelection(HWND dialog)
{
    DrawOutline(dialog);
    RECT s = OrderedSelection();
    SettleThin(&s.top, &s.bottom, Pane.area.top, Pane.area.bottom);
    SettleThin(&s.left, &s.right, Pane.area.left, Pane.area.right);
    Pane.selection = s;
    DrawOutline(dialog);
    Notify(PaneCallbacks.areaChanged, dialog);
}

// ---- the prescan marker ----

void StartMarkerDrag(HWND dialog, int y)
{
    Pane.markerDrag = true;
    Pane.buttonDown = true;
    Pane.markerGrab = y - Pane.pane.top - Pane.prescanRows;
    RECT pane = ScreenRect(dialog, Pane.pane);
    RECT column = {pane.left - MARKER_COLUMN_WIDTH, pane.top + OneInchRows(), pane.left,
                   pane.bottom + MARKER_TRAVEL_BELOW};
    Confine(dialog, column);
    DrawRulers(dialog);
    Notify(PaneCallbacks.stopTimer, dialog);
}

// Not above one inch of the bed, not below the pane's bottom.
void MoveMarker(HWND dialog, int y)
{
    int rows = y - Pane.pane.top - Pane.markerGrab;
    if (rows < Pane.prescanRows) {
        int highest = OneInchRows();
        rows = rows > highest ? rows : highest;
    } else {
        rows = rows < Pane.paneHeight ? rows : Pane.paneHeight;
    }
    ClearMarkerTrack(dialog, Pane.prescanRows, rows);
    Pane.prescanRows = rows;
    DrawRulers(dialog);
}

// A drag whose capture went elsewhere (another window took it) never sees
// its release: it ends at the next move over the dialog instead.
bool CaptureLost(HWND dialog)
{
    return GetCapture() != dialog;
}

} // namespace

bool PaneMouseMove(HWND dialog, int x, int y)
{
    if ((Pane.selectionDrag || Pane.markerDrag) && CaptureLost(dialog))
        return PaneButtonUp(dialog, x, y);
    if (Pane.markerDrag) {
        MoveMarker(dialog, y);
    } else if (Pane.selectionDrag) {
        if (Pane.moveDrag)
            MoveSelection(dialog);
        else
            ResizeSelection(dialog, x, y);
    } else if (!Pane.buttonDown) {
        HitTest(x, y);
        ShowZoneCursor();
    }
    return true;
}

bool PaneButtonDown(HWND dialog, int x, int y)
{
    if (!ScannerPresent())
        return false;
    if (Pane.selectionDrag || Pane.markerDrag)
        PaneButtonUp(dialog, x, y);
    if (Inside(Pane.strip, x, y)) {
        // A zoomed picture has no prescan to set the length of.
        if (!Pane.zoomed)
            StartMarkerDrag(dialog, y);
        return true;
    }
    // The zone of this very position decides, moved to or not.
    HitTest(x, y);
    if (Pane.zone == ZONE_INSIDE)
        GrabSelection(x, y);
    else if (Pane.zone == ZONE_PANE)
        StartNewSelection(dialog, x, y);
    else if (Pane.zone == ZONE_OUTSIDE)
        return false;
    StartSelectionDrag(dialog, Pane.zone == ZONE_INSIDE);
    return true;
}

bool PaneButtonUp(HWND dialog, int x, int y)
{
    if (!Pane.selectionDrag && !Pane.markerDrag)
        return false;
    bool marker = Pane.markerDrag;
    Pane.selectionDrag = Pane.moveDrag = Pane.markerDrag = Pane.buttonDown = false;
    ClipCursor(nullptr);
    if (GetCapture() == dialog)
        ReleaseCapture();
    if (marker)
        DrawRulers(dialog);
    else
        SettleSelection(dialog);
    Notify(PaneCallbacks.startTimer, dialog);
    RenewOuterRectangle();
    Pane.lastZone = -1;
    HitTest(x, y);
    ShowZoneCursor();
    return true;
}

bool PaneDoubleClick(HWND dialog, int x, int y)
{
    const RECT &a = Pane.area;
    if (!Inside(a, x, y))
        return false;
    DrawOutline(dialog);
    Pane.selection = {a.left + 1, a.top + 1, a.right - 1, a.bottom - 1};
    RenewOuterRectangle();
    DrawOutline(dialog);
    Notify(PaneCallbacks.areaChanged, dialog);
    return true;
}
