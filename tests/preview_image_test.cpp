// The preview image: preview files written by hand, drawn into a real pane
// and read back pixel by pixel against a reference built here from the
// scaling, tone and threshold rules; the status texts; automatic tone from
// known histograms; the one-row bitmap header.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdint.h>
#include <string.h>
#include <random>
#include <string>
#include <vector>
#include "adjust/tone_state.h"
#include "device/identify.h"
#include "ds/library_attach.h"
#include "ds/work_buffers.h"
#include "scan/pixel_routines.h"
#include "tests/support/random_bytes.h"
#include "scan/preview_image.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "tests/support/window_probe.h"
#include "ui/scan_settings.h"

namespace {

// Tests for the preview pane, which write preview files, draw them through DrawPreviewImage in a
// real window, and compare the captured pixels with a picture rebuilt here. SourceOf does the
// scaling, ShownColour applies the current tone tables, and ExpectedPane combines both with the
// pane frame. The fixture saves and restores the shared globals (Identification, ScanSettings,
// Job, ToneState, HueSatValues) and deletes both preview files before and after each test. Each
// test must write the file and set the settings before calling Draw or AutomaticTone, because both
// read the file and the globals at call time. The automatic-tone expectations come from
// CountDrawnRows and StretchTable.
const int kPaneWidth = 100, kPaneHeight = 80;
const uint32_t kWhite = 0xFFFFFF, kBlack = 0;

const char *const kColourPrescan = "カラー仮読み取り";
const char *const kGreyPrescan = "モノクロ仮読み取り";
const char *const kColourZoom = "カラー ズーム";
const char *const kGreyZoom = "モノクロ ズーム";
// The expected "no image" texts depend on DS_BUILD_X at build time, so each build checks its own
// wording.
const char *const kNoPrescan = DS_BUILD_X ? "仮読み画像がありません" : "仮読み取りしたデータがありません";
const char *const kNoZoom = DS_BUILD_X ? "ズーム画像がありません" : "ズームしたデータがありません";
// Twenty-five spaces: the feeder case expects the status to be overwritten with this, not left at
// its initial "unchanged".
const char *const kBlankStatus = "                         ";

// Display lengths in the tests are given as shares of this length, and ExpectedPane scales the
// pane height by displayLength divided by it.
int Bed()
{
    return ThisModel.areaLength;
}

// What a test writes: the header fields as stored, and the line bytes.
struct PreviewFile {
    bool zoomed;
    // layout 1 means one byte per pixel; every other layout value is treated here as three bytes
    // per pixel.
    int lines, pixels, layout, displayLength;
    Bytes data;
};

// For example, 40 colour pixels give 120 bytes and 40 grey pixels give 40.
int RowBytes(const PreviewFile &f)
{
    return f.pixels * (f.layout == 1 ? 1 : 3);
}

std::string PreviewPath(bool zoomed)
{
    char path[TEMP_PATH_SIZE];
    // The zoom file name is fixed, while the prescan name comes from the model, so the two tests
    // can never share a file.
    EXPECT_TRUE(TempFilePath(zoomed ? "QSZOOM.TMP" : ThisModel.prescanFile, path, sizeof path));
    return path;
}

// Writes the header and the first `dataBytes` bytes of the lines (all when
// negative); headerBytes below 7 cuts the header itself.
void WritePreview(const PreviewFile &f, long dataBytes = -1, int headerBytes = 7)
{
    // The header is seven bytes: 16-bit lines and pixels stored low byte first, one layout byte,
    // and a 16-bit display length. Values above 0xFFFF lose their high bits, and 0x0107 lines are
    // stored as 07 01.
    uint8_t header[7] = {uint8_t(f.lines), uint8_t(f.lines >> 8), uint8_t(f.pixels), uint8_t(f.pixels >> 8),
                         uint8_t(f.layout), uint8_t(f.displayLength), uint8_t(f.displayLength >> 8)};
    FILE *out = fopen(PreviewPath(f.zoomed).c_str(), "wb");
    // ASSERT in a void helper only leaves WritePreview, so the calling test goes on and fails
    // later when the file is read.
    ASSERT_NE(out, nullptr);
    fwrite(header, 1, headerBytes, out);
    // A negative count writes every data byte; zero writes a header with no lines at all.
    size_t n = dataBytes < 0 ? f.data.size() : size_t(dataBytes);
    if (n > 0)
        fwrite(f.data.data(), 1, n, out);
    fclose(out);
}

PreviewFile RandomFile(bool zoomed, int layout, int lines, int pixels, int displayLength, uint32_t seed)
{
    PreviewFile f = {zoomed, lines, pixels, layout, displayLength, {}};
    // The bytes depend only on the seed, so each case draws the same picture on every run.
    f.data = RandomBytes(size_t(lines) * RowBytes(f), seed);
    return f;
}

// The source element shown at display position d when n elements spread
// over `size` positions: element j starts at j x (size / n) + floor(j x
// (size mod n) / n), the running count of the accumulator rule.
int SourceOf(int d, int n, int size)
{
    // Worked example with n 3 and size 10: size / n is 3 and size mod n is 1, so the starts are 0,
    // 3 and 6, and positions 3 to 5 show element 1. When n exceeds size, several elements share a
    // start and the loop picks the last of them. long long keeps j times size from overflowing for
    // very long rows.
    auto start = [&](long long j) { return j * (size / n) + j * (size % n) / n; };
    int j = 0;
    while (j + 1 < n && start(j + 1) <= d)
        j++;
    return j;
}

struct HueShift {
    // Set when the expected colours should include the hue change the test writes into entry 0 of
    // HueSatValues.
    bool inForce;
    int hue, saturation, lightness;
};

// The colour a source pixel is shown in, from the current tone tables.
uint32_t ShownColour(const PreviewFile &f, const uint8_t *pixel, int mode, const HueShift &shift)
{
    // Points at channel c of mode m's table; the channels lie CHANNEL_TABLE_SIZE bytes apart.
    auto channel = [](int m, int c) { return ModeTable(m) + c * CHANNEL_TABLE_SIZE; };
    auto threshold = [](uint8_t v) { return v < 128 ? 0 : 255; };
    // Grey output uses the byte itself for a one-byte layout and the middle (green) byte of a
    // colour triple otherwise.
    uint8_t grey = f.layout == 1 ? pixel[0] : pixel[1];
    if (mode == MODE_GREY) {
        uint8_t v = channel(1, 0)[grey];
        return RGB(v, v, v);
    }
    if (mode == MODE_BW) {
        // The level is looked up in table 2 before thresholding, so a table value of 127 shows
        // black and 128 shows white.
        uint8_t v = uint8_t(threshold(channel(2, 0)[grey]));
        return RGB(v, v, v);
    }
    // The file's third byte goes through channel 2 and its first byte through channel 0, stored in
    // reverse so that the packing below puts the first byte in the red position.
    uint8_t bgr[3] = {channel(0, 2)[pixel[2]], channel(0, 1)[pixel[1]], channel(0, 0)[pixel[0]]};
    // The hue shift works on the toned triple. Hue is wrapped into 0 to 359, and saturation and
    // lightness are offset by 100, so 30, 20 and -10 become 30, 120 and 90.
    if (shift.inForce)
        AdjustHueSat(bgr, 3, 1, uint16_t((shift.hue + 360) % 360), uint16_t(shift.saturation + 100),
                     uint16_t(shift.lightness + 100), BYTE_ORDER_BGR);
    // RGB only packs bgr[0] into the low byte, which is blue in the captured 0x00RRGGBB form.
    return RGB(bgr[0], bgr[1], bgr[2]);   // 0x00RRGGBB as captured
}

// The inside of the pane (its outermost pixels excluded) after a refresh
// that drew the first `storedRows` rows of the file, as 0x00RRGGBB.
std::vector<uint32_t> ExpectedPane(const PreviewFile &f, int storedRows, int mode, const HueShift &shift)
{
    // Only whole groups of three lines are drawn, so 31 lines give 30 rows and 4 lines give 3.
    int rows = f.lines / 3 * 3;
    // A prescan is spread over the pane width minus 4, and a zoom over its own pixel count minus
    // 4, e.g. 90 pixels give 86 columns. Wider zooms are cut off at the pane edge.
    int width = f.zoomed ? f.pixels - 4 : kPaneWidth - 4;
    // With a display length of three quarters of the bed, the height is 60 minus 3, or 57, scaled
    // down from the pane's 80 rows.
    int height = int(double(kPaneHeight) * f.displayLength / Bed()) - 3;
    std::vector<int> rowAt(kPaneHeight, -1), columnAt(kPaneWidth, -1);
    // Drawing starts at row and column 2 inside the frame. Rows run through y equal to height,
    // mapping positions 0 to height minus 2 of height.
    for (int y = 2; y <= height && y < kPaneHeight; y++)
        rowAt[y] = SourceOf(y - 2, rows, height);
    for (int x = 2; x - 2 < width && x < kPaneWidth; x++)
        columnAt[x] = SourceOf(x - 2, f.pixels, width);
    // Positions left at -1 and rows beyond the stored data stay white.
    std::vector<uint32_t> pane(size_t(kPaneWidth) * kPaneHeight, kWhite);
    for (int y = 1; y < kPaneHeight - 1; y++)
        for (int x = 1; x < kPaneWidth - 1; x++) {
            uint32_t &p = pane[size_t(y) * kPaneWidth + x];
            // A one-pixel black frame sits just inside the outermost ring, and that ring is never
            // compared.
            if (x == 1 || y == 1 || x == kPaneWidth - 2 || y == kPaneHeight - 2)
                p = kBlack;
            else if (rowAt[y] >= 0 && rowAt[y] < storedRows && columnAt[x] >= 0)
                p = ShownColour(f, f.data.data() + size_t(rowAt[y]) * RowBytes(f) +
                                       size_t(columnAt[x]) * (f.layout == 1 ? 1 : 3),
                                mode, shift);
        }
    return pane;
}

// Tables that tell every channel and mode apart.
void DistinctToneTables()
{
    // Each mode table is 1024 bytes, four channels of 256 entries. The unused channels are filled
    // with constants, and the black-and-white table is XORed, so reading the wrong channel or
    // mode, or thresholding the raw level, changes the picture.
    for (int i = 0; i < 256; i++) {
        uint8_t *colour = ModeTable(MODE_COLOUR);
        colour[i] = uint8_t(255 - i);
        colour[256 + i] = uint8_t(i / 2 + 60);
        colour[512 + i] = uint8_t(i < 200 ? i + 40 : 255);
        colour[768 + i] = 7;
        ModeTable(MODE_GREY)[i] = uint8_t(i * i / 255);
        ModeTable(MODE_GREY)[256 + i] = 3;
        ModeTable(MODE_BW)[i] = uint8_t(i ^ 0x5A);
        ModeTable(MODE_BW)[256 + i] = 250;
    }
}

class PreviewImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library attaches to the test executable's own module handle.
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        savedIdentification = Identification;
        savedSettings = ScanSettings;
        savedJob = Job;
        savedTone = ToneState;
        savedHueSat = HueSatValues;
        strcpy(Identification.prescanFile, ThisModel.prescanFile);
        strcpy(Identification.zoomFile, "QSZOOM.TMP");
        // The area limit is set to the model's bed so that the display lengths computed from Bed
        // are in range.
        Identification.areaLengthLimit = ThisModel.areaLength;
        // An optical resolution of 0 stands for no scanner; the hue cases show that the hue record
        // is then not applied.
        Identification.opticalResolution = 0;
        ScanSettings.Mode = MODE_COLOUR;
        ScanSettings.Automatic = 1;
        ScanSettings.Invert = 0;
        ScanSettings.Source = SOURCE_REFLECTIVE;
        Job = JobFlags();
        // The tone state is reset and the distinctive tables are written over it, and every hue
        // value is zeroed.
        ResetToneState();
        DistinctToneTables();
        HueSatValues = HueSatValueArrays();
        // Removes files left behind by an earlier test, which would otherwise be drawn.
        DeletePreviews();

