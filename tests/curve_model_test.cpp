// Tone curve tables byte for byte against a reference written here from the
// formulas: identity boxes, the off-by-one box, gamma placements, the smooth
// cubic and straight segments, composition after earlier adjustments, and
// the mouse rules that move points.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>
#include "adjust/curve_editing.h"
#include "adjust/curve_model.h"
#include "adjust/single_precision.h"
#include <algorithm>
#include <random>

namespace {

// A box w pixels wide and h tall with right and bottom set at left + w and top + h.
CurveBox Box(int w, int h, int left = 10, int top = 20)
{
    return {left, top, left + w, top + h};
}

// ---- the reference: the formulas as written, point by point ----

struct Ref {
    std::vector<uint8_t> table = std::vector<uint8_t>(256);
};

// Slope of segment k in table coordinates, rounded to single precision as the library does.
float RefSlope(const int *xs, const int *ys, int k)
{
    return Single(double(ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]));
}

// Reference table built from the formulas: box pixels are scaled to table coordinates, each of the
// four segments is filled by a straight line or a cubic, and the ends are held flat.
std::vector<uint8_t> Reference(const CurveBox &b, const CurvePoint *p, bool straightMode)
{
    int w = b.right - b.left, h = b.bottom - b.top;
    int xs[5], ys[5];
    for (int k = 0; k < 5; k++) {
        // Pixel offsets scale by 256 / (w - 1) with truncation; in a 206-wide box an offset of 51
        // gives 51 * 256 / 205 = 63.
        xs[k] = ((p[k].x - b.left) * 256) / (w - 1);
        ys[k] = ((b.bottom - p[k].y) * 256) / (h - 1);
    }
    float m[8];   // m[i + 2] = m_i
    for (int k = 0; k < 4; k++)
        m[k + 2] = RefSlope(xs, ys, k);
    // Two slopes are extended past each end by linear extrapolation, so the weights below have
    // neighbours at every segment.
    m[1] = Single(2.0 * m[2] - m[3]);
    m[0] = Single(2.0 * m[1] - m[2]);
    m[6] = Single(2.0 * m[5] - m[4]);
    m[7] = Single(2.0 * m[6] - m[5]);
    auto M = [&](int i) { return m[i + 2]; };
    std::vector<uint8_t> t(256);
    // Columns before the first point hold its level.
    for (int x = 0; x < xs[0]; x++)
        t[x] = uint8_t(ys[0]);
    // Integer division makes this 255 when the last point's level is 255 or more and 0 below that:
    // 256 gives 255, 200 gives 0.
    for (int x = xs[4]; x < 256; x++)
        t[x] = uint8_t((ys[4] / 255) * 255);
    for (int k = 0; k < 4; k++) {
        for (int x = xs[k]; x < xs[k + 1]; x++) {
            // Equal neighbouring slopes, or straight mode, give a line through the segment's left
            // point with a single-precision intercept.
            if (M(k + 1) == M(k) || straightMode) {
                float bracket = Single(ys[k] - xs[k] * double(M(k)));
                int v = int(double(M(k)) * x + bracket);
                t[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
                continue;
            }
            // The tangent at the segment's left end weights the two slopes beside it by how much
            // the slopes on the far sides differ; a is nonzero here because equal slopes took the
            // branch above.
            double a = fabs(double(M(k + 1)) - M(k)), c = fabs(double(M(k - 1)) - M(k - 2));
            float tL = Single((a * M(k - 1) + c * M(k)) / (a + c));
            double wA = fabs(double(M(k + 2)) - M(k + 1)), wB = fabs(double(M(k)) - M(k - 1));
            // When both weights are zero the right tangent is the plain average, avoiding a
            // division by zero.
            float tR = (wA == 0 && wB == 0) ? Single((M(k) + double(M(k + 1))) / 2)
                                            : Single((M(k + 1) * wB + M(k) * wA) / (wA + wB));
            double d = xs[k + 1] - xs[k];
            // Cubic coefficients that meet ys[k] with slope tL at the left and reach the next
            // point with slope tR.
            float a2 = Single((3.0 * M(k) - 2.0 * tL - tR) / d);
            float a3 = Single((double(tL) + tR - 2.0 * M(k)) / d / d);
            double tt = x - xs[k];
            // Summed in double, rounded once to float, then truncated to an int after clamping.
            float v = Single(tt * tt * tt * a3 + tt * tt * a2 + tt * tL + ys[k]);
            t[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v));
        }
    }
    return t;
}

// The library's table for the same box, points and mode.
std::vector<uint8_t> TableOf(const CurveBox &b, const CurvePoint *p, int mode)
{
    uint8_t t[256];
    CurveTable(b, p, mode, t);
    return std::vector<uint8_t>(t, t + 256);
}

std::vector<uint8_t> Identity()
{
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; i++)
        t[i] = uint8_t(i);
    return t;
}

