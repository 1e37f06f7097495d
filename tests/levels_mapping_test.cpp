// The levels mapping byte for byte against the formulas written here, the
// worked cases (the two output-limit cases keep the user's limits), the
// midtone marker conversions, composition per channel, and the histogram.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <random>
#include <vector>
#include "adjust/levels_histogram.h"
#include "adjust/levels_mapping.h"
#include "adjust/single_precision.h"

namespace {

// Packs the five parameters in the order the LevelsValues initialiser takes them and fixes the
// sixth field at 0.5f. In Reference below, a and h are the input points sent to the output limits
// o and q, and g is the midtone, with 100 meaning no curve.
LevelsValues Values(int a, int h, int g, int o, int q)
{
    return {a, h, g, o, q, 0.5f};
}

// Returns all 256 bytes of the table built by MappingOfLevels and LevelsMapping, so a test can
// index it by input value.
std::vector<uint8_t> TableOf(const LevelsValues &v)
{
    uint8_t t[256];
    LevelsMapping(MappingOfLevels(v), t);
    return std::vector<uint8_t>(t, t + 256);
}

// The steps as written, with the output limits taking the place of 0 and
// 255 in the third.
int Reference(int x, int a, int h, int g, int o, int q)
{
    // D is the output span. Each intermediate goes through Single, so the reference rounds the way
    // single-precision arithmetic would.
    float D = float(q - o);
    float c = Single(double(D) / (h - a));
    // Worked: a=50, h=200, o=0, q=255 gives c=1.7 and d=85, so x=125 yields int(212.5-85)=127, as
    // in the first worked case.
    float d = Single(a * double(c) - o);
    float e = Single(100.0 / g);
    // int() truncates toward zero; any result at or below o, negative ones included, returns o on
    // the next line.
    int v = int(x * double(c) - d);
    // Values at or beyond either limit return before the midtone curve, so the curve only sees v
    // strictly between o and q.
    if (v <= o)
        return o;
    if (v >= q)
        return q;
    // The exponent e is 100/g, so g=200 takes a square root: x=64 gives pow(64/255, 0.5)*255+0.5 =
    // 128.25, hence 128 in the last worked case.
    if (g != 100)
        v = int(pow(v / double(D), double(e)) * D + 0.5);
    // The curved value is clamped to the output limits once more.
    return v < o ? o : v > q ? q : v;
}

TEST(LevelsMapping, WorkedCases)
{
    struct Probe { int x, want; };
    struct Case {
        int a, h, g, o, q;
        std::vector<Probe> probes;
    } cases[] = {
        {50, 200, 100, 0, 255, {{0, 0}, {50, 0}, {125, 127}, {200, 255}, {255, 255}}},
        {0, 255, 100, 20, 200, {{0, 20}, {254, 199}, {255, 200}}},
        // The user's output shadow holds down to input 0.
        {50, 255, 100, 20, 255, {{0, 20}, {33, 20}, {34, 20}, {50, 20}, {60, 31}}},
        // The user's output highlight holds up to input 255.
        {0, 200, 100, 0, 230, {{200, 229}, {210, 230}, {221, 230}, {222, 230}, {255, 230}}},
        {0, 255, 200, 0, 255, {{64, 128}, {0, 0}, {255, 255}}},
    };
    // Each probe reads a freshly built table, and the streamed parameters name the failing case.
    // In the fourth case 1.15 in single precision lies just under 1.15, so input 200 gives
    // 229.999, truncated to 229. In the third case input 33 gives about 0.5 before the clip to 20.
    for (const Case &k : cases)
        for (const Probe &p : k.probes)
            EXPECT_EQ(TableOf(Values(k.a, k.h, k.g, k.o, k.q))[p.x], p.want)
                << k.a << " " << k.h << " " << k.g << " " << k.o << " " << k.q << " at " << p.x;
    // Neutral values make c=1 and d=0, so the table is the identity.
    EXPECT_EQ(TableOf(Values(0, 255, 100, 0, 255))[77], 77);
}

// Every output lies between the output limits, and with limits 0 and 255
// nothing differs from clipping to 0 and 255.
TEST(LevelsMapping, OwnValuesAgainstTheFormulas)
{
    // The fixed seed keeps the 400 random cases the same from run to run.
    std::mt19937 random(2024);
    for (int round = 0; round < 400; round++) {
        // a lies in 0..199 and h in a+8..255, so the input span is never below 8 and h never
        // passes 255.
        int a = int(random() % 200), h = a + 8 + int(random() % unsigned(248 - a));
        // Every third round uses the full output range 0..255; the others pick o in 0..199 and q
        // in o+8..255.
        int o = round % 3 == 0 ? 0 : int(random() % 200);
        int q = round % 3 == 0 ? 255 : o + 8 + int(random() % unsigned(248 - o));
        // Every fourth round keeps the midtone at 100 so the linear path alone is covered; the
        // rest draw g from 10 to 999.
        int g = round % 4 == 0 ? 100 : 10 + int(random() % 990);
        std::vector<uint8_t> t = TableOf(Values(a, h, g, o, q));
        for (int x = 0; x < 256; x++) {
            // ASSERT leaves the test at the first differing byte, printing that round's
            // parameters.
            ASSERT_EQ(t[x], Reference(x, a, h, g, o, q)) << a << " " << h << " " << g << " " << o << " " << q;
            ASSERT_GE(t[x], o);
            ASSERT_LE(t[x], q);
        }
    }
}

TEST(LevelsMapping, MidtoneMarker)
{
    // The test expects about 0.231 for midtone 200; midtone 100 sits at the centre, 0.5, as
    // checked below.
    float p = MidtonePosition(200);
    EXPECT_NEAR(p, 0.5 - 50.0 / 90 * 124 / 256, 1e-6);
    // A marker range 255 pixels wide starting at 14, so results are compared as offsets from the
    // shadow end.
    const int shadow = 17 - 3, highlight = 17 - 3 + 255;
    int left = MidtoneMarkerLeft(shadow, highlight, p);
    EXPECT_EQ(left - shadow, 58);
    // Turns the 58-pixel offset back into a fraction of the span, 58/255 ≈ 0.2275, in single
    // precision.
    float dragged = Single(double(left - shadow) / (highlight - shadow));
    // The round trip through whole pixels lands on 204, not the 200 it started from.
    EXPECT_EQ(MidtoneOfPosition(&dragged, highlight - shadow), 204);
    EXPECT_FLOAT_EQ(MidtonePosition(100), 0.5f);
    float half = 0.5f;
    EXPECT_EQ(MidtoneOfPosition(&half, 255), 100);
    float right = 0.9f;
    // Worked: 0.4f*255*180/247 ≈ 74.33, so position 0.9 gives int(25.67) = 25.
    EXPECT_EQ(MidtoneOfPosition(&right, 255), int(100 - 0.4f * 255 * 180 / 247.0));
    float tight = 0.3f;
    // With a span of only 8 the position is not used: the midtone reads 100 and the position is
    // written back as 0.5 through the pointer.
    EXPECT_EQ(MidtoneOfPosition(&tight, 8), 100);
    EXPECT_FLOAT_EQ(tight, 0.5f);
    // Positions 0 and 1 on a 10-pixel span give 4 and 6.
    EXPECT_EQ(MidtoneMarkerLeft(0, 10, 0.0f), 4) << "four pixels from each end";
    EXPECT_EQ(MidtoneMarkerLeft(0, 10, 1.0f), 6);
}

// Holds four LevelsValues, a 1024-byte backup made of four 256-entry tables, and the 1024-byte
// table that ComposeLevels writes.
class LevelsCompose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every channel starts neutral; each test changes only the channels it studies.
        for (LevelsValues &v : ch)
            NeutralLevels(&v);
        std::mt19937 random(5);
        // Random backup bytes make a table taken from the wrong quarter show up.
        for (int i = 0; i < 1024; i++)
            backup[i] = uint8_t(random());
        // 0x5A marks bytes that ComposeLevels did not write.
        memset(table, 0x5A, sizeof table);
    }
    LevelsValues ch[4];
    uint8_t backup[1024], table[1024];
};