        // A hidden-parent popup stands in for the dialog. The status control is found by the
        // CONTROL_PREVIEW_STATUS id, and its "unchanged" text shows when the code under test never
        // wrote it.
        dialog = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 30, 30, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(dialog, nullptr);
        pane = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, kPaneWidth, kPaneHeight, dialog,
                             reinterpret_cast<HMENU>(796), nullptr, nullptr);
        status = CreateWindowA("STATIC", "unchanged", WS_CHILD | WS_VISIBLE, 10, 150, 280, 20, dialog,
                               reinterpret_cast<HMENU>(CONTROL_PREVIEW_STATUS), nullptr, nullptr);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(status, nullptr);
        // Painting before any test runs gives the busy test a settled blank pane to compare with.
        UpdateWindow(dialog);
        Pump();
    }
    void TearDown() override
    {
        // The windows are destroyed before the globals are restored, so no paint can run with
        // half-restored settings.
        DestroyWindow(dialog);
        DeletePreviews();
        Identification = savedIdentification;
        ScanSettings = savedSettings;
        Job = savedJob;
        ToneState = savedTone;
        HueSatValues = savedHueSat;
    }
    static void Pump()
    {
        MSG msg;
        // Dispatches every queued message for this thread without translating keys, so that
        // pending paints finish before a capture.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    static void DeletePreviews()
    {
        DeleteFileA(PreviewPath(false).c_str());
        DeleteFileA(PreviewPath(true).c_str());
    }
    int Draw(bool zoomed)
    {
        // The target carries the parent, the pane, its size, and which file to draw.
        PreviewTarget target = {dialog, pane, kPaneWidth, kPaneHeight, zoomed};
        int result = DrawPreviewImage(target);
        // After each draw the work buffer depth must be back to 0, showing that the draw releases
        // what it took.
        EXPECT_EQ(WorkBufferDepth(), 0) << "the work buffer is returned";
        return result;
    }
    std::vector<uint32_t> Inside()
    {
        // The 24-bit colour is kept and the outer ring is left white, matching how ExpectedPane
        // builds its vector.
        WindowPixels shot = CaptureWindow(pane, false);
        std::vector<uint32_t> inside(size_t(kPaneWidth) * kPaneHeight, kWhite);
        for (int y = 1; y < kPaneHeight - 1; y++)
            for (int x = 1; x < kPaneWidth - 1; x++)
                inside[size_t(y) * kPaneWidth + x] = shot.bgr[size_t(y) * shot.width + x] & 0xFFFFFF;
        return inside;
    }
    void ExpectPane(const std::vector<uint32_t> &want)
    {
        std::vector<uint32_t> got = Inside();
        int wrong = 0;
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != want[i] && wrong++ == 0)
                ADD_FAILURE() << "first difference at x " << i % kPaneWidth << ", y " << i / kPaneWidth << ": "
                              << std::hex << got[i] << " instead of " << want[i];
        EXPECT_EQ(wrong, 0) << "pixels differing";
    }
    // Only the frame: white inside a black border.
    void ExpectBlankPane()
    {
        // With zero lines no row is drawn. pixels is 1 because SourceOf divides by the element
        // count.
        PreviewFile none = {false, 0, 1, 0, 0, {}};
        ExpectPane(ExpectedPane(none, 0, MODE_COLOUR, HueShift()));
    }
    std::string Status() { return WindowTextUtf8(status); }

    HWND dialog = nullptr, pane = nullptr, status = nullptr;
    IdentificationResults savedIdentification;
    ScanSettingsRecord savedSettings;
    JobFlags savedJob;
    ToneStateBlock savedTone;
    HueSatValueArrays savedHueSat;
};

