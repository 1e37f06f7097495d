// Drawing the curve dialog's graph: the dotted grid, the selected channel's
// curve as a remembered polyline (so that it can be drawn over in white),
// its handles and the input ramp.
#include <math.h>
#include "adjust/channel_ramp.h"
#include "adjust/button_painter.h"
#include "adjust/curve_dialog.h"

namespace {

// Appends to the polyline that EraseCurve retraces in white; points past CURVE_POLYLINE_CAPACITY
// are dropped without notice.
void Remember(int x, int y)
{
    CurveDialogState &s = CurveDialog;
    if (s.polylineCount < CURVE_POLYLINE_CAPACITY)
        s.polyline[s.polylineCount++] = {x, y};
}

void LineAndRemember(HDC dc, int x, int y)
{
    LineTo(dc, x, y);
    Remember(x, y);
}

// Keeps a sample one row inside the box: with top 10 and bottom 200, y 5 becomes 11 and y 250
// becomes 199.
int InsideRows(int y)
{
    const CurveBox &b = CurveDialog.box;
    return y < b.top + 1 ? b.top + 1 : y > b.bottom - 1 ? b.bottom - 1 : y;
}

void DrawGrid(HDC dc)
{
    const CurveBox &b = CurveDialog.box;
    int w = BoxWidth(b), h = BoxHeight(b);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_COPYPEN);
    // Three dotted lines each way, at the quarters: with w 200 they fall at left+50, left+100 and
    // left+150.
    for (int j = 1; j < 4; j++) {
        MoveToEx(dc, b.left + w * j / 4, b.top, nullptr);
        LineTo(dc, b.left + w * j / 4, b.bottom);
        MoveToEx(dc, b.left, b.top + h * j / 4, nullptr);
        LineTo(dc, b.right, b.top + h * j / 4);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawGammaCurve(HDC dc, CurveChannel &c)
{
    const CurveBox &b = CurveDialog.box;
    int w = BoxWidth(b), h = BoxHeight(b);
    PlaceGammaPoints(b, &c);
    double g = GammaExponent(c.gamma);
    // Samples every CURVE_SAMPLE_STEP pixels, taking the height h times (px/w) to the power g,
    // rounded and measured up from the bottom; with g 1 and h 200, half the width gives 100.
    for (int px = 0; px < w; px += CURVE_SAMPLE_STEP)
        LineAndRemember(dc, b.left + px, InsideRows(b.bottom - int(h * pow(double(px) / w, g) + 0.5)));
    // Ends at the top right inner corner, so the drawn gamma curve reaches full output.
    LineAndRemember(dc, b.right - 1, b.top + 1);
}

void DrawPointCurve(HDC dc, const CurveChannel &c)
{
    int xs[CURVE_POINTS], ys[CURVE_POINTS];
    for (int k = 0; k < CURVE_POINTS; k++) {
        xs[k] = c.points[k].x;
        ys[k] = c.points[k].y;
    }
    CurveSlopes slopes;
    SlopesOf(xs, ys, &slopes);
    for (int k = 0; k < CURVE_POINTS - 1; k++) {
        // A straight segment draws only its end point below, as one LineTo from the previous
        // point.
        if (!SegmentIsStraight(slopes, k, CurveMode)) {
            CubicSegment cubic = CubicFor(slopes, k, xs[k], ys[k], xs[k + 1]);
            for (int px = xs[k]; px < xs[k + 1]; px += CURVE_SAMPLE_STEP)
                LineAndRemember(dc, px, InsideRows(int(CubicAt(cubic, px - xs[k]))));
        }
        // Each segment ends exactly on the next point, so rounding in the samples never leaves a
        // gap between segments.
        LineAndRemember(dc, xs[k + 1], ys[k + 1]);
    }
}

void FillHandles(HDC dc, const CurveChannel &c, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    for (const CurveRect &h : c.handles) {
        RECT r = {h.left, h.top, h.right, h.bottom};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}

void DrawSelectedCurve(HDC dc)
{
    CurveDialogState &s = CurveDialog;
    CurveChannel &c = s.channels[s.selected];
    const CurveBox &b = s.box;
    HPEN pen = CreatePen(PS_SOLID, 1, ChannelColour(s.selected));
    HGDIOBJ old = SelectObject(dc, pen);
    // A baseline along the bottom row in the channel's pen; it is not added to the polyline.
    MoveToEx(dc, b.left, b.bottom, nullptr);
    LineTo(dc, b.right, b.bottom);
    // The polyline restarts with this drawing, so EraseCurve retraces only the curve now shown.
    s.polylineCount = 0;
    if (CurveMode == CURVE_GAMMA)
        PlaceGammaPoints(b, &c);
    // The pen starts one row above the first point while the polyline records the point itself;
    // EraseCurve starts its retrace the same way.
    MoveToEx(dc, c.points[0].x, c.points[0].y - 1, nullptr);
    Remember(c.points[0].x, c.points[0].y);
    if (CurveMode == CURVE_GAMMA)
        DrawGammaCurve(dc, c);
    else
        DrawPointCurve(dc, c);
    SelectObject(dc, old);
    DeleteObject(pen);
    // Gamma mode has no draggable handles, so none are filled.
    if (CurveMode != CURVE_GAMMA)
        FillHandles(dc, c, ChannelColour(s.selected));
}

void DrawGridAndCurve(HWND dialog)
{
    HDC dc = GetDC(dialog);
    DrawGrid(dc);
    DrawSelectedCurve(dc);
    ReleaseDC(dialog, dc);
}

} // namespace

void EraseCurve(HWND dialog)
{
    CurveDialogState &s = CurveDialog;
    HDC dc = GetDC(dialog);
    // The handles are filled white even in gamma mode, where none were drawn.
    FillHandles(dc, s.channels[s.selected], RGB(255, 255, 255));
    if (s.polylineCount > 0) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
        SetROP2(dc, R2_COPYPEN);
        MoveToEx(dc, s.polyline[0].x, s.polyline[0].y - 1, nullptr);
        for (int i = 0; i < s.polylineCount; i++)
            LineTo(dc, s.polyline[i].x, s.polyline[i].y);
        SelectObject(dc, old);
    }
    s.polylineCount = 0;
    ReleaseDC(dialog, dc);
}

void RedrawCurve(HWND dialog)
{
    EraseCurve(dialog);
    DrawGridAndCurve(dialog);
}

void DrawCurveRamp(HWND dialog)
{
    const RECT &r = CurveDialog.ramp;
    // Inset one pixel on each side: a ramp 258 wide gives n 256 and step 255/256, so the last
    // pixel gets level trunc(255*255/256) = 254.
    int n = r.right - r.left - 2, height = r.bottom - r.top;
    if (n <= 0)
        return;
    HDC dc = GetDC(dialog);
    DrawChannelRamp(dc, r.left + 1, r.top + 1, r.top + height - 2, CurveDialog.selected, n, 255.0f / float(n));
    ReleaseDC(dialog, dc);
}

void PaintCurve(HWND dialog)
{
    const CurveBox &b = CurveDialog.box;
    HDC dc = GetDC(dialog);
    RECT box = {b.left, b.top, b.right, b.bottom};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(dialog, dc);
    // The white fill has already wiped the old curve, so the polyline is dropped rather than
    // retraced.
    CurveDialog.polylineCount = 0;
    DrawGridAndCurve(dialog);
    DrawCurveRamp(dialog);
}
