/*
 * Maps mouse presses and moves in the curve box onto a channel's five points and their handle
 * rectangles, without any window. CurveHandleAt finds the handle under a press, and CurveGapPoint
 * picks the point for a press that falls between handles. JumpCurvePoint then moves that point to
 * the press. While a point is held, DragCurvePoint moves the CurveDrag's working rectangle and
 * copies it back into the channel after each move. Both moving paths use KeepColumnApart, which
 * keeps neighbouring points in different table columns as far as the box allows.
 */
#include "adjust/curve_editing.h"

namespace {

int Clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

int Magnitude(int v)
{
    return v < 0 ? -v : v;
}

// Each test counts a handle as on an edge when it reaches or passes that edge of the box.
bool TouchesLeft(const CurveBox &box, const CurveRect &r) { return r.left <= box.left; }
bool TouchesTop(const CurveBox &box, const CurveRect &r) { return r.top <= box.top; }
bool TouchesBottom(const CurveBox &box, const CurveRect &r) { return r.bottom >= box.bottom; }

// Moves x of a point right or left until its column lies strictly between
// its neighbours' columns, as far as the box allows.
int KeepColumnApart(const CurveBox &box, const CurveChannel &channel, int point, int x)
{
    // Only a point with a left neighbour is pushed right, and the push stops at box.right - 1, so
    // near the right edge the column can stay equal to the neighbour's.
    if (point > 0)
        while (x < box.right - 1 && ColumnOf(box, x) <= ColumnOf(box, channel.points[point - 1].x))
            x++;
    // The right-neighbour pass runs after the left one, so where both neighbours press in, the
    // distance from the right neighbour wins.
    if (point < CURVE_POINTS - 1)
        while (x > box.left && ColumnOf(box, x) >= ColumnOf(box, channel.points[point + 1].x))
            x--;
    return x;
}

// Left edges of the handles either side of a point, the guards at the ends.
int PreviousLeft(const CurveChannel &c, int point)
{
    return point == 0 ? c.lowerGuard : c.handles[point - 1].left;
}

int NextLeft(const CurveChannel &c, int point)
{
    return point == CURVE_POINTS - 1 ? c.upperGuard : c.handles[point + 1].left;
}

// The edge rules of the end points: the first point runs up and down the
// left edge or sideways along the top or bottom edge; the last likewise on
// the right.
void EdgeRules(const CurveBox &box, int point, const CurveRect &r, int *dx, int *dy)
{
    bool top = TouchesTop(box, r), bottom = TouchesBottom(box, r);
    // This corner rule applies to any point. A handle on the left edge and on the top or bottom
    // moves along the axis of the larger step only, and on a tie the vertical step wins: dx 3, dy
    // -3 keeps dy -3 and drops dx.
    if (TouchesLeft(box, r) && (bottom || top)) {
        if (Magnitude(*dy) >= Magnitude(*dx))
            *dx = 0;
        else
            *dy = 0;
    }
    // Point 0 off the top and bottom moves only up and down. On the top or bottom but off the left
    // edge, it moves only sideways.
    if (point == 0) {
        if (!top && !bottom)
            *dx = 0;
        else if (!TouchesLeft(box, r))
            *dy = 0;
    }
    // The last point is on the right edge when r.right reaches box.right. Unlike the left corner,
    // a handle on both the right edge and the top or bottom keeps both steps.
    if (point == CURVE_POINTS - 1) {
        if (!top && !bottom)
            *dx = 0;
        else if (r.right < box.right)
            *dy = 0;
    }
}

} // namespace

bool InCurveBox(const CurveBox &box, int x, int y)
{
    // The box is half-open: the right and bottom edges themselves lie outside.
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

int CurveHandleAt(const CurveChannel &channel, int x, int y)
{
    // Handles are tested half-open from point 0 up, so where handles overlap the lower index wins.
    for (int k = 0; k < CURVE_POINTS; k++) {
        const CurveRect &r = channel.handles[k];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return k;
    }
    return CURVE_NO_POINT;
}

int CurveGapPoint(const CurveChannel &channel, int x)
{
    for (int k = 0; k < CURVE_POINTS - 1; k++) {
        int from = channel.handles[k].left, to = channel.handles[k + 1].left;
        // A gap runs from one handle's left edge to the next one's, so it includes the left handle
        // itself. Gaps narrower than CURVE_GAP_MIN are skipped.
        if (to - from < CURVE_GAP_MIN || x < from || x >= to)
            continue;
        if (k == 0)
            return 1;
        if (k == CURVE_POINTS - 2)
            return CURVE_POINTS - 2;
        // With from 40 and to 60, x 50 gives 10 < 10, which is false, so the tie goes to k + 1.
        return x - from < to - x ? k : k + 1;
    }
    return CURVE_NO_POINT;
}

void JumpCurvePoint(const CurveBox &box, CurveChannel *channel, int point, int x, int y)
{
    CurveRect r;
    // The column rule below may push the left edge past this clamp, up to box.right - 1.
    r.left = Clamp(x, box.left + 6, box.right - 11);
    r.left = KeepColumnApart(box, *channel, point, r.left);
    r.right = r.left + CURVE_HANDLE_SIZE;
    // A press within a handle's height of the top pins the point on box.top, with the handle just
    // below it. Otherwise both the point and the handle's bottom edge sit at the press.
    if (y - CURVE_HANDLE_SIZE <= box.top) {
        r.bottom = box.top + CURVE_HANDLE_SIZE;
        channel->points[point].y = box.top;
    } else {
        r.bottom = y;
        channel->points[point].y = y;
    }
    r.top = r.bottom - CURVE_HANDLE_SIZE;
    // The point's x equals the handle's left edge, so later drags move both from the same place.
    channel->points[point].x = r.left;
    channel->handles[point] = r;
}

void DragCurvePoint(const CurveBox &box, CurveChannel *channel, CurveDrag *drag, int dx, int dy)
{
    int k = drag->point;
    if (k == CURVE_NO_POINT)
        return;
    // work is a reference, so every limit below edits the drag's own rectangle, which is then
    // stored in the channel.
    CurveRect &r = drag->work;
    // The edge rules run first, so the later limits only see the axes still allowed.
    EdgeRules(box, k, r, &dx, &dy);
    // A move left stops CURVE_GUARD_GAP right of the previous handle's left edge, or of the lower
    // guard. With previous left 40, r.left 50 and dx -8, dx becomes 46 - 50 = -4.
    if (dx < 0 && r.left + dx < PreviousLeft(*channel, k) + CURVE_GUARD_GAP)
        dx = PreviousLeft(*channel, k) + CURVE_GUARD_GAP - r.left;
    if (dx > 0 && r.left + dx > NextLeft(*channel, k) - CURVE_GUARD_GAP)
        dx = NextLeft(*channel, k) - CURVE_GUARD_GAP - r.left;
    if (r.top + dy < box.top)
        dy = box.top - r.top;
    if (r.bottom + dy > box.bottom)
        dy = box.bottom - r.bottom;
    CurvePoint &p = channel->points[k];
    // The column rule works on the point's x and runs last, so it can override the guard limits.
    // The handle then follows by the same dx.
    if (dx != 0)
        dx = KeepColumnApart(box, *channel, k, p.x + dx) - p.x;
    p.x += dx;
    p.y += dy;
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    channel->handles[k] = r;
}