struct DrawCase {
    const char *name;
    bool zoomed;
    int layout, lines, pixels;
    // The display length is Bed times numerator divided by denominator, so 2 over 1 gives twice
    // the bed.
    int displayNumerator, displayDenominator;   // display length as a share of the bed
    int mode;
    // Row count, not bytes: the file gets that many whole rows plus half of the next.
    int storedRows;                              // rows in the file (plus half a row); -1 all
    HueShift shift;
    bool scanner;
};

TEST_F(PreviewImage, DrawsTheFileScaledAndTonedForTheMode)
{
    const HueShift none = {false, 0, 0, 0}, shift = {true, 30, 20, -10};
    const DrawCase cases[] = {
        {"colour prescan narrower than the pane, colour", false, 0, 30, 40, 3, 4, MODE_COLOUR, -1, none, false},
        {"colour prescan, grey from green", false, 0, 30, 40, 3, 4, MODE_GREY, -1, none, false},
        {"colour prescan, black and white on green", false, 0, 30, 40, 3, 4, MODE_BW, -1, none, false},
        {"grey prescan, grey", false, 1, 31, 50, 9, 10, MODE_GREY, -1, none, false},
        {"grey prescan, black and white", false, 1, 31, 50, 9, 10, MODE_BW, -1, none, false},
        {"taller and wider than its display", false, 0, 150, 120, 1, 2, MODE_COLOUR, -1, none, false},
        {"four lines draw three rows", false, 0, 4, 30, 1, 2, MODE_COLOUR, -1, none, false},
        {"colour zoom nearly one to one", true, 0, 60, 90, 3, 4, MODE_COLOUR, -1, none, false},
        {"grey zoom, black and white", true, 1, 45, 70, 1, 2, MODE_BW, -1, none, false},
        {"hue and saturation with a scanner", false, 0, 30, 40, 3, 4, MODE_COLOUR, -1, shift, true},
        {"hue record ignored without a scanner", false, 0, 30, 40, 3, 4, MODE_COLOUR, -1, none, false},
        {"file ends inside row 10", false, 0, 30, 40, 3, 4, MODE_COLOUR, 10, none, false},
        {"header beyond bed and pane stays inside the frame", true, 0, 40, 150, 2, 1, MODE_COLOUR, -1, none, false},
        {"colour rows longer than a chunk", false, 0, 6, 20000, 1, 3, MODE_COLOUR, -1, none, false},
        {"grey rows longer than a chunk", false, 1, 3, 60000, 1, 3, MODE_GREY, -1, none, false},
        {"long colour rows, file ends inside row 4", false, 0, 6, 20000, 1, 3, MODE_COLOUR, 4, none, false},
    };
    uint32_t seed = 1;
    for (const DrawCase &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewFile f = RandomFile(c.zoomed, c.layout, c.lines, c.pixels,
                                   Bed() * c.displayNumerator / c.displayDenominator, seed++);
        // For example, 10 rows of 120 bytes plus 60 give 1260 data bytes.
        long stored = c.storedRows < 0 ? -1 : long(c.storedRows) * RowBytes(f) + RowBytes(f) / 2;
        WritePreview(f, stored);
        ScanSettings.Mode = c.mode;
        Identification.opticalResolution = c.scanner ? ThisModel.opticalResolution : 0;
        // These hue values are written for every case, but only cases with a scanner expect them
        // applied.
        HueSatValues.Hue[0] = 30;
        HueSatValues.Saturation[0] = 20;
        HueSatValues.Lightness[0] = -10;

        EXPECT_EQ(Draw(c.zoomed), 1);
        ExpectPane(ExpectedPane(f, c.storedRows < 0 ? c.lines : c.storedRows, c.mode, c.shift));
        // The text follows the file's layout and which file it is, not the mode: a colour prescan
        // shown in grey still reports a colour prescan.
        const char *text = c.layout == 1 ? (c.zoomed ? kGreyZoom : kGreyPrescan)
                                         : (c.zoomed ? kColourZoom : kColourPrescan);
        EXPECT_EQ(Status(), text);
        DeletePreviews();
    }
}