TEST_F(LevelsCompose, NeutralCopiesTheBackupWhole)
{
    // With all channels neutral, the whole 1024 bytes equal the backup, fourth table included.
    ComposeLevels(ch, true, backup, table);
    EXPECT_EQ(memcmp(table, backup, 1024), 0);
}

TEST_F(LevelsCompose, MasterMapsTableZeroIntoAllThree)
{
    ch[0] = Values(30, 220, 150, 10, 240);
    std::vector<uint8_t> m = TableOf(ch[0]);
    for (bool colour : {true, false}) {
        memset(table, 0x5A, sizeof table);
        // In both colour and grey mode, each of the first three tables becomes the master applied
        // to backup table 0, not to its own quarter, and the fourth quarter keeps the 0x5A marker.
        ComposeLevels(ch, colour, backup, table);
        for (int c = 0; c < 3; c++)
            for (int i = 0; i < 256; i++)
                ASSERT_EQ(table[c * 256 + i], m[backup[i]]) << c << " " << i;
        for (int i = 768; i < 1024; i++)
            ASSERT_EQ(table[i], 0x5A);
    }
}

TEST_F(LevelsCompose, AColourChannelActsOnItsOwnTableAfterTheMaster)
{
    // The red channel alone raises its output shadow to 40.
    ch[1] = Values(0, 255, 100, 40, 255);
    ComposeLevels(ch, true, backup, table);
    std::vector<uint8_t> red = TableOf(ch[1]);
    for (int i = 0; i < 256; i++) {
        // With a neutral master, table 0 is red's mapping of backup table 0, while green and blue
        // are copied unchanged.
        ASSERT_EQ(table[i], red[backup[i]]);
        ASSERT_EQ(table[256 + i], backup[256 + i]) << "green as it was";
        ASSERT_EQ(table[512 + i], backup[512 + i]) << "blue as it was";
    }
    // Adding a master shows the order: master first, then red's mapping on top. Blue, whose
    // channel is neutral, holds the master of backup table 0.
    ch[0] = Values(10, 255, 100, 0, 255);
    ComposeLevels(ch, true, backup, table);
    std::vector<uint8_t> master = TableOf(ch[0]);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(table[i], red[master[backup[i]]]);
        ASSERT_EQ(table[512 + i], master[backup[i]]);
    }
    memset(table, 0x5A, sizeof table);
    // In grey mode the red channel is ignored, and table 0 holds only the master's result.
    ComposeLevels(ch, false, backup, table);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(table[i], master[backup[i]]) << "grey mode uses the master only";
}

