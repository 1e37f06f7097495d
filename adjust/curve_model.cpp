/*
 * Turns a channel's five box-pixel points into its 256-entry table and places points for gamma
 * mode. CurveTable converts the points to table units with ColumnOf and RowOf, then takes the four
 * segment slopes, plus two extrapolated slopes at each end, with SlopesOf. It fills each segment
 * with either a straight line or a cubic whose end tangents CubicFor builds from the neighbouring
 * slopes. Columns before the first point and from the last point on get end values.
 * ComputeChannelTable moves points and handles to their gamma places first in gamma mode, and
 * ComposeCurves builds the mode table from the backup and the channel tables.
 */
#include "adjust/curve_model.h"
#include <math.h>
#include <string.h>
#include "adjust/single_precision.h"
#include "scan/pixel_routines.h"

namespace {

// Gamma 100 gives an exponent of 1 - 0.9 = 0.1, and -100 gives 1 / (1 - 0.9) = 10.
const float kGammaScale = 0.9f;

int Clip255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Slope of one segment; a segment without width (never made by the editing
// rules, which keep points a column apart) counts as flat.
float Slope(int x0, int y0, int x1, int y1)
{
    if (x1 == x0)
        return 0.0f;
    return Single(double(y1 - y0) / double(x1 - x0));
}

double Distance(float a, float b)
{
    return fabs(double(a) - double(b));
}

void FillStraight(const int xs[CURVE_POINTS], const int ys[CURVE_POINTS], const CurveSlopes &s, int k,
                  uint8_t table[256])
{
    // m[k + 2] is segment k's own slope, because the array holds two extrapolated slopes first.
    float m = s.m[k + 2];
    float intercept = Single(double(ys[k]) - double(xs[k]) * m);
    // Each fill starts at the segment's left column, clipped at 0, and stops before the next
    // point's column, which the next segment writes.
    for (int x = xs[k] < 0 ? 0 : xs[k]; x < xs[k + 1] && x < 256; x++) {
        double v = double(m) * x + intercept;
        // int truncates before the clip: slope 0.5, intercept 10.3 and x 4 give 12.3, stored as
        // 12.
        table[x] = uint8_t(Clip255(int(v)));
    }
}

void FillCubic(const int xs[CURVE_POINTS], const int ys[CURVE_POINTS], const CurveSlopes &s, int k,
               uint8_t table[256])
{
    // The cubic's t counts columns from the segment's left point.
    CubicSegment cubic = CubicFor(s, k, xs[k], ys[k], xs[k + 1]);
    for (int x = xs[k] < 0 ? 0 : xs[k]; x < xs[k + 1] && x < 256; x++) {
        float v = CubicAt(cubic, x - xs[k]);
        table[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v));
    }
}

} // namespace

void ResetCurveChannel(const CurveBox &box, CurveChannel *channel)
{
    int w = BoxWidth(box), h = BoxHeight(box);
    for (int k = 0; k < CURVE_POINTS; k++) {
        // Points fall on the diagonal at quarter steps. For w 257, their x offsets are 0, 64, 128,
        // 192 and 256, rising from the bottom.
        channel->points[k] = {box.left + k * (w - 1) / 4, box.bottom - k * (h - 1) / 4};
        CurveRect &r = channel->handles[k];
        // Handles are spaced so the last handle ends exactly at box.right and box.top.
        r.left = box.left + k * (w - CURVE_HANDLE_SIZE) / 4;
        r.right = r.left + CURVE_HANDLE_SIZE;
        r.bottom = box.bottom - k * (h - CURVE_HANDLE_SIZE) / 4;
        r.top = r.bottom - CURVE_HANDLE_SIZE;
    }
    // The guards lie one gap outside the end handles and limit how far the end points can be
    // dragged.
    channel->lowerGuard = channel->handles[0].left - CURVE_GUARD_GAP;
    channel->upperGuard = channel->handles[CURVE_POINTS - 1].left + CURVE_GUARD_GAP;
    channel->gamma = 0;
}

float GammaExponent(int gamma)
{
    // Positive values lower the exponent linearly, so 50 gives 0.55. Negative values raise it
    // through a reciprocal, so -50 gives 1 / 0.55, about 1.82.
    if (gamma > 0)
        return Single(1.0 - double(kGammaScale) * gamma / 100.0);
    return Single(1.0 / (1.0 + double(kGammaScale) * gamma / 100.0));
}

void GammaPoints(const CurveBox &box, int gamma, CurvePoint points[CURVE_POINTS])
{
    int w = BoxWidth(box), h = BoxHeight(box);
    float g = GammaExponent(gamma);
    double quarter = w / 4.0;
    // The sideways shift is zero for the end points and largest for the middle one, and is scaled
    // by gamma / 100 below.
    int shift[CURVE_POINTS] = {0, int(quarter - 2), int(quarter - 2 + 0.3 * (w / 4)), int(quarter - 2), 0};
    // The end points stay on the box's corners at any gamma.
    points[0] = {box.left, box.bottom};
    points[4] = {box.left + (w - 1), box.bottom - (h - 1)};
    for (int k = 1; k < CURVE_POINTS - 1; k++) {
        // Positive gamma moves the inner points left and negative gamma moves them right.
        int x = box.left + k * (w - 1) / 4 - gamma * shift[k] / 100;
        // The x fraction raised to g gives the height: with g 0.5, half way across gives about
        // 0.707 of h, rounded to a pixel.
        double level = pow(double(x - box.left) / w, double(g));
        points[k] = {x, box.bottom - int(level * h + 0.5)};
    }
}