TEST_F(PreviewImage, WithoutAnImageLeavesTheFrameAndSaysWhy)
{
    struct Case {
        const char *name;
        bool zoomed;
        int layout, lines, pixels;
        int headerBytes;
        bool write;
        const char *text;
    } cases[] = {
        {"no prescan file", false, 0, 30, 40, 7, false, kNoPrescan},
        {"no zoom file", true, 0, 30, 40, 7, false, kNoZoom},
        {"header cut short", false, 0, 30, 40, 5, true, kNoPrescan},
        {"two lines draw nothing", false, 0, 2, 40, 7, true, kNoPrescan},
        {"no pixels per line", true, 0, 30, 0, 7, true, kNoZoom},
        {"unknown layout", false, 2, 30, 40, 7, true, kNoPrescan},
        {"grey prescan in colour mode", false, 1, 30, 40, 7, true, kNoPrescan},
        {"grey zoom in colour mode", true, 1, 30, 40, 7, true, kNoZoom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The other file is there and fine: it must not be drawn instead.
        WritePreview(RandomFile(!c.zoomed, 0, 30, 40, Bed(), 99));
        if (c.write)
            WritePreview(RandomFile(c.zoomed, c.layout, c.lines, c.pixels, Bed(), 7), c.headerBytes < 7 ? 0 : -1,
                         c.headerBytes);
        // Even without an image the draw returns 1, clears the pane to its frame and sets the
        // reason as the status.
        EXPECT_EQ(Draw(c.zoomed), 1);
        ExpectBlankPane();
        EXPECT_EQ(Status(), c.text);
        DeletePreviews();
    }
}

TEST_F(PreviewImage, FeederShowsAnEmptyPaneWithoutText)
{
    WritePreview(RandomFile(false, 0, 30, 40, Bed(), 3));
    // With the feeder as source, a valid prescan is still not drawn and the status becomes blanks.
    ScanSettings.Source = SOURCE_FEEDER;
    EXPECT_EQ(Draw(false), 1);
    ExpectBlankPane();
    EXPECT_EQ(Status(), kBlankStatus);
}

TEST_F(PreviewImage, DoesNothingWhileAScanIsBusy)
{
    WritePreview(RandomFile(false, 0, 30, 40, Bed(), 4));
    std::vector<uint32_t> before = Inside();
    Job.busy = true;
    // Automatic 0 is the setting under which the refresh test rebuilds the tone, so this also
    // checks that a busy job stops that rebuild.
    ScanSettings.Automatic = 0;
    ToneStateBlock tone = ToneState;
    EXPECT_EQ(Draw(false), 0);
    EXPECT_EQ(Status(), "unchanged");
    EXPECT_EQ(Inside(), before);
    EXPECT_EQ(memcmp(&tone, &ToneState, sizeof tone), 0) << "no automatic tone either";
}

// Automatic tone: the histograms of the drawn rows and the stretch their limits give.
struct Histograms {
    uint32_t h[3][256] = {};
};

Histograms CountDrawnRows(const PreviewFile &f, int mode)
{
    Histograms out;
    // Only the rows a draw shows are counted. The colour mode counts all three channels of a
    // colour file, and the grey mode counts the grey or green byte. Any other pairing counts
    // nothing, leaving every histogram empty.
    int rows = f.lines / 3 * 3;
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < f.pixels; i++) {
            const uint8_t *p = f.data.data() + size_t(r) * RowBytes(f) + size_t(i) * (f.layout == 1 ? 1 : 3);
            if (mode == MODE_COLOUR && f.layout == 0)
                for (int k = 0; k < 3; k++)
                    out.h[k][p[k]]++;
            else if (mode == MODE_GREY)
                out.h[0][f.layout == 1 ? p[0] : p[1]]++;
        }
    return out;
}

