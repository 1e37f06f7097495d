// The tone curve dialog (910, procedure Curve): what its message handling
// and its drawing share while it is open.
#pragma once
#include <windows.h>
#include "adjust/curve_editing.h"

enum {
    ID_CURVE_OUTER = 911, ID_CURVE_CHANNEL = 912, ID_CURVE_BOX = 913, ID_CURVE_RAMP = 914,
    ID_CURVE_GAMMA_BAR = 915, ID_CURVE_GAMMA = 916, ID_CURVE_INPUT = 917, ID_CURVE_OUTPUT = 918,
    ID_CURVE_PREVIEW = 919, ID_CURVE_MODE_FRAME = 920, ID_CURVE_RESET = 921, ID_CURVE_SEGMENTS_MODE = 922,
    ID_CURVE_GAMMA_MODE = 923, ID_CURVE_SMOOTH_MODE = 924,
};

// One sample every 5 pixels and the points: room for boxes thousands of
// pixels wide, far beyond any the template gives.
enum { CURVE_POLYLINE_CAPACITY = 1024, CURVE_SAMPLE_STEP = 5 };

struct CurveDialogState {
    CurveBox box;                  // 913 shrunk by a pixel on every side
    RECT outer, modeFrame, ramp;   // 911, 920, 914 in client coordinates
    CurveChannel channels[CURVE_CHANNELS];
    int selected;
    CurveDrag drag;
    POINT previous;                // mouse position of the last message
    POINT polyline[CURVE_POLYLINE_CAPACITY];   // the curve as last drawn
    int polylineCount;
};
extern CurveDialogState CurveDialog;

// Erases the curve last drawn, then draws the grid and the selected curve.
void RedrawCurve(HWND dialog);
// The handles and the remembered polyline drawn over in white.
void EraseCurve(HWND dialog);
void DrawCurveRamp(HWND dialog);
// WM_PAINT reaching the outer frame: white box, curve, ramp.
void PaintCurve(HWND dialog);
