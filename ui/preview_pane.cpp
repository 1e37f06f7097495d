// Geometry of the preview pane: measuring its controls, the selection placed
// from the saved area and converted back to it, and the zoom mapping from
// the pane's pixels to those of the unzoomed pane.
#include "ui/preview_pane.h"
#include <stdlib.h>
#include "device/identify.h"
#include "ui/pane_shared.h"
#include "ui/scan_settings.h"

PaneState Pane;
PaneHooks PaneCallbacks;

namespace {

// One direction of the pane: across (left, width, bed width) or down.
struct PaneAxis {
    int origin;        // pane left or top
    int size;          // pane width or height in pixels
    double scale, offset;
    int32_t bed;       // bed width or length, 1/100 inch
};

PaneAxis Across()
{
    return {int(Pane.pane.left), Pane.paneWidth, Pane.scaleX, Pane.offsetX, BedWidth()};
}

PaneAxis Down()
{
    return {int(Pane.pane.top), Pane.paneHeight, Pane.scaleY, Pane.offsetY, BedLength()};
}

int Truncate(double v) { return int(v); }

// A pixel count from the pane origin, in pixels of the unzoomed pane.
double Unzoomed(const PaneAxis &a, int pixels) { return pixels * a.scale + a.offset; }

// Multiplying before dividing keeps whole pixels exact, so that a value on
// a rounding boundary rounds the same whatever precision the FPU carries.
double InBed(const PaneAxis &a, double unzoomed) { return unzoomed * a.bed / a.size; }

// A selection's near edge counts from the pixel after it, its far edge up
// to the pixel beyond it: the outline lies just outside what is scanned.
double NearEdge(const PaneAxis &a, int edge) { return InBed(a, Unzoomed(a, edge - a.origin - 1)); }
double FarEdge(const PaneAxis &a, int edge) { return InBed(a, Unzoomed(a, edge - a.origin + 1)); }

int32_t Extent(const PaneAxis &a, int low, int high, int32_t nearEdge)
{
    int32_t extent = abs(Truncate((double(high - low + 2) * a.bed / a.size + 0.5) * a.scale));
    return extent < a.bed - nearEdge ? extent : a.bed - nearEdge;
}

// The zoom region grows the selection by ZOOM_MARGIN on a side only while
// the grown edge still lies on the bed.
void RegionEdges(const PaneAxis &a, int low, int high, LONG *regionLow, LONG *regionHigh)
{
    *regionLow = low - ZOOM_MARGIN;
    if (Unzoomed(a, *regionLow - a.origin - 1) < 0)
        *regionLow = low;
    *regionHigh = high + ZOOM_MARGIN;
    if (Unzoomed(a, *regionHigh - a.origin + 1) > a.size)
        *regionHigh = high;
}

LONG Clamp(LONG v, LONG low, LONG high) { return v < low ? low : (v > high ? high : v); }

// Each edge at least one pixel inside the rectangle r.
void KeepSelectionInside(const RECT &r)
{
    RECT &s = Pane.selection;
    s.left = Clamp(s.left, r.left + 1, r.right - 1);
    s.right = Clamp(s.right, r.left + 1, r.right - 1);
    s.top = Clamp(s.top, r.top + 1, r.bottom - 1);
    s.bottom = Clamp(s.bottom, r.top + 1, r.bottom - 1);
}

RECT ControlRect(HWND dialog, int id)
{
    RECT r = {0, 0, 0, 0};
    HWND control = GetDlgItem(dialog, id);
    if (control != nullptr) {
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    }
    return r;
}

bool PaneMeasured() { return Pane.paneWidth > 0 && Pane.paneHeight > 0 && BedWidth() > 0 && BedLength() > 0; }

} // namespace

int32_t BedWidth() { return Identification.areaWidthLimit; }
int32_t BedLength() { return Identification.areaLengthLimit; }

int RoundPane(double v) { return Truncate(v + 0.5); }

RECT OrderedSelection()
{
    const RECT &s = Pane.selection;
    RECT r;
    r.left = s.left < s.right ? s.left : s.right;
    r.right = s.left < s.right ? s.right : s.left;
    r.top = s.top < s.bottom ? s.top : s.bottom;
    r.bottom = s.top < s.bottom ? s.bottom : s.top;
    return r;
}

int OneInchRows()
{
    return BedLength() > 0 ? Pane.paneHeight * 100 / BedLength() + 1 : 0;
}

void MeasurePane(HWND dialog)
{
    Pane = PaneState();
    Pane.frame = ControlRect(dialog, CONTROL_PANE_FRAME);
    Pane.pane = ControlRect(dialog, CONTROL_PANE);
    Pane.strip = ControlRect(dialog, CONTROL_MARKER_STRIP);
    Pane.paneWidth = Pane.pane.right - Pane.pane.left;
    Pane.paneHeight = Pane.pane.bottom - Pane.pane.top;
    RECT flip = ControlRect(dialog, CONTROL_FLIP);
    Pane.markerWidth = flip.right - flip.left;
    Pane.markerHeight = (flip.bottom - flip.top) / 2;
    if (Pane.markerWidth <= 0 || Pane.markerHeight <= 0) {
        Pane.markerWidth = MARKER_BITMAP_WIDTH;
        Pane.markerHeight = MARKER_BITMAP_HEIGHT;
    }
    Pane.zone = Pane.lastZone = -1;
    ResetZoom();
    PlaceSelectionFromArea();
    if (PaneMeasured())
        Pane.prescanRows = RoundPane(double(ScanSettings.PrescanLength) * Pane.paneHeight / BedLength());
}

