// The tone curve of the curve dialog without any window: five control points
// per channel in graph-box pixels, their handles, the gamma placement, and
// the 256-entry table a curve gives, smooth (a cubic through the points with
// Akima's tangents), in straight segments, or from a gamma value.
#pragma once
#include <stdint.h>

// Curve modes, shared by all channels; the button of the current one stays pressed.
enum { CURVE_SMOOTH = 0, CURVE_SEGMENTS = 1, CURVE_GAMMA = 2 };

enum { CURVE_POINTS = 5, CURVE_CHANNELS = 4, CURVE_HANDLE_SIZE = 5, CURVE_GUARD_GAP = 6,
       CURVE_GAMMA_LIMIT = 100 };

// The graph box in dialog client pixels: y grows downwards, so output falls.
struct CurveBox {
    int left, top, right, bottom;
};
inline int BoxWidth(const CurveBox &b) { return b.right - b.left; }
inline int BoxHeight(const CurveBox &b) { return b.bottom - b.top; }

struct CurvePoint {
    int x, y;
};

// Same member order as the system's rectangle, so callers may copy it over.
struct CurveRect {
    int left, top, right, bottom;
};

struct CurveChannel {
    CurvePoint points[CURVE_POINTS];
    CurveRect handles[CURVE_POINTS];
    int lowerGuard, upperGuard;     // drag limits beside the end points
    int32_t gamma;                  // -100 to 100
    uint8_t table[256];             // the curve's own mapping
};

// The diagonal, handles on it, guards beside the end handles, gamma 0.
void ResetCurveChannel(const CurveBox &box, CurveChannel *channel);

// Exponent of a gamma value: 0.1 for 100, 1 for 0, 10 for -100.
float GammaExponent(int gamma);
// The five points gamma mode puts on the curve y = x^g of the box.
void GammaPoints(const CurveBox &box, int gamma, CurvePoint points[CURVE_POINTS]);
// Gamma points and handles that follow them, so that the points can be
// dragged where gamma mode put them after a change of mode.
void PlaceGammaPoints(const CurveBox &box, CurveChannel *channel);

// Slopes of the four segments with two extended slopes at each end:
// m[i + 2] is the slope m_i of the formulas, i = -2 to 5.
struct CurveSlopes {
    float m[8];
};
void SlopesOf(const int xs[CURVE_POINTS], const int ys[CURVE_POINTS], CurveSlopes *slopes);
// Equal slopes on both sides of a segment's end, or straight-segment mode.
bool SegmentIsStraight(const CurveSlopes &slopes, int segment, int mode);

// v = t^3 a3 + t^2 a2 + t a1 + a0 over one segment, t from its left point.
struct CubicSegment {
    float a0, a1, a2, a3;
};
CubicSegment CubicFor(const CurveSlopes &slopes, int segment, int x0, int y0, int x1);
// The value at t, rounded to single precision.
float CubicAt(const CubicSegment &cubic, int t);

// Table units of a point: input 0 to 256 across, output 0 to 256 up.
int ColumnOf(const CurveBox &box, int x);
int RowOf(const CurveBox &box, int y);

// The table of five points (smooth or straight segments).
void CurveTable(const CurveBox &box, const CurvePoint points[CURVE_POINTS], int mode, uint8_t table[256]);
// The table of a channel in a mode; gamma mode first moves the points and
// their handles.
void ComputeChannelTable(const CurveBox &box, int mode, CurveChannel *channel);

// The master curve (channel 0) followed by each colour curve, composed after
// channel tables 0 to 2 of the backup into the mode table; table 3 stays.
void ComposeCurves(const CurveChannel channels[CURVE_CHANNELS], const uint8_t *backup, uint8_t *modeTable);
