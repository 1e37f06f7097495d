// Editing a curve with the mouse, without any window: which handle a press
// grabs, which point a press between handles makes jump, and how a dragged
// point moves along the box's edges within its neighbours' limits.
#pragma once
#include "adjust/curve_model.h"

enum { CURVE_NO_POINT = -1, CURVE_GAP_MIN = 10 };

struct CurveDrag {
    int point;          // CURVE_NO_POINT when idle
    CurveRect work;     // working copy of the point's handle
};

bool InCurveBox(const CurveBox &box, int x, int y);
// The first handle (point 0 to 4) that holds the position, or CURVE_NO_POINT.
int CurveHandleAt(const CurveChannel &channel, int x, int y);
// The point a press at x between handles moves: the first gap at least 10
// pixels wide that holds x; point 1 for the first gap, 3 for the last, the
// nearer one (the right on a tie) for the two inner gaps. CURVE_NO_POINT
// when no such gap holds x.
int CurveGapPoint(const CurveChannel &channel, int x);
// The point and its handle jump to the press; the top edge holds the point
// on the box. Neighbouring points stay a table column apart.
void JumpCurvePoint(const CurveBox &box, CurveChannel *channel, int point, int x, int y);
// One mouse move of dx, dy while a point is held: end points slide along the
// edges, every point keeps 6 pixels from its neighbours' handles, a column
// from their points and stays inside the box. The handle follows the point.
void DragCurvePoint(const CurveBox &box, CurveChannel *channel, CurveDrag *drag, int dx, int dy);