TEST(CurveTable, UntouchedCurvesOfTheTwoBoxes)
{
    CurveChannel c;
    CurveBox square = Box(206, 222);
    ResetCurveChannel(square, &c);
    // In a 206 by 222 box the reset points map to (0,0), (63,63), (127,127), (191,191) and
    // (256,256): all slopes are 1, so both modes give the identity.
    EXPECT_EQ(TableOf(square, c.points, CURVE_SMOOTH), Identity());
    EXPECT_EQ(TableOf(square, c.points, CURVE_SEGMENTS), Identity());

    CurveBox small = Box(100, 103);
    ResetCurveChannel(small, &c);
    // The 100 by 103 box scales x and y differently, so its reset curve is not the identity but
    // must still match the reference.
    std::vector<uint8_t> t = TableOf(small, c.points, CURVE_SMOOTH);
    EXPECT_EQ(t, Reference(small, c.points, false));
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[126], 128);
    int moved = 0;
    for (int i = 0; i < 256; i++)
        moved += t[i] != i;
    EXPECT_GT(moved, 128) << "most entries move by the box's rounding";
}

TEST(CurveTable, InitialHandlesAndGuards)
{
    CurveChannel c;
    CurveBox b = Box(206, 222);
    ResetCurveChannel(b, &c);
    for (int k = 0; k < 5; k++) {
        // Points are spread a quarter of the box apart: the last at left + 205 and bottom - 221.
        EXPECT_EQ(c.points[k].x, b.left + k * 205 / 4);
        EXPECT_EQ(c.points[k].y, b.bottom - k * 221 / 4);
        // Handles are 5 pixels square and spread over 201 and 217, so handle 4 ends exactly at the
        // box's right edge.
        EXPECT_EQ(c.handles[k].left, b.left + k * 201 / 4);
        EXPECT_EQ(c.handles[k].right - c.handles[k].left, 5);
        EXPECT_EQ(c.handles[k].bottom, b.bottom - k * 217 / 4);
        EXPECT_EQ(c.handles[k].bottom - c.handles[k].top, 5);
    }
    // Guards 6 pixels outside handle 0 and handle 4.
    EXPECT_EQ(c.lowerGuard, b.left - 6);
    EXPECT_EQ(c.upperGuard, c.handles[4].left + 6);
}

TEST(CurveTable, GammaPointsAndEntriesOfTheWorkedBox)
{
    // Gamma points, table entries and handles for the 206 by 222 box at the origin.
    CurveBox b = Box(206, 222, 0, 0);
    struct Case {
        int gamma;
        CurvePoint points[5];
        uint8_t entries[5];   // of inputs 16, 64, 128, 192, 255
    } cases[] = {
        {50, {{0, 222}, {27, 149}, {70, 99}, {129, 50}, {205, 1}}, {48, 120, 174, 219, 255}},
        {-50, {{0, 222}, {75, 187}, {134, 120}, {177, 54}, {205, 1}}, {2, 20, 72, 151, 254}},
    };
    const int inputs[5] = {16, 64, 128, 192, 255};
    for (const Case &k : cases) {
        CurveChannel c;
        ResetCurveChannel(b, &c);
        c.gamma = k.gamma;
        ComputeChannelTable(b, CURVE_GAMMA, &c);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(c.points[i].x, k.points[i].x) << k.gamma << " point " << i;
            EXPECT_EQ(c.points[i].y, k.points[i].y) << k.gamma << " point " << i;
            EXPECT_EQ(c.table[inputs[i]], k.entries[i]) << k.gamma << " input " << inputs[i];
            // The handles follow the points, so a later mode can drag them.
            EXPECT_EQ(c.handles[i].left, k.points[i].x - i);
            EXPECT_EQ(c.handles[i].bottom, k.points[i].y + i);
        }
        EXPECT_EQ(std::vector<uint8_t>(c.table, c.table + 256), Reference(b, c.points, false));
    }
    // Negative settings give the reciprocal of the positive ones: 1 / 0.55 = 1.8181818.
    EXPECT_FLOAT_EQ(GammaExponent(100), 0.1f);
    EXPECT_FLOAT_EQ(GammaExponent(-100), 10.0f);
    EXPECT_FLOAT_EQ(GammaExponent(50), 0.55f);
    EXPECT_FLOAT_EQ(GammaExponent(-50), 1.8181818f);
}