// Identity when no level reaches a limit or both points coincide.
std::vector<uint8_t> StretchTable(const Histograms &hist, bool transparency)
{
    // Only levels 0 to 240 count towards the totals, so the 250s in ToneFile never move the
    // limits.
    uint64_t sum[3] = {};
    for (int k = 0; k < 3; k++)
        for (int i = 0; i <= 240; i++)
            sum[k] += hist.h[k][i];
    // The share is in hundredths of a percent: 175 is 1.75 percent, so a total of 1900 gives a
    // limit of 33. An empty channel 1 or 2 takes channel 0's limit.
    auto limits = [&](unsigned share, uint64_t t[3]) {
        for (int k = 0; k < 3; k++)
            t[k] = sum[k] * share / 10000;
        if (t[1] == 0)
            t[1] = t[0];
        if (t[2] == 0)
            t[2] = t[0];
    };
    // Channels are checked in order and the check stops early. Once channel 0 reaches its limit at
    // a level, channels 1 and 2 are not added for that level.
    auto reaches = [&](int i, uint64_t c[3], const uint64_t t[3]) {
        c[0] += hist.h[0][i];
        if (c[0] >= t[0])
            return true;
        c[1] += hist.h[1][i];
        if (c[1] >= t[1])
            return true;
        c[2] += hist.h[2][i];
        return c[2] >= t[2];
    };
    uint64_t t[3], c[3] = {};
    limits(175, t);
    int w = -1, b = -1;
    // The white point is searched downward from 240 to 1 and the black point upward from 0 to 239.
    // With empty histograms both limits are 0 and are met at once, giving w 240 and b 0, a stretch
    // of 255 over 240.
    for (int i = 240; i >= 1 && w < 0; i--)
        if (reaches(i, c, t))
            w = i;
    limits(transparency ? 400 : 200, t);
    memset(c, 0, sizeof c);
    for (int i = 0; i <= 239 && b < 0; i++)
        if (reaches(i, c, t))
            b = i;
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; i++)
        table[i] = uint8_t(i);
    // With one level, as at 77, both searches stop at 77. With everything at 0, no white point is
    // found.
    if (w < 0 || b < 0 || w == b)
        return table;
    // Each volatile float holds its intermediate in single precision instead of a wider register.
    volatile float scale = 255.0f / float(w - b);
    volatile float offset = float(b) * scale;
    for (int i = 0; i < 256; i++) {
        volatile float product = float(i) * scale;
        volatile float v = product - offset;
        // The result is truncated toward zero and clipped. With b 20 and w 220, scale is 1.275 and
        // offset 25.5, so level 120 gives 127.5, stored as 127, and level 10 gives 0.
        int t = int(v);
        table[i] = uint8_t(t < 0 ? 0 : t > 255 ? 255 : t);
    }
    return table;
}