void PlaceGammaPoints(const CurveBox &box, CurveChannel *channel)
{
    GammaPoints(box, channel->gamma, channel->points);
    for (int k = 0; k < CURVE_POINTS; k++) {
        CurveRect &r = channel->handles[k];
        // Handle k sits k pixels left of and below its point. Point 4 at box.right - 1 and box.top
        // + 1 thus gets a handle that exactly fills the box's corner.
        r.left = channel->points[k].x - k;
        r.right = r.left + CURVE_HANDLE_SIZE;
        r.bottom = channel->points[k].y + k;
        r.top = r.bottom - CURVE_HANDLE_SIZE;
    }
}

void SlopesOf(const int xs[CURVE_POINTS], const int ys[CURVE_POINTS], CurveSlopes *slopes)
{
    // Offsetting by two lets indices -2 to 5 match the formulas.
    float *m = slopes->m + 2;
    for (int k = 0; k < CURVE_POINTS - 1; k++)
        m[k] = Slope(xs[k], ys[k], xs[k + 1], ys[k + 1]);
    // End slopes are extrapolated linearly: m0 1 and m1 1.5 give m[-1] 0.5 and m[-2] 0.
    m[-1] = Single(2.0 * m[0] - m[1]);
    m[-2] = Single(2.0 * m[-1] - m[0]);
    m[4] = Single(2.0 * m[3] - m[2]);
    m[5] = Single(2.0 * m[4] - m[3]);
}

bool SegmentIsStraight(const CurveSlopes &slopes, int segment, int mode)
{
    const float *m = slopes.m + 2;
    // This compares the next segment's slope with this one's exactly, as floats.
    return mode == CURVE_SEGMENTS || m[segment + 1] == m[segment];
}

CubicSegment CubicFor(const CurveSlopes &slopes, int k, int x0, int y0, int x1)
{
    const float *m = slopes.m + 2;
    // Only called where m[k + 1] differs from m[k], so this weight is never 0.
    double near = Distance(m[k + 1], m[k]), far = Distance(m[k - 1], m[k - 2]);
    // The left tangent is a weighted mean of the slopes either side of the left point, each
    // weighted by how much the slopes change on the far side.
    float left = Single((near * m[k - 1] + far * m[k]) / (near + far));
    double wA = Distance(m[k + 2], m[k + 1]), wB = Distance(m[k], m[k - 1]);
    // When both weights are zero, the right tangent falls back to the plain mean of the two
    // slopes.
    float right = wA == 0 && wB == 0 ? Single((double(m[k]) + m[k + 1]) / 2)
                                     : Single((m[k + 1] * wB + m[k] * wA) / (wA + wB));
    double d = x1 - x0;
    CubicSegment c;
    c.a0 = float(y0);
    c.a1 = left;
    // These coefficients make the cubic start at y0 with slope left, end at y0 + m[k]·d with slope
    // right, where d is the segment's width in columns.
    c.a2 = Single((3.0 * m[k] - 2.0 * left - right) / d);
    c.a3 = Single((double(left) + right - 2.0 * m[k]) / d / d);
    return c;
}

float CubicAt(const CubicSegment &c, int t)
{
    double tt = t;
    return Single(tt * tt * tt * c.a3 + tt * tt * c.a2 + tt * c.a1 + c.a0);
}

int ColumnOf(const CurveBox &box, int x)
{
    int span = BoxWidth(box) - 1;
    // A box width minus one spans 256 units, so the right pixel maps to 256 and integer division
    // truncates. Width 129 and an offset of 64 give 128. A box without width gives 0.
    return span > 0 ? (x - box.left) * 256 / span : 0;
}

int RowOf(const CurveBox &box, int y)
{
    int span = BoxHeight(box) - 1;
    return span > 0 ? (box.bottom - y) * 256 / span : 0;
}

void CurveTable(const CurveBox &box, const CurvePoint points[CURVE_POINTS], int mode, uint8_t table[256])
{
    int xs[CURVE_POINTS], ys[CURVE_POINTS];
    for (int k = 0; k < CURVE_POINTS; k++) {
        xs[k] = ColumnOf(box, points[k].x);
        ys[k] = RowOf(box, points[k].y);
    }
    CurveSlopes slopes;
    SlopesOf(xs, ys, &slopes);
    // Columns left of the first point take the first point's output.
    for (int x = 0; x < xs[0] && x < 256; x++)
        table[x] = uint8_t(ys[0] & 0xFF);
    for (int x = xs[4] < 0 ? 0 : xs[4]; x < 256; x++)
        table[x] = uint8_t(ys[4] / 255 * 255);
    for (int k = 0; k < CURVE_POINTS - 1; k++) {
        if (SegmentIsStraight(slopes, k, mode))
            FillStraight(xs, ys, slopes, k, table);
        else
            FillCubic(xs, ys, slopes, k, table);
    }
}

void ComputeChannelTable(const CurveBox &box, int mode, CurveChannel *channel)
{
    if (mode == CURVE_GAMMA)
        PlaceGammaPoints(box, channel);
    // Gamma points are always drawn as a smooth curve.
    CurveTable(box, channel->points, mode == CURVE_GAMMA ? CURVE_SMOOTH : mode, channel->table);
}

void ComposeCurves(const CurveChannel channels[CURVE_CHANNELS], const uint8_t *backup, uint8_t *modeTable)
{
    // Output c takes colour channel c + 1. combined starts as the master table and has ApplyTable
    // run with the colour table, then out starts as backup table c and has ApplyTable run with
    // combined.
    for (int c = 0; c < 3; c++) {
        uint8_t combined[256];
        memcpy(combined, channels[0].table, sizeof combined);
        ApplyTable(combined, channels[c + 1].table, 256, 1);
        uint8_t *out = modeTable + c * 256;
        memcpy(out, backup + c * 256, 256);
        ApplyTable(out, combined, 256, 1);
    }
}
