// The preview pane: the selection turned into the area in 1/100 inch and
// back, the zoom mapping, the dotted XOR outline, the rulers and the prescan
// marker, and mouse sequences through the pane's handlers on a window laid
// out like the main dialog's right-hand side.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "device/identify.h"
#include "ds/exported_procs.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "res/resource_ids.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"
#include "tests/support/import_patch.h"
#include "tests/support/window_probe.h"

namespace {

// ---- reference arithmetic, from the pane's published formulas ----

struct Mapping {
    // Zoom mapping from a pane pixel to the unzoomed pane: position = (pixel - origin ± 1) * scale
    // + offset. The defaults are the identity, so an unzoomed pane maps each pixel to itself.
    float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};

// Pane rectangle as an origin and a size. right() and bottom() are exclusive, so kPanes[0] {70,
// 60, 240, 350} spans 70..310 by 60..410, the same as kPane in the window tests.
struct PaneBox {
    int left, top, width, height;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// Bed size in 1/100 inch along one axis: the width across and the length down, both from
// ThisModel.
int Bed(bool across) { return across ? ThisModel.areaWidth : ThisModel.areaLength; }

// "Left"/"Top" (near) and "Right"/"Bottom" (far) of an edge in pane pixels.
int RefEdge(int p, int origin, int size, float scale, float offset, int bed, bool farEdge, bool addHalf)
{
    // A near edge steps one pixel back (-1) and a far edge one pixel on (+1), so the border pixels
    // count as outside the area. With the identity mapping on a 240-wide pane at 70, left 71 gives
    // 0 and right 309 gives 240, which is 0 and the full bed width.
    double unzoomed = (p - origin + (farEdge ? 1 : -1)) * double(scale) + offset;
    // Scaled from pane pixels to the bed. addHalf rounds to the nearest hundredth; without it the
    // value is truncated.
    return int(unzoomed * bed / size + (addHalf ? 0.5 : 0.0));
}

// Extent in 1/100 inch: high - low + 2 pixels covers both border pixels. It is rounded before the
// zoom scale is applied, so scale multiplies a rounded value.
int RefExtent(int low, int high, int size, float scale, int bed, int nearEdge)
{
    // abs keeps the extent positive. For low 71 and high 309 on a 240-pixel pane this is 240
    // pixels, the whole bed.
    int extent = abs(int((double(high - low + 2) * bed / size + 0.5) * scale));
    // Clamped so that nearEdge + extent never passes the bed's far end.
    return extent < bed - nearEdge ? extent : bed - nearEdge;
}

// Expected pane area: the selection's edges and size in 1/100 inch, the zoom region in pane
// pixels, and that region's edges and size in 1/100 inch.
struct RefArea {
    int left, top, right, bottom, width, length;
    RECT region;
    int zoomLeft, zoomTop, zoomRight, zoomBottom, zoomWidth, zoomLength;
};

// The selection grown by 8 on each side unless the grown edge, mapped to
// the unzoomed pane, falls off it.
void RefRegionEdges(int low, int high, int origin, int size, float scale, float offset, LONG *rl, LONG *rh)
{
    *rl = (low - 8 - origin - 1) * double(scale) + offset < 0 ? low : low - 8;
    *rh = (high + 8 - origin + 1) * double(scale) + offset > size ? high : high + 8;
}

// A selection dragged up or to the left has left > right or top > bottom; every computation here
// first puts it in order.
RECT Ordered(const RECT &r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// Same steps in the same order as the pane's own area computation, so results are compared exactly
// rather than within a tolerance.
RefArea RefComputeArea(const RECT &selection, const PaneBox &p, const Mapping &m)
{
    const RECT s = Ordered(selection);
    RefArea a;
    int W = p.width, H = p.height, bw = Bed(true), bl = Bed(false);
    // Selection edges: near edges use the -1 step and far edges the +1 step, and all four are
    // rounded.
    a.left = RefEdge(s.left, p.left, W, m.scaleX, m.offsetX, bw, false, true);
    a.right = RefEdge(s.right, p.left, W, m.scaleX, m.offsetX, bw, true, true);
    a.top = RefEdge(s.top, p.top, H, m.scaleY, m.offsetY, bl, false, true);
    a.bottom = RefEdge(s.bottom, p.top, H, m.scaleY, m.offsetY, bl, true, true);
    a.width = RefExtent(s.left, s.right, W, m.scaleX, bw, a.left);
    a.length = RefExtent(s.top, s.bottom, H, m.scaleY, bl, a.top);
    RECT &z = a.region;
    // The zoom region is grown from the ordered selection, not from the raw one.
    RefRegionEdges(s.left, s.right, p.left, W, m.scaleX, m.offsetX, &z.left, &z.right);
    RefRegionEdges(s.top, s.bottom, p.top, H, m.scaleY, m.offsetY, &z.top, &z.bottom);
    // Zoom near edges are rounded, like the selection's.
    a.zoomLeft = RefEdge(z.left, p.left, W, m.scaleX, m.offsetX, bw, false, true);
    // Zoom far edges are truncated (addHalf false), unlike the selection's far edges.
    a.zoomRight = RefEdge(z.right, p.left, W, m.scaleX, m.offsetX, bw, true, false);
    a.zoomTop = RefEdge(z.top, p.top, H, m.scaleY, m.offsetY, bl, false, true);
    a.zoomBottom = RefEdge(z.bottom, p.top, H, m.scaleY, m.offsetY, bl, true, false);
    // Zoom extents are clamped against the zoom's own near edges, so the region never runs past
    // the bed.
    a.zoomWidth = RefExtent(z.left, z.right, W, m.scaleX, bw, a.zoomLeft);
    a.zoomLength = RefExtent(z.top, z.bottom, H, m.scaleY, bl, a.zoomTop);
    return a;
}

// The selection the saved area gives when the dialog opens.
RECT RefPlace(int left, int top, int right, int bottom, const PaneBox &p)
{
    // Inverse of RefComputeArea for an unzoomed pane.
    int W = p.width, H = p.height;
    // The bed sizes are doubles, so left * W is divided in floating point.
    double bw = Bed(true), bl = Bed(false);
    RECT r;
    // The 1.5 is one pixel inside the pane plus 0.5 for rounding. For the whole bed on kPanes[0],
    // top becomes 0 + 60 + 1.5, which is 61.
    r.top = int(top * H / bl + p.top + 1.5);
    // For the whole bed on kPanes[0], left becomes 0 + 70 + 1.5, which is 71.
    r.left = int(left * W / bw + p.left + 1.5);
    // The -2 undoes the +2 in RefExtent. For the whole bed on kPanes[0]: 71 + int(240 - 2 + 0.5) =
    // 309, which is p.right() - 1.
    r.right = r.left + int((right - left) * W / bw - 2 + 0.5);
    // For the whole bed on kPanes[0]: 61 + int(350 - 2 + 0.5) = 409. An area too thin for two
    // pixels can end with bottom above top before the clamps below.
    r.bottom = r.top + int((bottom - top) * H / bl - 2 + 0.5);
    // An area reaching the bed's far edge would put an edge on the pane's
    // border: every edge stays one pixel inside.
    r.left = std::min<LONG>(std::max<LONG>(r.left, p.left + 1), p.right() - 1);
    r.right = std::min<LONG>(std::max<LONG>(r.right, p.left + 1), p.right() - 1);
    r.top = std::min<LONG>(std::max<LONG>(r.top, p.top + 1), p.bottom() - 1);
    r.bottom = std::min<LONG>(std::max<LONG>(r.bottom, p.top + 1), p.bottom() - 1);
    return r;
}

// Compares field by field, so a failure names the field that differs; zoomPixels is checked
// against the reference region.
void ExpectAreaEquals(const PaneArea &got, const RefArea &want, const std::string &what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.length, want.length) << what;
    EXPECT_TRUE(EqualRect(&got.zoomPixels, &want.region)) << what;
    EXPECT_EQ(got.zoom.left, want.zoomLeft) << what;
    EXPECT_EQ(got.zoom.top, want.zoomTop) << what;
    EXPECT_EQ(got.zoom.right, want.zoomRight) << what;
    EXPECT_EQ(got.zoom.bottom, want.zoomBottom) << what;
    EXPECT_EQ(got.zoomWidth, want.zoomWidth) << what;
    EXPECT_EQ(got.zoomLength, want.zoomLength) << what;
}

// Rectangle as text for failure messages.
std::string Describe(const RECT &r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

// Pixels per line and lines a zoom scan of the region delivers: the
// resolution that fills the pane, lines cut to a multiple of 3.
void ZoomImageSize(const PaneArea &a, const PaneBox &p, int *pixels, int *lines)
{
    // Resolution in percent that fits both ways; the smaller ratio wins. Zoom 500 by 700 on a
    // 240x350 pane: min(48, 50) = 48, giving 240 pixels and 336 lines, and 336 is already a
    // multiple of 3.
    int res = std::min(p.width * 100 / a.zoomWidth, p.height * 100 / a.zoomLength);
    *pixels = a.zoomWidth * res / 100;
    *lines = a.zoomLength * res / 100 / 3 * 3;
}

// ---- pane state without a window ----

class PaneGeometry : public ::testing::Test {
protected:
    // Keeps the globals the tests change, so TearDown can put them back.
    void SetUp() override
    {
        savedSettings = ScanSettings;
        savedIdentification = Identification;
        // The identified area limits are set to the full bed, the same values Bed() gives the
        // reference arithmetic.
        Identification.areaWidthLimit = ThisModel.areaWidth;
        Identification.areaLengthLimit = ThisModel.areaLength;
    }
    // Restores the settings and identification and resets Pane, so no test sees another's
    // selection or zoom.
    void TearDown() override
    {
        ScanSettings = savedSettings;
        Identification = savedIdentification;
        Pane = PaneState();
    }
    // Pane state with no window behind it. Pane is reset first so no selection or zoom from a
    // previous case carries over, then its size is set and the zoom reset.
    static void UsePane(const PaneBox &p)
    {
        Pane = PaneState();
        Pane.pane = {p.left, p.top, p.right(), p.bottom()};
        Pane.paneWidth = p.width;
        Pane.paneHeight = p.height;
        ResetZoom();
    }
    // Sets the selection directly. RenewOuterRectangle recomputes the band, which the tests expect
    // to be the ordered selection grown by 6.
    static void Select(const RECT &r)
    {
        Pane.selection = r;
        RenewOuterRectangle();
    }
    // Copies taken in SetUp and restored in TearDown.
    ScanSettingsRecord savedSettings;
    IdentificationResults savedIdentification;
};

// The first pane matches the window tests' kPane; the second has odd sizes to exercise rounding.
const PaneBox kPanes[] = {{70, 60, 240, 350}, {12, 31, 301, 417}};

TEST_F(PaneGeometry, SavedAreaPlacesTheSelectionAndConvertsBackWithinAPixel)
{
    const int bw = ThisModel.areaWidth, bl = ThisModel.areaLength;
    // Saved areas in 1/100 inch, including ones at the bed's far edges and one of a single
    // hundredth.
    struct Case { int left, top, right, bottom; } cases[] = {
        {0, 0, bw, bl},                          // the whole bed
        {0, 0, 100, 100},                        // an inch at the origin
        {137, 251, 512, 733},
        {bw - 100, bl - 150, bw, bl},            // against the far corner
        {401, 399, 402, 400},                    // a hundredth of an inch
    };
    for (const PaneBox &p : kPanes) {
        UsePane(p);
        for (const Case &c : cases) {
            ScanSettings.Left = c.left;
            ScanSettings.Top = c.top;
            ScanSettings.Right = c.right;
            ScanSettings.Bottom = c.bottom;
            // Places the selection from the area in ScanSettings.
            PlaceSelectionFromArea();
            RECT want = RefPlace(c.left, c.top, c.right, c.bottom, p);
            std::string what = "area " + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                                std::to_string(c.right) + "," + std::to_string(c.bottom) + " pane " +
                                std::to_string(p.width) + "x" + std::to_string(p.height);
            // Placement must match RefPlace to the pixel.
            EXPECT_TRUE(EqualRect(&Pane.selection, &want)) << what << ": " << Describe(Pane.selection);
            RECT outer = Ordered(Pane.selection);
            // The band around the selection is 6 pixels on each side.
            InflateRect(&outer, 6, 6);
            EXPECT_TRUE(EqualRect(&Pane.outer, &outer)) << what;

            PaneArea got;
            ComputePaneArea(&got);
            // The identity Mapping, because UsePane reset the zoom.
            ExpectAreaEquals(got, RefComputeArea(Pane.selection, p, Mapping()), what);
            // Only areas at least 10 hundredths each way are checked for the round trip; the
            // single-hundredth case is left to the exact reference comparison above.
            if (c.right - c.left >= 10 && c.bottom - c.top >= 10) {
                // Back to the area it came from, give or take a pane pixel.
                int pixelAcross = bw / p.width + 1, pixelDown = bl / p.height + 1;
                EXPECT_NEAR(got.left, c.left, pixelAcross) << what;
                EXPECT_NEAR(got.right, c.right, pixelAcross) << what;
                EXPECT_NEAR(got.top, c.top, pixelDown) << what;
                EXPECT_NEAR(got.bottom, c.bottom, pixelDown) << what;
                EXPECT_NEAR(got.width, c.right - c.left, pixelAcross) << what;
                EXPECT_NEAR(got.length, c.bottom - c.top, pixelDown) << what;
            }
            // Never beyond the bed, whatever the saved area was.
            EXPECT_TRUE(got.left >= 0 && got.right <= bw && got.left + got.width <= bw) << what;
            EXPECT_TRUE(got.top >= 0 && got.bottom <= bl && got.top + got.length <= bl) << what;
        }
    }
}

// Growing a side is checked on the unzoomed pane: low - 8 - origin - 1 must not go below 0, and
// high + 8 - origin + 1 must not go above the pane size.
TEST_F(PaneGeometry, ZoomRegionGrowsByEightExceptWhereThatLeavesThePane)
{
    const PaneBox p = kPanes[0];
    const int L = p.left, T = p.top, R = p.right(), B = p.bottom();
    // Worked on the left side: L + 9 gives 9 - 8 - 1 = 0, so it grows to L + 1; L + 8 gives -1, so
    // it stays. On the right, R - 9 gives 231 + 8 + 1 = 240, not above 240, so it grows; R - 8
    // gives 241, so it stays.
    struct Case { RECT selection; RECT region; } cases[] = {
        {{L + 50, T + 60, L + 150, T + 200}, {L + 42, T + 52, L + 158, T + 208}},
        {{L + 1, T + 1, R - 1, B - 1}, {L + 1, T + 1, R - 1, B - 1}},            // whole pane
        {{L + 8, T + 8, R - 8, B - 8}, {L + 8, T + 8, R - 8, B - 8}},            // one short of room
        {{L + 9, T + 9, R - 9, B - 9}, {L + 1, T + 1, R - 1, B - 1}},            // just room
        {{L + 1, T + 100, L + 60, T + 150}, {L + 1, T + 92, L + 68, T + 158}},  // against the left edge
    };
    UsePane(p);
    for (const Case &c : cases) {
        Select(c.selection);
        PaneArea got;
        ComputePaneArea(&got);
        std::string what = Describe(c.selection);
        // The region must be exact, and the rest of the area must match the reference.
        EXPECT_TRUE(EqualRect(&got.zoomPixels, &c.region)) << what << " gave " << Describe(got.zoomPixels);
        ExpectAreaEquals(got, RefComputeArea(c.selection, p, Mapping()), what);
        // Whichever sides grew, the zoom stays on the bed.
        EXPECT_GE(got.zoom.left, 0) << what;
        EXPECT_GE(got.zoom.top, 0) << what;
        EXPECT_LE(got.zoom.right, ThisModel.areaWidth) << what;
        EXPECT_LE(got.zoom.bottom, ThisModel.areaLength) << what;
    }
}

// Where a selection edge of the pane in force lies on the unzoomed pane.
LONG Unzoomed(LONG edge, int origin, float scale, float offset)
{
    // The -1 and +1 around the scaling keep the first inside pixel fixed, so the identity mapping
    // returns the edge unchanged.
    return LONG((edge - origin - 1) * double(scale) + offset) + origin + 1;
}

// Zooming in maps the region onto the pane; the zoomed selection stands for
// nearly the same area, and going back to the prescan puts it where it lies
// on the unzoomed pane. A second zoom inside the first composes the mappings.
TEST_F(PaneGeometry, ZoomInAndBackKeepsTheAreaTheSelectionStandsFor)
{
    // Selections in the pixels of the pane as it then shows.
    const std::vector<std::vector<RECT>> cases = {
        {{110, 130, 190, 250}},
        {{71, 61, 140, 120}, {75, 64, 130, 120}},    // the top-left corner, twice
        {{250, 300, 309, 409}},                      // against the bottom-right corner
        {{90, 100, 230, 300}, {100, 100, 160, 180}}, // then a zoom inside the zoom
    };
    // Tolerances are one pane pixel in bed units, as in the saved-area test.
    const PaneBox p = kPanes[0];
    const int pixelAcross = ThisModel.areaWidth / p.width + 1, pixelDown = ThisModel.areaLength / p.height + 1;
    for (const std::vector<RECT> &steps : cases) {
        UsePane(p);
        Mapping m;
        // Where the last step's selection lies on the unzoomed pane; it is compared with the
        // selection after returning to the prescan.
        RECT whereOnBed = {};
        for (size_t step = 0; step < steps.size(); step++) {
            const RECT selection = steps[step];
            const std::string what = Describe(steps[0]) + " step " + std::to_string(step);
            Select(selection);
            // Uses the mapping in force before this step's zoom.
            whereOnBed = {Unzoomed(selection.left, p.left, m.scaleX, m.offsetX),
                          Unzoomed(selection.top, p.top, m.scaleY, m.offsetY),
                          Unzoomed(selection.right, p.left, m.scaleX, m.offsetX),
                          Unzoomed(selection.bottom, p.top, m.scaleY, m.offsetY)};
            PaneArea before;
            ComputePaneArea(&before);
            const RefArea want = RefComputeArea(selection, p, m);
            ExpectAreaEquals(before, want, what);
            // Even a region grown near the pane's corner maps to non-negative bed coordinates.
            EXPECT_TRUE(before.zoom.left >= 0 && before.zoom.top >= 0) << what << ": the region stays on the bed";

            int pixels, lines;
            ZoomImageSize(before, p, &pixels, &lines);
            // Image area as the dialog would set it from the delivered image: 4 pixels short of
            // its size each way.
            const RECT shown = {p.left, p.top, p.left + pixels - 4, p.top + lines - 4};
            // Set before ZoomIntoRegion; the check below shows that call leaves it as it is.
            Pane.area = shown;
            ZoomIntoRegion(before, pixels, lines);
            EXPECT_TRUE(EqualRect(&Pane.area, &shown)) << what << ": the dialog sets the image area";

            const RECT &e = want.region;
            Mapping next;
            // The new offset is where the region's first inside pixel lies on the unzoomed pane,
            // through the old mapping.
            next.offsetX = float((e.left - p.left - 1) * double(m.scaleX) + m.offsetX);
            next.offsetY = float((e.top - p.top - 1) * double(m.scaleY) + m.offsetY);
            // The new scale is the region's span with both borders (+2) over the image without its
            // borders (-2), times the old scale, so zooms compose. The float conversions follow
            // the pane's own order, since the results are compared exactly.
            next.scaleX = float(double(m.scaleX) * (e.right - e.left + 2) / (pixels - 2));
            next.scaleY = float(double(m.scaleY) * (e.bottom - e.top + 2) / (lines - 2));
            EXPECT_EQ(Pane.offsetX, next.offsetX) << what;
            EXPECT_EQ(Pane.offsetY, next.offsetY) << what;
            EXPECT_EQ(Pane.scaleX, next.scaleX) << what;
            EXPECT_EQ(Pane.scaleY, next.scaleY) << what;
            EXPECT_TRUE(Pane.zoomed) << what;
            // The next step and the return both use the composed mapping.
            m = next;

            RECT z;
            // The selection's offset within the region is scaled from region pixels to image
            // pixels, then placed one pixel inside the pane.
            z.top = (selection.top - e.top) * (lines - 2) / (e.bottom - e.top + 2) + p.top + 1;
            z.left = (selection.left - e.left) * (pixels - 2) / (e.right - e.left + 2) + p.left + 1;
            // The size comes from the ratio of area to zoom area, not from the selection's pixel
            // span, which keeps the area it stands for.
            z.right = z.left + int(double(pixels - 2) * want.width / want.zoomWidth + 0.5) - 2;
            z.bottom = z.top + int(double(lines - 2) * want.length / want.zoomLength + 0.5) - 2;
            EXPECT_TRUE(EqualRect(&Pane.selection, &z)) << what << ": " << Describe(Pane.selection);
            RECT outer = z;
            InflateRect(&outer, 6, 6);
            EXPECT_TRUE(EqualRect(&Pane.outer, &outer)) << what;

            PaneArea zoomed;
            ComputePaneArea(&zoomed);
            // Under the new mapping the zoomed selection gives the reference area, and that area
            // is within a pane pixel of the one before the zoom.
            ExpectAreaEquals(zoomed, RefComputeArea(Pane.selection, p, m), what + " zoomed");
            EXPECT_NEAR(zoomed.left, want.left, pixelAcross) << what;
            EXPECT_NEAR(zoomed.top, want.top, pixelDown) << what;
            EXPECT_NEAR(zoomed.width, want.width, pixelAcross) << what;
            EXPECT_NEAR(zoomed.length, want.length, pixelDown) << what;
        }

        const RECT s = Pane.selection;
        RECT back;
        // Back on the unzoomed pane: the near edge goes through the composed mapping and then one
        // pixel in.
        back.left = int((s.left - p.left) * double(m.scaleX) + p.left + m.offsetX) + 1;
        // The far edge comes from the width with both borders (+2) through the scale, then one
        // pixel back.
        back.right = int(double(m.scaleX) * (s.right - s.left + 2) + back.left) - 1;
        back.top = int((s.top - p.top) * double(m.scaleY) + p.top + m.offsetY) + 1;
        back.bottom = int(double(m.scaleY) * (s.bottom - s.top + 2) + back.top) - 1;
        // Every edge ends one pixel inside the pane.
        back.left = std::max<LONG>(std::min<LONG>(back.left, p.right() - 1), p.left + 1);
        back.right = std::max<LONG>(std::min<LONG>(back.right, p.right() - 1), p.left + 1);
        back.top = std::max<LONG>(std::min<LONG>(back.top, p.bottom() - 1), p.top + 1);
        back.bottom = std::max<LONG>(std::min<LONG>(back.bottom, p.bottom() - 1), p.top + 1);
        ReturnToPrescan();
        const std::string what = Describe(steps[0]) + " back";
        EXPECT_TRUE(EqualRect(&Pane.selection, &back)) << what << ": " << Describe(Pane.selection);
        EXPECT_FALSE(Pane.zoomed) << what;
        // Returning restores the identity mapping exactly.
        EXPECT_TRUE(Pane.scaleX == 1.0f && Pane.scaleY == 1.0f && Pane.offsetX == 0.0f && Pane.offsetY == 0.0f)
            << what;
        const RECT whole = {p.left, p.top, p.right(), p.bottom()};
        // The image area is the whole pane again.
        EXPECT_TRUE(EqualRect(&Pane.area, &whole)) << what;
        EXPECT_NEAR(Pane.selection.left, whereOnBed.left, 2) << what;
        EXPECT_NEAR(Pane.selection.top, whereOnBed.top, 2) << what;
        // Far edges get a pixel more slack, because they add the rounding of a width to that of a
        // near edge.
        EXPECT_NEAR(Pane.selection.right, whereOnBed.right, 3) << what;
        EXPECT_NEAR(Pane.selection.bottom, whereOnBed.bottom, 3) << what;
    }
}

// With no zoom in force there is nothing to map back.
TEST_F(PaneGeometry, ReturningWithoutAZoomLeavesTheSelectionWhereItIs)
{
    UsePane(kPanes[0]);
    RECT s = {100, 120, 200, 220};
    Select(s);
    ReturnToPrescan();
    EXPECT_TRUE(EqualRect(&Pane.selection, &s)) << Describe(Pane.selection);
}


// ---- a window laid out like the main dialog's right-hand side ----

const int kWindowX = 40, kWindowY = 40, kWindowWidth = 400, kWindowHeight = 480;
// Window layout in client pixels: a frame around the pane, the marker strip left of the pane, and
// a flip button whose size sets the marker's size.
const RECT kFrame = {20, 10, 320, 440};
// The same 240 by 350 as kPanes[0], so the reference formulas apply unchanged.
const RECT kPane = {70, 60, 310, 410};     // 240 by 350
const RECT kStrip = {36, 60, 70, 436};
const RECT kFlipButton = {340, 20, 372, 52};
// A background with no channel at 0 or 255, so inverted pixels cannot be taken for the white or
// black the pane paints.
const COLORREF kBackground = RGB(40, 90, 160);

// How often each pane callback ran, so tests can count timer stops, timer starts and area changes.
struct HookCounts {
    int areaChanged = 0, stopTimer = 0, startTimer = 0;
};
// Global, because the callbacks are plain functions that carry no context.
HookCounts Hooks;
// What AskScanner reports; with false, a press starts no selection.
bool ScannerThere = true;

void CountAreaChange(HWND) { Hooks.areaChanged++; }
void CountTimerStop(HWND) { Hooks.stopTimer++; }
void CountTimerStart(HWND) { Hooks.startTimer++; }
bool AskScanner() { return ScannerThere; }

// The control id goes in the HMENU argument, as Win32 does for child windows; the pane measurement
// finds the controls by these ids.
HWND AddChild(HWND parent, const char *cls, DWORD style, const RECT &r, int id)
{
    return CreateWindowA(cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, HMENU(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
}

// Dispatches pending messages, so creation, painting and destruction are done before pixels are
// read.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A pixel after an XOR-style inversion: each channel becomes 255 minus itself.
COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }


// One recorded TextOutA call: where it drew and what text.
struct Label {
    int x, y;
    std::string text;
    bool operator==(const Label &o) const { return x == o.x && y == o.y && text == o.text; }
};
// Filled by RecordTextOut while the import patch is in place.
std::vector<Label> Labels;
// The real TextOutA, given by the import patch, so the hook can forward calls to it.
void *OriginalTextOut;

// Records the label, then draws it through the real function so the picture is still complete.
BOOL WINAPI RecordTextOut(HDC dc, int x, int y, LPCSTR text, int length)
{
    Labels.push_back({x, y, std::string(text, length)});
    return reinterpret_cast<BOOL(WINAPI *)(HDC, int, int, LPCSTR, int)>(OriginalTextOut)(dc, x, y, text, length);
}


// A real popup window with the dialog's controls, for the handlers that draw, capture the mouse
// and confine the pointer.
class PaneWindow : public PaneGeometry {
protected:
    void SetUp() override
    {
        PaneGeometry::SetUp();
        // The executable's own module is attached; ShowsMarker loads the marker bitmaps from that
        // module too.
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "PaneTestDialog";
        // A second RegisterClassA of the same class fails; the result is ignored, so later tests
        // reuse the class.
        RegisterClassA(&wc);
        window = CreateWindowA("PaneTestDialog", "", WS_POPUP | WS_VISIBLE, kWindowX, kWindowY, kWindowWidth,
                               kWindowHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        AddChild(window, "STATIC", SS_WHITERECT, kFrame, CONTROL_PANE_FRAME);
        AddChild(window, "STATIC", SS_WHITERECT, kStrip, CONTROL_MARKER_STRIP);
        AddChild(window, "STATIC", SS_WHITERECT, kPane, CONTROL_PANE);
        AddChild(window, "BUTTON", BS_PUSHBUTTON, kFlipButton, CONTROL_FLIP);
        // The window and its children are painted before anything is measured or captured.
        UpdateWindow(window);
        Pump();
        // Full-bed area and a prescan of half the bed are set before MeasurePane, which places the
        // selection and the marker from them.
        ScanSettings.Left = ScanSettings.Top = 0;
        ScanSettings.Right = ThisModel.areaWidth;
        ScanSettings.Bottom = ThisModel.areaLength;
        ScanSettings.PrescanLength = ThisModel.areaLength / 2;
        ScanSettings.Unit = 0;
        MeasurePane(window);
        // Hooks are installed only after measuring. The counts are zeroed here, so each test
        // counts from this point.
        PaneCallbacks = {CountAreaChange, CountTimerStop, CountTimerStart, AskScanner};
        Hooks = HookCounts();
        ScannerThere = true;
        // Tests read the pointer's confinement through Clip and ConfinedTo while the recorder is
        // active.
        clipRecorder.reset(new ClipRecorder);
        ASSERT_TRUE(clipRecorder->active());
    }
    // The pointer is freed and the capture released first, so a failed test never leaves the real
    // pointer confined.
    void TearDown() override
    {
        ClipCursor(nullptr);
        clipRecorder.reset();
        ReleaseCapture();
        if (window != nullptr)
            DestroyWindow(window);
        Pump();
        // Default hooks, so no later test calls into these counters.
        PaneCallbacks = PaneHooks();
        PaneGeometry::TearDown();
    }

    // Client point to screen, for SetCursorPos and the confinement rectangles.
    POINT Screen(int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return p;
    }
    // kPane in screen coordinates; MapWindowPoints converts both corners of the rectangle.
    RECT ScreenPane()
    {
        RECT r = kPane;
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }
    // Moves the real cursor and then feeds the handler the same client point, so the handler's
    // zone and cursor state match where the pointer is.
    void MoveTo(int x, int y)
    {
        POINT s = Screen(x, y);
        SetCursorPos(s.x, s.y);
        PaneMouseMove(window, x, y);
    }
    // Fills the whole client area through a DC without invalidating, so the captures start from a
    // known colour.
    void Paint(COLORREF colour)
    {
        HDC dc = GetDC(window);
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all = {0, 0, kWindowWidth, kWindowHeight};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
    // Same as Select, for the window tests.
    void SelectAndShow(const RECT &r)
    {
        Pane.selection = r;
        RenewOuterRectangle();
    }

    HWND window = nullptr;
    std::unique_ptr<ClipRecorder> clipRecorder;
};

TEST_F(PaneWindow, MeasuresTheControlsAndPlacesSelectionAndMarker)
{
    EXPECT_TRUE(EqualRect(&Pane.pane, &kPane));
    EXPECT_TRUE(EqualRect(&Pane.frame, &kFrame));
    EXPECT_TRUE(EqualRect(&Pane.strip, &kStrip));
    EXPECT_TRUE(EqualRect(&Pane.area, &kPane));
    EXPECT_EQ(Pane.paneWidth, 240);
    EXPECT_EQ(Pane.paneHeight, 350);
    // The marker takes the flip button's full width and half its height.
    EXPECT_EQ(Pane.markerWidth, kFlipButton.right - kFlipButton.left);
    EXPECT_EQ(Pane.markerHeight, (kFlipButton.bottom - kFlipButton.top) / 2);
    // Rows for half the bed on a 350-row pane, about 175.
    EXPECT_EQ(Pane.prescanRows, int(double(ThisModel.areaLength / 2) * 350 / ThisModel.areaLength + 0.5));
    PaneBox box = {kPane.left, kPane.top, 240, 350};
    RECT want = RefPlace(0, 0, ThisModel.areaWidth, ThisModel.areaLength, box);
    // The full-bed area from SetUp is placed one pixel inside the pane on every side.
    EXPECT_TRUE(EqualRect(&Pane.selection, &want)) << Describe(Pane.selection);
    EXPECT_FALSE(Pane.zoomed);
    EXPECT_EQ(Pane.phase, 0);
}

// ---- zones and cursors ----

HCURSOR CursorOfZone(int zone)
{
    // Expected cursor for each zone: the pane's own cursors for inside and for open pane, the
    // system sizing arrows for the bands, and the arrow elsewhere.
    switch (zone) {
    case ZONE_INSIDE: return PaneCursors[1];
    case ZONE_SIDE: return LoadCursorA(nullptr, IDC_SIZEWE);
    case ZONE_TOP_BOTTOM: return LoadCursorA(nullptr, IDC_SIZENS);
    case ZONE_MAIN_DIAGONAL: return LoadCursorA(nullptr, IDC_SIZENWSE);
    case ZONE_OTHER_DIAGONAL: return LoadCursorA(nullptr, IDC_SIZENESW);
    case ZONE_PANE: return PaneCursors[0];
    default: return LoadCursorA(nullptr, IDC_ARROW);
    }
}

TEST_F(PaneWindow, ZonesAroundTheSelectionChooseTheCursor)
{
    // A 100 by 140 selection, with its middle at 170, 190.
    const int L = 120, T = 120, R = 220, B = 260, midX = 170, midY = 190;
    SelectAndShow({L, T, R, B});
    // The band is 6 pixels wide: L - 6 is still a side and L - 7 is pane; R + 5 is a side and R +
    // 6 is pane. Along an edge, the corner zone reaches 6 pixels in from the corner (L + 6 is
    // diagonal, L + 7 is top). L, T and R - 1, B - 1 are inside.
    struct Case { int x, y, zone; int right, bottom; } cases[] = {   // -1: flag not looked at
        {midX, midY, ZONE_INSIDE, -1, -1},
        {L, T, ZONE_INSIDE, -1, -1},
        {R - 1, B - 1, ZONE_INSIDE, -1, -1},
        {L - 6, midY, ZONE_SIDE, 0, -1},
        {L - 7, midY, ZONE_PANE, -1, -1},
        {R, midY, ZONE_SIDE, 1, -1},
        {R + 5, midY, ZONE_SIDE, 1, -1},
        {R + 6, midY, ZONE_PANE, -1, -1},
        {midX, T - 3, ZONE_TOP_BOTTOM, 0, 0},      // on the middle is not right of it
        {midX, B + 5, ZONE_TOP_BOTTOM, -1, 1},
        {L + 7, T - 1, ZONE_TOP_BOTTOM, -1, 0},
        {L + 6, T - 1, ZONE_MAIN_DIAGONAL, 0, 0},
        {L - 2, T - 2, ZONE_MAIN_DIAGONAL, 0, 0},
        {R + 2, B + 2, ZONE_MAIN_DIAGONAL, 1, 1},
        {R + 2, T - 2, ZONE_OTHER_DIAGONAL, 1, 0},
        {L - 2, B + 2, ZONE_OTHER_DIAGONAL, 0, 1},
        {kPane.left, kPane.top, ZONE_PANE, -1, -1},
        {kPane.right, kPane.bottom, ZONE_OUTSIDE, -1, -1},
        {kStrip.left + 4, kPane.top + 100, ZONE_OUTSIDE, -1, -1},
    };
    // Each case starts from a point in another zone, so the handler has to change the cursor.
    for (const Case &c : cases) {
        // From a place of another zone, so that the cursor is set.
        if (c.zone == ZONE_OUTSIDE)
            MoveTo(kPane.left + 2, kPane.bottom - 2);
        else
            MoveTo(kWindowWidth - 2, kWindowHeight - 2);
        PaneMouseMove(window, c.x, c.y);
        std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(Pane.zone, c.zone) << what;
        // The cursor must be the one the zone stands for.
        EXPECT_EQ(GetCursor(), CursorOfZone(c.zone)) << what;
        // rightHalf and bottomHalf choose which edge a band drag moves; -1 marks a case where the
        // flag is not checked.
        if (c.right >= 0) {
            EXPECT_EQ(Pane.rightHalf, c.right == 1) << what;
        }
        if (c.bottom >= 0) {
            EXPECT_EQ(Pane.bottomHalf, c.bottom == 1) << what;
        }
    }
    // Within one zone the cursor is left as it is.
    PaneMouseMove(window, midX, midY);
    HCURSOR other = LoadCursorA(nullptr, IDC_HELP);
    SetCursor(other);
    // A move within the same zone does not set the cursor again.
    PaneMouseMove(window, midX + 3, midY + 3);
    EXPECT_EQ(GetCursor(), other);
}

// ---- the dotted outline ----

const uint8_t kStill[8] = {0x0F, 0x87, 0xC3, 0xE1, 0xF0, 0x78, 0x3C, 0x1E};
// Patterns AnimateOutline leaves, indexed by the phase before the call.
const uint8_t kMoving[8] = {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE};

// Along the top edge from the left, and down the left edge from the second
// row, each pixel takes the next bit of the pattern from the highest: a
// set bit leaves the picture, a clear one inverts it.
void ExpectPatternOnEdges(const WindowPixels &shot, const RECT &s, uint8_t pattern, const std::string &what)
{
    // The top edge covers s.left to s.right - 2, and the left edge covers s.top + 1 to s.bottom -
    // 2.
    struct Edge { const char *name; int x, y, dx, dy, pixels; } edges[] = {
        {"top", s.left, s.top, 1, 0, s.right - 1 - s.left},
        {"left", s.left, s.top + 1, 0, 1, s.bottom - 2 - s.top},
    };
    for (const Edge &e : edges)
        for (int k = 0; k < e.pixels; k++) {
            // k % 8 repeats the 8-bit pattern along each edge.
            bool kept = (pattern & (0x80 >> (k % 8))) != 0;
            COLORREF want = kept ? kBackground : Inverted(kBackground);
            // Stops at the first wrong pixel rather than reporting hundreds.
            ASSERT_EQ(shot.at(e.x + k * e.dx, e.y + k * e.dy), want) << what << " " << e.name << " edge pixel " << k;
        }
}

TEST_F(PaneWindow, OutlineShowsTheStillPatternAndDrawingItAgainRestoresThePicture)
{
    // Edges of 71 and 55 pixels run through the pattern several times with a remainder.
    const RECT s = {100, 100, 171, 155};
    SelectAndShow(s);
    for (int phase = 0; phase < 8; phase++) {
        std::string what = "phase " + std::to_string(phase);
        // Each phase starts from a plain background, so only the outline differs.
        Paint(kBackground);
        WindowPixels before = CaptureWindow(window, false);
        Pane.phase = phase;
        // Drawing inverts some pixels and leaves the rest, so a second draw restores every pixel.
        DrawOutline(window);
        WindowPixels drawn = CaptureWindow(window, false);
        ExpectPatternOnEdges(drawn, s, kStill[phase], what);
        EXPECT_EQ(drawn.at(s.left + 10, s.top + 10), kBackground) << what << ": inside untouched";
        DrawOutline(window);
        // The whole picture matches the one before the first draw.
        EXPECT_TRUE(CaptureWindow(window, false).bgr == before.bgr) << what;
        // Drawing does not advance the phase; only the animation does.
        EXPECT_EQ(Pane.phase, phase) << what;
    }
}

TEST_F(PaneWindow, AnimationMarchesTheStillOutlineOnToTheNextPhase)
{
    const RECT s = {90, 120, 200, 181};
    SelectAndShow(s);
    for (int phase = 0; phase < 8; phase++) {
        std::string what = "phase " + std::to_string(phase);
        Paint(kBackground);
        Pane.phase = phase;
        // From a clean picture the animation shows the moving pattern for this phase.
        AnimateOutline(window);
        ExpectPatternOnEdges(CaptureWindow(window, false), s, kMoving[phase], what + " moving");
        // The phase advances by one and wraps after 7.
        EXPECT_EQ(Pane.phase, (phase + 1) % 8) << what;

        Paint(kBackground);
        Pane.phase = phase;
        DrawOutline(window);
        // Animating over the still outline has to remove it and leave the still outline of the
        // next phase.
        AnimateOutline(window);
        WindowPixels marched = CaptureWindow(window, false);
        Paint(kBackground);
        // Pane.phase is now phase + 1, so this draws the next phase on a clean picture.
        DrawOutline(window);   // the still outline of the next phase
        EXPECT_TRUE(CaptureWindow(window, false).bgr == marched.bgr) << what;
    }
}

// ---- mouse sequences ----

TEST_F(PaneWindow, ClickWithoutMovingLeavesOnePixelInsideThePane)
{
    // With no scanner a press is refused and no drag starts.
    ScannerThere = false;
    EXPECT_FALSE(PaneButtonDown(window, 180, 200)) << "no scanner, no selection";
    EXPECT_FALSE(Pane.selectionDrag);
    ScannerThere = true;

    const int l = kPane.left, t = kPane.top, r = kPane.right, b = kPane.bottom;
    // Only the interior point is exact; presses on or outside the pane's inner edge are pulled
    // inside.
    struct Case { int x, y; bool exact; } cases[] = {
        {180, 200, true}, {l + 1, t + 1, false}, {l, 200, false}, {180, t, false}, {l, t, false},
        {r - 1, b - 1, false}, {r - 1, 200, false}, {180, b - 1, false},
    };
    for (const Case &c : cases) {
        std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
        // A small selection far from the presses, so each press starts a new one.
        SelectAndShow({250, 100, 260, 110});
        Hooks = HookCounts();
        ASSERT_TRUE(PaneButtonDown(window, c.x, c.y)) << what;
        // The pointer is confined to the whole pane in screen coordinates during the drag.
        EXPECT_TRUE(ConfinedTo(ScreenPane())) << what << ": confined to " << Describe(Clip.rect);
        EXPECT_EQ(GetCapture(), window) << what;
        // Each press stops the timer exactly once.
        EXPECT_EQ(Hooks.stopTimer, 1) << what;
        EXPECT_TRUE(Pane.selectionDrag && Pane.buttonDown && !Pane.moveDrag) << what;
        ASSERT_TRUE(PaneButtonUp(window, c.x, c.y)) << what;

        const RECT &s = Pane.selection;
        // A click without moving leaves a one-pixel selection.
        EXPECT_EQ(s.right - s.left, 1) << what << ": " << Describe(s);
        EXPECT_EQ(s.bottom - s.top, 1) << what << ": " << Describe(s);
        EXPECT_TRUE(s.left >= l + 1 && s.top >= t + 1 && s.right <= r - 1 && s.bottom <= b - 1)
            << what << ": " << Describe(s);
        // Within 2 pixels of the press, after being kept inside.
        EXPECT_LE(abs(s.right - c.x), 2) << what;
        EXPECT_LE(abs(s.bottom - c.y), 2) << what;
        if (c.exact) {
            EXPECT_EQ(s.right, c.x) << what;
            EXPECT_EQ(s.bottom, c.y) << what;
        }
        RECT outer = s;
        InflateRect(&outer, 6, 6);
        EXPECT_TRUE(EqualRect(&Pane.outer, &outer)) << what;
        EXPECT_FALSE(Clip.confined) << what;
        EXPECT_EQ(GetCapture(), nullptr) << what;
        EXPECT_EQ(Hooks.startTimer, 1) << what;
        // The area changes at least once at the press and once at the release.
        EXPECT_GE(Hooks.areaChanged, 2) << what << ": at the press and at the release";
        EXPECT_FALSE(Pane.selectionDrag || Pane.buttonDown || Pane.moveDrag) << what;
    }
}

// A moved selection follows the pointer; an edge that reaches the pane's
// edge stays one pixel inside it, so the selection shrinks.
TEST_F(PaneWindow, MovingAgainstAnEdgeShrinksTheSelection)
{
    // A 60 by 80 selection, grabbed 10 pixels in from its top-left.
    const RECT start = {110, 110, 170, 190};
    const int grabX = 120, grabY = 120;
    const POINT targets[] = {
        {kPane.right - 3, 120}, {kPane.left + 2, 120}, {120, kPane.bottom - 2}, {120, kPane.top + 1},
        {kPane.right - 3, kPane.bottom - 2}, {200, 220},
        {kPane.right - 50, 120},    // the right edge just reaches the pane's
        {kPane.left + 10, 120},     // the left edge just reaches the pane's
    };
    for (const POINT &to : targets) {
        std::string what = std::to_string(to.x) + "," + std::to_string(to.y);
        SelectAndShow(start);
        // The pointer goes over the selection first, so the press falls inside it and moves it.
        MoveTo(grabX, grabY);
        ASSERT_TRUE(PaneButtonDown(window, grabX, grabY)) << what;
        EXPECT_TRUE(Pane.moveDrag) << what;
        // PaneCursors[2] is shown for the whole move drag.
        EXPECT_EQ(GetCursor(), PaneCursors[2]) << what;
        // An intermediate move, so the final position is reached in steps.
        MoveTo((grabX + to.x) / 2, (grabY + to.y) / 2);
        MoveTo(to.x, to.y);
        EXPECT_EQ(GetCursor(), PaneCursors[2]) << what;
        PaneButtonUp(window, to.x, to.y);

        RECT want;
        // The selection follows the pointer's displacement from the grab point.
        want.left = to.x - (grabX - start.left);
        want.top = to.y - (grabY - start.top);
        want.right = want.left + (start.right - start.left);
        want.bottom = want.top + (start.bottom - start.top);
        // Each edge is kept one pixel inside on its own. For a target at 307: left 297, right 357,
        // which becomes 309, leaving 12 pixels.
        if (want.left <= kPane.left)
            want.left = kPane.left + 1;
        if (want.top <= kPane.top)
            want.top = kPane.top + 1;
        if (want.right >= kPane.right)
            want.right = kPane.right - 1;
        if (want.bottom >= kPane.bottom)
            want.bottom = kPane.bottom - 1;
        EXPECT_TRUE(EqualRect(&Pane.selection, &want)) << what << ": " << Describe(Pane.selection);
    }
    // Against the right edge the width gives, not the position.
    SelectAndShow(start);
    MoveTo(grabX, grabY);
    PaneButtonDown(window, grabX, grabY);
    MoveTo(kPane.right - 3, grabY);
    PaneButtonUp(window, kPane.right - 3, grabY);
    // Pressed against the right, the right edge stops at 309 and the left still follows the
    // pointer.
    EXPECT_EQ(Pane.selection.right, kPane.right - 1);
    EXPECT_LT(Pane.selection.right - Pane.selection.left, start.right - start.left);
}

// A pointer coordinate kept one pixel inside exclusive bounds: with 70..310, 40 gives 71 and 350
// gives 309.
LONG KeptInside(LONG v, LONG low, LONG high) { return v <= low ? low + 1 : (v >= high ? high - 1 : v); }

// Edges of a settled selection in one direction: thinner than two pixels
// becomes one pixel around the middle, one pixel inside the pane.
void SettledEdges(LONG *low, LONG *high, LONG paneLow, LONG paneHigh)
{
    // A span of 2 or more is left as it is.
    if (*high - *low >= 2)
        return;
    *low = (*low + *high) / 2 - 1;
    *high = *low + 1;
    // For a line to the left edge, 71 and 72 first give 70 and 71; 70 touches the pane, so the
    // span moves to 71 and 72.
    if (*low <= paneLow) {
        *low = paneLow + 1;
        *high = *low + 1;
    }
    // Against the far side the span is 2 pixels short of paneHigh, so its high edge lands on
    // paneHigh - 1.
    if (*high >= paneHigh - 1) {
        *high = paneHigh - 1;
        *low = *high - 1;
    }
}

TEST_F(PaneWindow, DrawnSelectionEndsOrderedAndAtLeastOnePixelThick)
{
    struct Case { POINT from, to; } cases[] = {
        {{250, 330}, {100, 120}},   // bottom-right to top-left
        {{100, 120}, {250, 330}},
        {{250, 120}, {100, 330}},
        {{250, 330}, {40, 20}},     // beyond the pane's top-left
        {{100, 120}, {350, 450}},   // beyond its bottom-right
        {{200, 100}, {200, 450}},   // a line down to the bottom keeps its length
        {{72, 300}, {10, 300}},     // a line to the left edge
    };
    for (const Case &c : cases) {
        std::string what = std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " +
                           std::to_string(c.to.x) + "," + std::to_string(c.to.y);
        // A tiny selection in the pane's corner, away from every start point, so each press draws
        // a new one.
        SelectAndShow({75, 65, 80, 70});
        MoveTo(c.from.x, c.from.y);
        ASSERT_TRUE(PaneButtonDown(window, c.from.x, c.from.y)) << what;
        // Outside the selection the pane cursor shows.
        EXPECT_EQ(GetCursor(), PaneCursors[0]) << what;
        PaneMouseMove(window, (c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
        PaneMouseMove(window, c.to.x, c.to.y);
        PaneButtonUp(window, c.to.x, c.to.y);
        // The end point is kept inside the pane, then the rectangle is ordered.
        LONG x = KeptInside(c.to.x, kPane.left, kPane.right), y = KeptInside(c.to.y, kPane.top, kPane.bottom);
        RECT want = {std::min(c.from.x, x), std::min(c.from.y, y), std::max(c.from.x, x), std::max(c.from.y, y)};
        // Thin spans are thickened; a vertical line keeps its length but becomes one pixel wide.
        SettledEdges(&want.top, &want.bottom, kPane.top, kPane.bottom);
        SettledEdges(&want.left, &want.right, kPane.left, kPane.right);
        EXPECT_TRUE(EqualRect(&Pane.selection, &want)) << what << ": " << Describe(Pane.selection);
    }
}

// A press on the band around the selection resizes it: a side band moves
// that side, a corner both edges that meet there.
TEST_F(PaneWindow, BandsAroundTheSelectionResizeTheirOwnEdges)
{
    // A 60 by 80 selection; presses 3 or 4 pixels outside it land in its bands.
    const RECT start = {150, 150, 210, 230};
    struct Case { POINT press, to; RECT want; } cases[] = {
        {{147, 190}, {120, 300}, {120, 150, 210, 230}},   // left
        {{213, 190}, {260, 100}, {150, 150, 260, 230}},   // right
        {{180, 146}, {100, 110}, {150, 110, 210, 230}},   // top
        {{180, 234}, {300, 280}, {150, 150, 210, 280}},   // bottom
        {{213, 146}, {240, 120}, {150, 120, 240, 230}},   // top-right corner
        {{147, 234}, {130, 260}, {130, 150, 210, 260}},   // bottom-left corner
    };
    for (const Case &c : cases) {
        std::string what = std::to_string(c.press.x) + "," + std::to_string(c.press.y);
        SelectAndShow(start);
        MoveTo(c.press.x, c.press.y);
        ASSERT_TRUE(PaneButtonDown(window, c.press.x, c.press.y)) << what;
        // A band press resizes; it does not move the selection.
        EXPECT_FALSE(Pane.moveDrag) << what;
        PaneMouseMove(window, c.to.x, c.to.y);
        PaneButtonUp(window, c.to.x, c.to.y);
        // Only the edges that meet at the pressed band follow the pointer.
        EXPECT_TRUE(EqualRect(&Pane.selection, &c.want)) << what << ": " << Describe(Pane.selection);
    }
}

// Dragging the bottom-right corner past the top-left one: the diagonal
// cursor follows the rectangle's orientation, the release orders it.
TEST_F(PaneWindow, CornerDraggedPastTheOppositeOneFlipsTheCursorAndEndsOrdered)
{
    const HCURSOR nwse = LoadCursorA(nullptr, IDC_SIZENWSE), nesw = LoadCursorA(nullptr, IDC_SIZENESW);
    SelectAndShow({150, 150, 210, 230});
    // Below and right of the bottom-right corner, so the press grabs that corner.
    MoveTo(213, 233);
    EXPECT_EQ(GetCursor(), nwse);
    ASSERT_TRUE(PaneButtonDown(window, 213, 233));
    EXPECT_FALSE(Pane.moveDrag);
    // The cursor follows where the dragged corner lies against the fixed one at 150, 150. At 130,
    // 240 it is left and below, which gives the other diagonal; at 130, 120 it is left and above,
    // which gives the main diagonal again.
    struct Step { int x, y; HCURSOR cursor; } steps[] = {
        {190, 240, nwse}, {130, 240, nesw}, {130, 120, nwse}, {190, 120, nesw}, {130, 120, nwse},
    };
    for (const Step &step : steps) {
        int changes = Hooks.areaChanged;
        PaneMouseMove(window, step.x, step.y);
        std::string what = std::to_string(step.x) + "," + std::to_string(step.y);
        EXPECT_EQ(GetCursor(), step.cursor) << what;
        // Each move reports exactly one area change.
        EXPECT_EQ(Hooks.areaChanged, changes + 1) << what;
        // During the drag the dragged corner follows the pointer and the rectangle stays
        // unordered.
        EXPECT_EQ(Pane.selection.right, step.x) << what;
        EXPECT_EQ(Pane.selection.bottom, step.y) << what;
    }
    PaneButtonUp(window, 130, 120);
    // The release orders the edges: 130 and 120 against 150 and 150.
    RECT want = {130, 120, 150, 150};
    EXPECT_TRUE(EqualRect(&Pane.selection, &want)) << Describe(Pane.selection);
}

TEST_F(PaneWindow, DoubleClickSelectsTheWholePicture)
{
    // Unzoomed, the picture is the whole pane. Zoomed, it is the smaller image area, and a point
    // past it does not count.
    struct Case { bool zoomed; RECT area; POINT inside, outside; } cases[] = {
        {false, kPane, {200, 300}, {kStrip.left + 2, 300}},
        {true, {kPane.left, kPane.top, kPane.left + 150, kPane.top + 200}, {100, 100}, {kPane.left + 200, 300}},
    };
    for (const Case &c : cases) {
        SelectAndShow({150, 150, 160, 160});
        Pane.zoomed = c.zoomed;
        Pane.area = c.area;
        Hooks = HookCounts();
        // A double click off the picture returns false and leaves the selection.
        EXPECT_FALSE(PaneDoubleClick(window, c.outside.x, c.outside.y));
        RECT unchanged = {150, 150, 160, 160};
        EXPECT_TRUE(EqualRect(&Pane.selection, &unchanged)) << Describe(Pane.selection);
        EXPECT_TRUE(PaneDoubleClick(window, c.inside.x, c.inside.y));
        RECT want = c.area;
        // The whole picture, one pixel inside on every side.
        InflateRect(&want, -1, -1);
        EXPECT_TRUE(EqualRect(&Pane.selection, &want)) << c.zoomed << ": " << Describe(Pane.selection);
        // Exactly one area change per double click.
        EXPECT_EQ(Hooks.areaChanged, 1);
        RECT outer = want;
        InflateRect(&outer, 6, 6);
        EXPECT_TRUE(EqualRect(&Pane.outer, &outer));
    }
}

// Another window taking the mouse capture mid-drag ends the drag at the
// next move: the pointer is never left confined.
TEST_F(PaneWindow, DragEndsWhenAnotherWindowTakesTheCapture)
{
    // A press starts a drag that captures and confines the pointer.
    ASSERT_TRUE(PaneButtonDown(window, 150, 150));
    HWND other = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Another window takes the capture while the drag is under way.
    SetCapture(other);
    PaneMouseMove(window, 200, 200);
    // The next move sees that the capture is lost and ends the drag.
    EXPECT_FALSE(Pane.selectionDrag || Pane.buttonDown);
    EXPECT_FALSE(Clip.confined);
    // The timer stopped at the press is started once again.
    EXPECT_EQ(Hooks.startTimer, 1);
    // The pane does not take the capture back.
    EXPECT_EQ(GetCapture(), other);
    ReleaseCapture();
    DestroyWindow(other);
}

// ---- the prescan marker and the rulers ----

// The pane: white inside a black border one pixel in. The ruler strips:
// white above and left of the pane inside the frame's border, nothing else.
TEST_F(PaneWindow, ClearingPaintsThePaneAndTheRulerStripsOnly)
{
    // A known background shows which pixels the clears touch.
    Paint(kBackground);
    ClearPane(window);
    ClearRulerStrips(window);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    const int l = kPane.left, t = kPane.top, r = kPane.right, b = kPane.bottom;
    // The black border runs from l + 1 to r - 2; the pane's last column and row keep the
    // background. Above the pane the ruler strip is white to the frame's right; to its right, the
    // frame's column stays background.
    struct Case { int x, y; COLORREF colour; } cases[] = {
        {l + 1, t + 1, black}, {r - 2, b - 2, black}, {l + 1, b - 2, black}, {l + 2, t + 2, white},
        {r - 3, b - 3, white}, {r - 1, t + 50, kBackground}, {l + 50, b - 1, kBackground},
        {kFrame.left + 1, kFrame.top + 1, white}, {kFrame.right - 1, t, white}, {l - 1, kFrame.bottom - 1, white},
        {l + 50, t - 5, white}, {kFrame.left, kFrame.top, kBackground}, {l + 50, b + 10, kBackground},
        {kFrame.right - 1, t + 1, kBackground},
    };
    WindowPixels shot = CaptureWindow(window, false);
    for (const Case &c : cases)
        EXPECT_EQ(shot.at(c.x, c.y), c.colour) << c.x << "," << c.y;
}

// Whether the window shows the marker bitmap at its place in the strip.
bool ShowsMarker(HWND window, int id)
{
    // Marker size as measured from the flip button.
    const int w = Pane.markerWidth, h = Pane.markerHeight;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so row y starts at bits[y * w].
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC memory = CreateCompatibleDC(nullptr), source = CreateCompatibleDC(nullptr);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP marker = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    HGDIOBJ oldMemory = SelectObject(memory, dib), oldSource = SelectObject(source, marker);
    // The resource bitmap is read as 32 by 16 and stretched to the marker size.
    StretchBlt(memory, 0, 0, w, h, source, 0, 0, 32, 16, SRCCOPY);
    // Flushes GDI so the DIB bits are written before they are read.
    GdiFlush();
    WindowPixels shot = CaptureWindow(window, false);
    // A bitmap that does not load never counts as shown.
    bool same = marker != nullptr;
    for (int y = 0; y < h && same; y++)
        for (int x = 0; x < w && same; x++)
            same = (static_cast<uint32_t *>(bits)[y * w + x] & 0xFFFFFF) ==
                   (shot.bgr[size_t(Pane.strip.top + Pane.prescanRows + y) * shot.width + Pane.strip.left + 1 + x] &
                    0xFFFFFF);
    // Objects are deselected before being deleted.
    SelectObject(memory, oldMemory);
    SelectObject(source, oldSource);
    DeleteObject(marker);
    DeleteObject(dib);
    DeleteDC(memory);
    DeleteDC(source);
    return same;
}

// Rows on the 350-row pane back to a prescan length in 1/100 inch, rounded.
int PrescanLengthOf(int rows) { return int(double(rows) * ThisModel.areaLength / 350 + 0.5); }

TEST_F(PaneWindow, MarkerStaysBetweenOneInchAndThePaneBottom)
{
    // Rows per inch on a 350-row pane, truncated and plus one; this is the marker's upper limit.
    const int oneInch = int(350 * 100.0 / ThisModel.areaLength + 1);
    if (ThisModel.a4Family) {
        // For the A4 family the bed length gives 30 rows.
        EXPECT_EQ(oneInch, 30);
    }
    const int startRows = Pane.prescanRows;
    Paint(RGB(255, 255, 255));
    // Pressed 3 rows below the marker's top, inside it.
    ASSERT_TRUE(PaneButtonDown(window, kStrip.left + 10, kPane.top + startRows + 3));
    EXPECT_TRUE(Pane.markerDrag && Pane.buttonDown);
    EXPECT_FALSE(Pane.selectionDrag);
    EXPECT_EQ(Hooks.stopTimer, 1);
    RECT pane = ScreenPane();
    // Confined to a 32-wide column left of the pane, from one inch down to 16 pixels below its
    // bottom.
    RECT column = {pane.left - 32, pane.top + oneInch, pane.left, pane.bottom + 16};
    EXPECT_TRUE(ConfinedTo(column)) << Describe(Clip.rect);
    // The dragged marker bitmap shows as soon as the drag starts.
    EXPECT_TRUE(ShowsMarker(window, IDB_MARKER_DRAGGED));

    // Rows follow the pointer less the 3-row grab offset: kPane.top + 203 gives 200. They are
    // clamped to one inch and to 350.
    struct Step { int y, rows; } steps[] = {
        {kPane.top + 5, oneInch},                       // above one inch
        {kPane.top + oneInch + 3 + 1, oneInch + 1},
        {kPane.bottom + 40, 350},                       // below the pane
        {kPane.top + 203, 200},
    };
    for (const Step &step : steps) {
        PaneMouseMove(window, kStrip.left + 10, step.y);
        EXPECT_EQ(Pane.prescanRows, step.rows) << step.y;
        // The prescan length follows each move, not only the release.
        EXPECT_EQ(ScanSettings.PrescanLength, PrescanLengthOf(step.rows)) << step.y;
    }
    EXPECT_TRUE(ShowsMarker(window, IDB_MARKER_DRAGGED));
    // Nothing of the marker is left where it was, below the ruler's end.
    WindowPixels shot = CaptureWindow(window, false);
    // After moving from 350 rows to 200, the old marker's rows are white again.
    for (int y = kPane.top + 200 + Pane.markerHeight; y < kPane.top + 350 + Pane.markerHeight; y++)
        for (int x = kStrip.left + 1; x < kPane.left; x++)
            ASSERT_EQ(shot.at(x, y), RGB(255, 255, 255)) << x << "," << y;
    // The release ends the drag, frees the pointer, restarts the timer and shows the normal
    // marker.
    PaneButtonUp(window, kStrip.left + 10, kPane.top + 203);
    EXPECT_FALSE(Pane.markerDrag || Pane.buttonDown);
    EXPECT_FALSE(Clip.confined);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Hooks.startTimer, 1);
    EXPECT_EQ(Pane.prescanRows, 200);
    EXPECT_TRUE(ShowsMarker(window, IDB_MARKER));
}

TEST_F(PaneWindow, RulersLabelTheBedAndEndTheLeftRulerAtThePrescanLength)
{
    // Each TextOutA call the rulers make goes through RecordTextOut.
    ImportPatch textOut("gdi32.dll", "TextOutA", reinterpret_cast<void *>(RecordTextOut), &OriginalTextOut);
    ASSERT_NE(textOut.slot, nullptr);
    const int oneInch = int(350 * 100.0 / ThisModel.areaLength + 1);
    // Last tick of the left ruler over the whole bed, by unit.
    const int lastTick[2] = {ThisModel.a4Family ? 46 : 56, ThisModel.a4Family ? 59 : 71};
    for (int unit = 0; unit <= 1; unit++) {
        for (int rows : {350, 175, 101, oneInch}) {
            std::string what = "unit " + std::to_string(unit) + " rows " + std::to_string(rows);
            ScanSettings.Unit = unit;
            // -1 shows whether DrawRulers writes the prescan length from the rows.
            ScanSettings.PrescanLength = -1;
            Pane.prescanRows = rows;
            Paint(RGB(255, 255, 255));
            Labels.clear();
            DrawRulers(window);

            std::vector<Label> top, left, wantTop, wantLeft;
            for (const Label &l : Labels)
                (l.y < -8 ? top : left).push_back(l);
            const char *const *names;
            static const char *const inches[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
            static const char *const centimetres[] = {"0", "4", "8", "12", "16", "20"};
            names = unit == 0 ? inches : centimetres;
            int count = unit == 0 ? 9 : 6;
            for (int k = 0; k < count; k++)
                wantTop.push_back(unit == 0 ? Label{8 * k - 1, -27, names[k]} : Label{16 * k - 2, -34, names[k]});
            EXPECT_TRUE(top == wantTop) << what;

            float reach = float(rows) / float(350);
            // Ticks reached by the prescan: for 175 rows and 46 ticks, int(23 + 1) = 24, so labels
            // 0 to 6.
            int n = std::min(lastTick[unit], int(reach * lastTick[unit] + 1.0f));
            for (int i = 0; i <= n; i += 4) {
                // Two-digit labels start further left: at tick 40 in inches (label 10) and tick 20
                // in centimetres (label 10).
                if (unit == 0)
                    wantLeft.push_back({i >= 40 ? -10 : -8, 5 * i - 8, std::to_string(i / 4)});
                else
                    wantLeft.push_back({i >= 20 ? -14 : -10, 5 * i - 8, std::to_string(i / 2)});
            }
            EXPECT_TRUE(left == wantLeft) << what << ": " << left.size() << " labels, " << wantLeft.size()
                                          << " wanted";
            // Drawing the rulers writes the prescan length from the rows.
            EXPECT_EQ(ScanSettings.PrescanLength, PrescanLengthOf(rows)) << what;

            // The logical ruler spans the pane: its first and last ticks
            // stand at the pane's left and right, with gaps between ticks.
            WindowPixels shot = CaptureWindow(window, false);
            // Black at the pane's left and at its last column but one, with white just after the
            // first tick.
            EXPECT_EQ(shot.at(kPane.left - 1, kPane.top - 3), RGB(0, 0, 0)) << what;
            EXPECT_EQ(shot.at(kPane.right - 2, kPane.top - 3), RGB(0, 0, 0)) << what;
            EXPECT_EQ(shot.at(kPane.left + 2, kPane.top - 3), RGB(255, 255, 255)) << what;
            EXPECT_TRUE(ShowsMarker(window, IDB_MARKER)) << what;
        }
    }
}

// While the pane shows a zoom the marker strip ignores presses and the
// rulers are not drawn; a drag confines the pointer to the zoomed picture.
TEST_F(PaneWindow, ZoomedPaneIgnoresTheMarkerStripAndDrawsNoRulers)
{
    // A zoomed pane whose image is 150 by 200.
    Pane.zoomed = true;
    Pane.area = {kPane.left, kPane.top, kPane.left + 150, kPane.top + 200};
    SelectAndShow({100, 100, 120, 120});
    const int rows = Pane.prescanRows;
    // The press is taken but ignored: no marker drag, no change to rows, no timer stop.
    EXPECT_TRUE(PaneButtonDown(window, kStrip.left + 10, kPane.top + rows + 2));
    EXPECT_FALSE(Pane.markerDrag || Pane.buttonDown || Pane.selectionDrag);
    EXPECT_EQ(Pane.prescanRows, rows);
    EXPECT_EQ(Hooks.stopTimer, 0);
    EXPECT_FALSE(Clip.confined);

    {
        ImportPatch textOut("gdi32.dll", "TextOutA", reinterpret_cast<void *>(RecordTextOut), &OriginalTextOut);
        Labels.clear();
        // Unzoomed drawing would overwrite the prescan length; here it must stay as it is.
        ScanSettings.PrescanLength = 1;
        DrawRulers(window);
        EXPECT_TRUE(Labels.empty());
        EXPECT_EQ(ScanSettings.PrescanLength, 1);
    }

    // A press past the zoomed image is refused.
    EXPECT_FALSE(PaneButtonDown(window, kPane.left + 200, kPane.top + 300)) << "beyond the zoomed picture";
    ASSERT_TRUE(PaneButtonDown(window, kPane.left + 50, kPane.top + 50));
    RECT pane = ScreenPane();
    // The confinement reaches one pixel past the image's right and bottom.
    RECT picture = {pane.left, pane.top, pane.left + 151, pane.top + 201};
    EXPECT_TRUE(ConfinedTo(picture)) << Describe(Clip.rect);
    PaneButtonUp(window, kPane.left + 50, kPane.top + 50);
}

} // namespace