void ExpectModeTable(int mode, const std::vector<uint8_t> &table)
{
    // All four channels of the mode must hold the same table, including channel 3, which no
    // picture uses.
    for (int channel = 0; channel < 4; channel++)
        EXPECT_EQ(Bytes(ModeTable(mode) + channel * 256, ModeTable(mode) + channel * 256 + 256), table)
            << "channel " << channel;
}

// Pixels spread over [low, low + range) per channel, a few above 240 and
// at 0, and a last line outside the drawn rows all at level 3.
PreviewFile ToneFile(bool zoomed, int layout, uint32_t seed, const int low[3], const int range[3])
{
    PreviewFile f = {zoomed, 31, 64, layout, Bed(), {}};
    int channels = layout == 1 ? 1 : 3;
    std::mt19937 rng(seed);
    f.data.resize(size_t(f.lines) * RowBytes(f));
    for (int r = 0; r < f.lines; r++)
        for (int i = 0; i < f.pixels; i++)
            for (int k = 0; k < channels; k++) {
                uint8_t &v = f.data[size_t(r) * RowBytes(f) + size_t(i) * channels + k];
                unsigned pick = rng() % 100;
                // About 3 percent of values are 250, about 1 percent are 0, and the rest fall in
                // low plus 0 to range minus 1. The second random draw happens only in that last
                // branch.
                v = r == 30 ? 3 : pick < 3 ? 250 : pick < 4 ? 0 : uint8_t(low[k] + int(rng() % unsigned(range[k])));
            }
    return f;
}