TEST(CurveTable, TheSmoothExampleHasNoOvershootAndStraightEqualSlopes)
{
    CurveBox b = Box(257, 257, 0, 0);
    // Table coordinates equal box offsets here (256 / 256).
    CurvePoint p[5] = {{0, 257}, {64, 257 - 32}, {128, 257 - 64}, {192, 257 - 160}, {256, 1}};
    std::vector<uint8_t> t = TableOf(b, p, CURVE_SMOOTH);
    EXPECT_EQ(t, Reference(b, p, false));
    for (int x = 128; x < 192; x++)
        EXPECT_EQ(t[x], int(64 + 1.5 * (x - 128))) << x;
    EXPECT_EQ(t[96], 44);
    EXPECT_EQ(t[120], 56);
    // Between 64 and 128 the slopes differ (0.5 to 1.5), so it is a cubic, and it must never fall.
    for (int x = 64; x < 128; x++)
        EXPECT_LE(t[x], t[x + 1]) << "rises without overshoot at " << x;
    std::vector<uint8_t> straight = TableOf(b, p, CURVE_SEGMENTS);
    // In straight mode 96 lies halfway from (64, 32) to (128, 64): 32 + 0.5 * 32 = 48.
    EXPECT_EQ(straight[96], 48) << "straight segment from (64, 32) to (128, 64)";
    EXPECT_EQ(straight, Reference(b, p, true));
}

// Random increasing points in boxes of several sizes, both modes.
TEST(CurveTable, OwnPointsAgainstTheReference)
{
    // A fixed seed makes every run draw the same points.
    std::mt19937 random(4711);
    const int sizes[][2] = {{206, 222}, {100, 103}, {150, 150}, {240, 180}, {64, 300}};
    for (const auto &size : sizes) {
        CurveBox b = Box(size[0], size[1], 7, 9);
        for (int round = 0; round < 40; round++) {
            std::vector<int> xs;
            // Five distinct x positions, sorted, so columns strictly increase; y values run from
            // one below the top to the bottom.
            while (xs.size() < 5) {
                int x = b.left + int(random() % unsigned(size[0]));
                if (std::find(xs.begin(), xs.end(), x) == xs.end())
                    xs.push_back(x);
            }
            std::sort(xs.begin(), xs.end());
            CurvePoint p[5];
            for (int k = 0; k < 5; k++)
                p[k] = {xs[k], b.top + 1 + int(random() % unsigned(size[1]))};
            for (int mode : {CURVE_SMOOTH, CURVE_SEGMENTS})
                ASSERT_EQ(TableOf(b, p, mode), Reference(b, p, mode == CURVE_SEGMENTS))
                    << size[0] << "x" << size[1] << " round " << round << " mode " << mode;
        }
    }
}

// Master first, then each colour curve, after the tables as they were.
TEST(CurveTable, ComposesAfterTheBackupMasterFirst)
{
    CurveBox b = Box(206, 222);
    CurveChannel ch[4];
    for (CurveChannel &c : ch)
        ResetCurveChannel(b, &c);
    ch[0].points[2].y -= 40;                 // brighter middle for all
    ch[1].points[1].y += 20;                 // darker red quarter
    ch[3].points[3].x -= 30;                 // blue moved sideways
    for (CurveChannel &c : ch)
        ComputeChannelTable(b, CURVE_SMOOTH, &c);
    // Random backup tables stand in for earlier adjustments; the 0xA5 fill shows which output
    // bytes the composition writes.
    uint8_t backup[1024], table[1024];
    std::mt19937 random(99);
    for (int i = 0; i < 1024; i++)
        backup[i] = uint8_t(random());
    memset(table, 0xA5, sizeof table);
    ComposeCurves(ch, backup, table);
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(table[c * 256 + i], ch[c + 1].table[ch[0].table[backup[c * 256 + i]]]) << c << " " << i;
    for (int i = 768; i < 1024; i++)
        ASSERT_EQ(table[i], 0xA5) << "table 3 is left for OK";
    EXPECT_GT(ch[0].table[128], 160) << "the master's middle went up";
}

// ---- the mouse rules ----

class CurveEditing : public ::testing::Test {
protected:
    void SetUp() override { ResetCurveChannel(b, &c); }
    // Moves a point by dx, dy per step, as mouse moves would, starting from a copy of its handle,
    // then rebuilds the table in smooth mode.
    void Drag(int point, int dx, int dy, int steps)
    {
        CurveDrag d = {point, c.handles[point]};
        for (int i = 0; i < steps; i++)
            DragCurvePoint(b, &c, &d, dx, dy);
        ComputeChannelTable(b, CURVE_SMOOTH, &c);
    }
    CurveBox b = Box(206, 222);
    CurveChannel c;
};