// ---- histogram ----

TEST(LevelsHistogram, CountsThroughTheBackupPerMode)
{
    uint8_t backup[1024];
    // Each channel's backup table is a falling ramp: entry k is 255 - k/2 in table 0 and 10 lower
    // in each later table, e.g. backup[10]=250 and backup[256+10]=240.
    for (int i = 0; i < 1024; i++)
        backup[i] = uint8_t(255 - i % 256 / 2 - (i / 256) * 10);   // a different table per channel
    // In colour mode the nine bytes are three pixels: (0,10,20), (255,128,3) and (0,10,23).
    std::vector<uint8_t> pixels = {0, 10, 20, 255, 128, 3, 0, 10, 23};
    LevelsCounts colour = {};
    std::vector<uint8_t> piece = pixels;
    // Counts 1 to 3 take the first, second and third byte of each pixel, each through its own
    // channel's backup table.
    CountLevelsPiece(piece.data(), uint32_t(piece.size()), LEVELS_MODE_COLOUR, true, backup, &colour);
    AverageColourCounts(&colour);
    EXPECT_EQ(colour.count[1][backup[0]], 2u);
    EXPECT_EQ(colour.count[1][backup[255]], 1u);
    EXPECT_EQ(colour.count[2][backup[256 + 10]], 2u);
    EXPECT_EQ(colour.count[3][backup[512 + 23]], 1u);
    // After AverageColourCounts, count[0] at a bin is expected to be the three channel counts
    // there summed and divided by 3, truncated.
    EXPECT_EQ(colour.count[0][backup[0]], (2u + colour.count[2][backup[0]] + colour.count[3][backup[0]]) / 3);

    LevelsCounts grey = {};
    piece = pixels;
    // Grey mode on colour data counts only the middle byte of each pixel (10, 128, 10), through
    // backup table 0.
    CountLevelsPiece(piece.data(), uint32_t(piece.size()), LEVELS_MODE_GREY, true, backup, &grey);
    uint32_t total = 0;
    for (uint32_t n : grey.count[0])
        total += n;
    EXPECT_EQ(total, 3u) << "a colour file in grey mode: green only";
    EXPECT_EQ(grey.count[0][backup[10]], 2u);
    EXPECT_EQ(grey.count[0][backup[128]], 1u);

    LevelsCounts none = {};
    piece = pixels;
    // Colour mode with the flag false, and a mode value of 2, are each expected to leave count[0]
    // all zero.
    CountLevelsPiece(piece.data(), uint32_t(piece.size()), LEVELS_MODE_COLOUR, false, backup, &none);
    CountLevelsPiece(piece.data(), uint32_t(piece.size()), 2, true, backup, &none);
    for (uint32_t n : none.count[0])
        EXPECT_EQ(n, 0u);
}

TEST(LevelsHistogram, HeightsAndPieces)
{
    LevelsCounts counts = {};
    counts.count[0][10] = 1000;   // beyond the cap: the whole height
    counts.count[0][20] = 4;      // half the cap
    int heights[4][256];
    // A full bar is 101 rows, from 140 up to 39. Counts at or above the cap of 8 get it.
    LevelsHeights(counts, 1024, 1, 40, 140, heights);   // cap 8
    EXPECT_EQ(heights[0][10], 140 - 101);
    // Worked: count 4 is 4*101/8+0.5 = 51 rows, so the top is at 89.
    EXPECT_EQ(heights[0][20], 140 - int(4 * (101.0f / 8) + 0.5));
    EXPECT_EQ(heights[0][30], 140);
    EXPECT_EQ(heights[1][10], 140) << "channels not shown stay empty";
    // With a total of 127, every column is empty, even the one holding 1000.
    LevelsHeights(counts, 127, 1, 40, 140, heights);
    EXPECT_EQ(heights[0][10], 140) << "fewer than 128 pixels: empty";

    // For colour, 655 units are rounded down to a multiple of 3, giving 654. A value of 30000
    // gives 0.
    EXPECT_EQ(LevelsPieceUnits(100, true), 655u / 3 * 3);
    EXPECT_EQ(LevelsPieceUnits(100, false), 655u);
    EXPECT_EQ(LevelsPieceUnits(30000, true), 0u);
}

} // namespace