void ResetZoom()
{
    Pane.scaleX = Pane.scaleY = 1.0f;
    Pane.offsetX = Pane.offsetY = 0.0f;
    Pane.zoomed = false;
    Pane.area = Pane.pane;
}

void RenewOuterRectangle()
{
    Pane.outer = OrderedSelection();
    InflateRect(&Pane.outer, OUTER_MARGIN, OUTER_MARGIN);
}

void PlaceSelectionFromArea()
{
    if (!PaneMeasured())
        return;
    const ScanSettingsRecord &s = ScanSettings;
    const int w = Pane.paneWidth, h = Pane.paneHeight;
    const double bedWidth = BedWidth(), bedLength = BedLength();
    RECT &r = Pane.selection;
    r.top = Truncate(s.Top * h / bedLength + Pane.pane.top + 1.5);
    r.left = Truncate(s.Left * w / bedWidth + Pane.pane.left + 1.5);
    r.right = r.left + Truncate((s.Right - s.Left) * w / bedWidth - 2 + 0.5);
    r.bottom = r.top + Truncate((s.Bottom - s.Top) * h / bedLength - 2 + 0.5);
    // An area saved at the far end of the bed would otherwise land on or
    // beyond the pane's border.
    KeepSelectionInside(Pane.pane);
    RenewOuterRectangle();
}

void ComputePaneArea(PaneArea *area)
{
    *area = PaneArea();
    if (!PaneMeasured())
        return;
    const PaneAxis across = Across(), down = Down();
    const RECT s = OrderedSelection();

    area->left = RoundPane(NearEdge(across, s.left));
    area->right = RoundPane(FarEdge(across, s.right));
    area->top = RoundPane(NearEdge(down, s.top));
    area->bottom = RoundPane(FarEdge(down, s.bottom));
    area->width = Extent(across, s.left, s.right, area->left);
    area->length = Extent(down, s.top, s.bottom, area->top);

    RECT &z = area->zoomPixels;
    RegionEdges(across, s.left, s.right, &z.left, &z.right);
    RegionEdges(down, s.top, s.bottom, &z.top, &z.bottom);
    area->zoom.left = RoundPane(NearEdge(across, z.left));
    area->zoom.right = Truncate(FarEdge(across, z.right));
    area->zoom.top = RoundPane(NearEdge(down, z.top));
    area->zoom.bottom = Truncate(FarEdge(down, z.bottom));
    area->zoomWidth = Extent(across, z.left, z.right, area->zoom.left);
    area->zoomLength = Extent(down, z.top, z.bottom, area->zoom.top);
}

void ZoomIntoRegion(const PaneArea &before, int pixels, int lines)
{
    const RECT &e = before.zoomPixels;
    const int spanX = e.right - e.left + 2, spanY = e.bottom - e.top + 2;
    // A zoom image of two pixels or less, or an empty region, maps nothing.
    if (pixels <= 2 || lines <= 2 || spanX <= 0 || spanY <= 0)
        return;
    const PaneAxis across = Across(), down = Down();
    Pane.offsetX = float(Unzoomed(across, e.left - across.origin - 1));
    Pane.offsetY = float(Unzoomed(down, e.top - down.origin - 1));
    Pane.scaleX = float(across.scale * spanX / (pixels - 2));
    Pane.scaleY = float(down.scale * spanY / (lines - 2));

    RECT &s = Pane.selection;
    s.top = (s.top - e.top) * (lines - 2) / spanY + Pane.pane.top + 1;
    s.left = (s.left - e.left) * (pixels - 2) / spanX + Pane.pane.left + 1;
    int width = before.zoomWidth > 0 ? RoundPane(double(pixels - 2) * before.width / before.zoomWidth) : 0;
    int length = before.zoomLength > 0 ? RoundPane(double(lines - 2) * before.length / before.zoomLength) : 0;
    s.right = s.left + width - 2;
    s.bottom = s.top + length - 2;
    Pane.zoomed = true;
    RenewOuterRectangle();
}

void ReturnToPrescan()
{
    // Only a zoomed selection is in zoomed pixels; converting any other
    // would shift it.
    if (Pane.zoomed) {
        const PaneAxis across = Across(), down = Down();
        RECT &s = Pane.selection;
        LONG left = Truncate((s.left - across.origin) * across.scale + across.origin + across.offset) + 1;
        LONG right = Truncate(across.scale * (s.right - s.left + 2) + left) - 1;
        LONG top = Truncate((s.top - down.origin) * down.scale + down.origin + down.offset) + 1;
        LONG bottom = Truncate(down.scale * (s.bottom - s.top + 2) + top) - 1;
        s = {left, top, right, bottom};
        KeepSelectionInside(Pane.pane);
    }
    ResetZoom();
    RenewOuterRectangle();
}