TEST_F(CurveEditing, EndPointsRunAlongTheEdges)
{
    // Forty pixels left along the top keep the last point at bottom - 221, one pixel below the
    // box's top, and every column after it maps to 255.
    Drag(4, -10, 0, 4);                      // last point left along the top
    EXPECT_EQ(c.points[4].y, b.bottom - 221);
    int column = ColumnOf(b, c.points[4].x);
    EXPECT_LT(column, 256);
    for (int x = column; x < 256; x++)
        ASSERT_EQ(c.table[x], 255) << x;

    SetUp();
    // Three hundred pixels down stop at the bottom edge; from there a move left makes the columns
    // after it map to 0.
    Drag(4, 0, 10, 30);                      // down the right edge to the bottom
    EXPECT_EQ(c.handles[4].bottom, b.bottom);
    Drag(4, -10, 0, 4);                      // then left along the bottom
    column = ColumnOf(b, c.points[4].x);
    for (int x = column; x < 256; x++)
        ASSERT_EQ(c.table[x], 0) << x;

    SetUp();
    // The first point ignores the sideways part and rises 15 pixels up the left edge.
    Drag(0, 1, -5, 3);                       // the first point goes up the left edge only
    EXPECT_EQ(c.points[0].x, b.left);
    EXPECT_EQ(c.points[0].y, b.bottom - 15);
    // Once off the bottom edge, sideways moves of the first point do nothing.
    Drag(0, 5, 0, 3);                        // off the bottom edge it cannot move sideways
    EXPECT_EQ(c.points[0].x, b.left);
}

TEST_F(CurveEditing, InnerPointsKeepTheirNeighboursApart)
{
    // Two hundred pixels left stop point 2's handle 6 pixels right of handle 1.
    Drag(2, -20, 0, 10);                     // far left: stops 6 pixels from handle 1
    EXPECT_EQ(c.handles[2].left, c.handles[1].left + 6);
    // Six hundred pixels up stop at the box's top, and point 2 stays in a column after point 1.
    Drag(2, 0, -30, 20);                     // up: stays in the box
    EXPECT_EQ(c.handles[2].top, b.top);
    EXPECT_GT(ColumnOf(b, c.points[2].x), ColumnOf(b, c.points[1].x));
}

TEST_F(CurveEditing, GapsChooseThePointThatJumps)
{
    // The reset handles start at 0, 50, 100 and 150 pixels from the left, so gaps are 50 wide and
    // even.
    int h0 = c.handles[0].left, h1 = c.handles[1].left, h2 = c.handles[2].left, h3 = c.handles[3].left;
    EXPECT_EQ(CurveGapPoint(c, h0 + 3), 1);
    EXPECT_EQ(CurveGapPoint(c, h1 + 2), 1) << "nearer the left point";
    EXPECT_EQ(CurveGapPoint(c, h2 - 2), 2);
    ASSERT_EQ((h2 - h1) % 2, 0);
    // The midpoint h1 + 25 is a tie and goes to the right point; one pixel left of it goes to
    // point 1.
    EXPECT_EQ(CurveGapPoint(c, (h1 + h2) / 2), 2) << "a tie goes right";
    EXPECT_EQ(CurveGapPoint(c, (h1 + h2) / 2 - 1), 1);
    EXPECT_EQ(CurveGapPoint(c, h3 + 1), 3);
    // Left of handle 0 no point is chosen.
    EXPECT_EQ(CurveGapPoint(c, h0 - 1), CURVE_NO_POINT);

    // A click two pixels below the top snaps point 1 onto the top edge while keeping the clicked
    // x.
    JumpCurvePoint(b, &c, 1, h0 + 20, b.top + 2);   // at the top edge: onto the box's top
    EXPECT_EQ(c.points[1].y, b.top);
    EXPECT_EQ(c.handles[1].bottom, b.top + 5);
    EXPECT_EQ(c.points[1].x, h0 + 20);

    // Handles closer than 10 pixels cannot be clicked between.
    CurveDrag d = {2, c.handles[2]};
    // Drags point 2 left one pixel at a time until the handles are under 10 pixels apart or the
    // drag can get no closer than 6.
    while (c.handles[2].left - c.handles[1].left > 9 && d.work.left > c.handles[1].left + 6)
        DragCurvePoint(b, &c, &d, -1, 0);
    // Then no column between the two handles hands the jump to point 1.
    for (int x = c.handles[1].left; x < c.handles[2].left; x++)
        EXPECT_NE(CurveGapPoint(c, x), 1);
}

TEST_F(CurveEditing, AJumpNeverPutsTwoPointsOnOneColumn)
{
    // Sixty pixels right along the bottom moves the first point before the jump.
    Drag(0, 10, 0, 6);                       // first point along the bottom
    int x0 = c.points[0].x;
    // Jumping point 1 onto point 0's column still leaves it in a later column, so the table keeps
    // increasing columns and matches the reference.
    JumpCurvePoint(b, &c, 1, x0, b.bottom - 30);
    EXPECT_GT(ColumnOf(b, c.points[1].x), ColumnOf(b, c.points[0].x));
    ComputeChannelTable(b, CURVE_SMOOTH, &c);
    EXPECT_EQ(std::vector<uint8_t>(c.table, c.table + 256), Reference(b, c.points, false));
}

} // namespace