TEST_F(PreviewImage, AutomaticToneStretchesTheCurrentModeBetweenItsLimits)
{
    const int spread[3] = {20, 60, 90}, width[3] = {150, 120, 100};
    const int flatLow[3] = {77, 77, 77}, one[3] = {1, 1, 1};
    const int zeroLow[3] = {0, 0, 0};
    struct Case {
        const char *name;
        int mode, layout;
        bool zoomed;
        int source;
        const int *low, *range;
        bool identity;   // expected to keep the identity whatever the formulas say
    } cases[] = {
        {"colour mode, colour file: three histograms", MODE_COLOUR, 0, false, SOURCE_REFLECTIVE, spread, width, false},
        {"grey mode, colour file: green only", MODE_GREY, 0, false, SOURCE_REFLECTIVE, spread, width, false},
        {"grey mode, grey file, from the zoom", MODE_GREY, 1, true, SOURCE_REFLECTIVE, spread, width, false},
        {"transparency unit: 4 percent black limit", MODE_COLOUR, 0, false, SOURCE_TRANSPARENCY, spread, width,
         false},
        {"black and white counts nothing", MODE_BW, 0, false, SOURCE_REFLECTIVE, spread, width, false},
        {"colour mode, grey file counts nothing", MODE_COLOUR, 1, false, SOURCE_REFLECTIVE, spread, width, false},
        {"one level: white equals black", MODE_GREY, 1, false, SOURCE_REFLECTIVE, flatLow, one, true},
        {"nearly all at 0: no white point", MODE_GREY, 1, false, SOURCE_REFLECTIVE, zeroLow, one, true},
    };
    uint32_t seed = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewFile f = ToneFile(c.zoomed, c.layout, seed++, c.low, c.range);
        WritePreview(f);
        // The file not shown holds something else entirely.
        const int dark[3] = {0, 0, 0}, narrow[3] = {30, 30, 30};
        // The file not being read gets dark, narrow content, so reading it would give different
        // tables.
        WritePreview(ToneFile(!c.zoomed, c.layout, 1000, dark, narrow));
        ScanSettings.Mode = c.mode;
        ScanSettings.Source = c.source;
        // The tables are reset for each case because the previous case changed its mode's table.
        DistinctToneTables();
        ToneStateBlock before = ToneState;

        AutomaticTone(c.zoomed);

        std::vector<uint8_t> want = StretchTable(CountDrawnRows(f, c.mode), c.source == SOURCE_TRANSPARENCY);
        if (c.identity) {
            for (int i = 0; i < 256; i++)
                EXPECT_EQ(want[i], i) << "the histogram itself gives no stretch";
        }
        ExpectModeTable(c.mode, want);
        // Each mode table is 1024 bytes of ToneTables; only the current mode may change.
        for (int m = 0; m < 3; m++)
            EXPECT_TRUE(m == c.mode || memcmp(ModeTable(m), before.ToneTables + m * 1024, 1024) == 0)
                << "mode " << m << " kept";
        // Automatic tone also resets all seven hue entries to hue 0, saturation 15 and lightness
        // 0, in the value arrays and in the six-byte record entries alike.
        for (int e = 0; e < 7; e++) {
            EXPECT_EQ(HueSatValues.Hue[e], 0);
            EXPECT_EQ(HueSatValues.Saturation[e], 15);
            EXPECT_EQ(HueSatValues.Lightness[e], 0);
            const uint8_t *entry = ToneState.HueSatRecord + e * 6;
            EXPECT_EQ(Bytes(entry, entry + 6), Bytes({0, 0, 15, 0, 0, 0})) << "record entry " << e;
        }
        EXPECT_EQ(WorkBufferDepth(), 0);
        DeletePreviews();
    }
}

TEST_F(PreviewImage, AutomaticToneWithoutAFileSetsTheIdentity)
{
    // With no preview file, the grey table becomes the identity in all four channels.
    ScanSettings.Mode = MODE_GREY;
    std::vector<uint8_t> identity(256);
    for (int i = 0; i < 256; i++)
        identity[i] = uint8_t(i);
    AutomaticTone(false);
    ExpectModeTable(MODE_GREY, identity);
}

TEST_F(PreviewImage, RefreshWithAutomaticToneAndInvertRebuildsThenInvertsAll)
{
    const int low[3] = {30, 50, 10}, range[3] = {100, 140, 200};
    PreviewFile f = ToneFile(false, 0, 77, low, range);
    WritePreview(f);
    // Grey mode with Automatic 0 and Invert 1 makes the draw rebuild the grey table from the file
    // and then invert every mode table.
    ScanSettings.Mode = MODE_GREY;
    ScanSettings.Automatic = 0;
    ScanSettings.Invert = 1;
    ToneStateBlock before = ToneState;

    EXPECT_EQ(Draw(false), 1);

    std::vector<uint8_t> stretch = StretchTable(CountDrawnRows(f, MODE_GREY), false), inverted(256);
    for (int i = 0; i < 256; i++)
        inverted[i] = uint8_t(255 - stretch[i]);
    ExpectModeTable(MODE_GREY, inverted);
    // The colour and black-and-white tables are not rebuilt, only inverted entry by entry from
    // their previous values.
    for (int m : {MODE_COLOUR, MODE_BW})
        for (int i = 0; i < 1024; i++)
            ASSERT_EQ(ModeTable(m)[i], 255 - before.ToneTables[m * 1024 + i]) << "mode " << m << " entry " << i;
    // The pane is drawn from the tables as they stand after the rebuild and inversion.
    ExpectPane(ExpectedPane(f, f.lines, MODE_GREY, HueShift()));
    EXPECT_EQ(Status(), kColourPrescan);
}

TEST_F(PreviewImage, OneRowBitmapHeader)
{
    for (bool grey : {true, false})
        for (int pixels : {1, 5, 97, 1000}) {
            SCOPED_TRACE((grey ? "grey " : "colour ") + std::to_string(pixels));
            // The returned block must also be the one held in OneRowBitmap, and it must come back
            // unlocked.
            HGLOBAL block = BuildOneRowBitmap(grey, pixels);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(OneRowBitmap, block);
            EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "handed over unlocked";
            // Rows are padded to four bytes, so 5 colour pixels take 16 bytes and 97 grey pixels
            // take 100.
            uint32_t rowBytes = (uint32_t(pixels) * (grey ? 1 : 3) + 3) / 4 * 4;
            uint32_t palette = grey ? 1024 : 0;
            EXPECT_GE(GlobalSize(block), rowBytes + palette + 136);
            const uint8_t *bytes = static_cast<const uint8_t *>(GlobalLock(block));
            const BITMAPINFOHEADER *h = reinterpret_cast<const BITMAPINFOHEADER *>(bytes);
            EXPECT_EQ(h->biSize, 40u);
            EXPECT_EQ(h->biWidth, pixels);
            EXPECT_EQ(h->biHeight, 1);
            EXPECT_EQ(h->biPlanes, 1);
            EXPECT_EQ(h->biBitCount, grey ? 8 : 24);
            EXPECT_EQ(h->biCompression, 0u);
            EXPECT_EQ(h->biSizeImage, rowBytes);
            EXPECT_EQ(h->biXPelsPerMeter, 10);
            EXPECT_EQ(h->biYPelsPerMeter, 10);
            EXPECT_EQ(h->biClrUsed, grey ? 256u : 0u);
            EXPECT_EQ(h->biClrImportant, 0u);
            // A grey bitmap carries a 256-entry palette of equal blue, green and red levels after
            // the 40-byte header, and the row after it is all zero.
            for (uint32_t i = 0; i < palette / 4; i++)
                EXPECT_EQ(Bytes(bytes + 40 + i * 4, bytes + 44 + i * 4), Bytes({uint8_t(i), uint8_t(i), uint8_t(i), 0}));
            EXPECT_EQ(Bytes(bytes + 40 + palette, bytes + 40 + palette + rowBytes), Bytes(rowBytes, 0));
            GlobalUnlock(block);
            GlobalFree(block);
        }
    // Zero pixels give no block.
    EXPECT_EQ(BuildOneRowBitmap(false, 0), nullptr);
}

TEST_F(PreviewImage, HeaderIsReadLittleEndianWithLinesCutToThrees)
{
    struct Case {
        int lines, pixels, layout, displayLength;
        bool ok;
    } cases[] = {
        {0x0107, 0x0203, 0, 0x0405, true},
        {5, 0xFFFF, 1, 0xFFFF, true},
        {2, 10, 0, 100, false},
        {30, 0, 0, 100, false},
        {30, 10, 2, 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        // Only the zoom file is written, and it holds a header with no line data, which still
        // reads as valid.
        WritePreview({true, c.lines, c.pixels, c.layout, c.displayLength, {}});
        PreviewFileHeader h = {};
        ASSERT_EQ(ReadPreviewHeader(true, &h), c.ok);
        if (c.ok) {
            // Lines are cut to threes, so 0x0107 (263) reads as 261 and 5 reads as 3. Full 16-bit
            // values such as 0xFFFF come back whole.
            EXPECT_EQ(h.lines, uint32_t(c.lines / 3 * 3));
            EXPECT_EQ(h.pixels, uint32_t(c.pixels));
            EXPECT_EQ(h.layout, uint32_t(c.layout));
            EXPECT_EQ(h.displayLength, uint32_t(c.displayLength));
        }
        // Each case deletes nothing, yet the prescan read fails every time because no prescan file
        // is written.
        EXPECT_FALSE(ReadPreviewHeader(false, &h)) << "no prescan file";
    }
}

} // namespace
