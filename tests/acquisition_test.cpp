// Final scans and preview scans from the simulated scanner, compared with
// the simulator's own rendering of the chart passed through the processing
// the scan engine promises: planes to pixels, mirror, and the stretching
// beyond the scanner's resolutions.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include <algorithm>
#include "device/device_ops.h"
#include "adjust/tone_state.h"
#include "device/aspi_library.h"
#include "device/aspi_transport.h"
#include "device/identify.h"
#include "ds/library_attach.h"
#include "ds/work_buffers.h"
#include "scan/acquisition.h"
#include "scan/progress_box.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "sim/chart.h"
#include "tests/support/msgbox_capture.h"
#include "tests/support/reference_image.h"
#include "tests/support/simulator.h"
#include "ui/scan_settings.h"

namespace {


// These are the model's two resolution bounds. The cases pick values just below, at and above each
// one to exercise the stretching beyond them; top is four times kMax.
const uint16_t kOptical = DS_MODEL_600 ? 600 : 400;
const uint16_t kMax = DS_MODEL_600 ? 2400 : 1600;

// Returns the whole file, or empty Bytes when the file cannot be opened, which lets tests compare
// a missing file against empty.
Bytes ReadFileBytes(const char *path)
{
    Bytes bytes;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(f, nullptr), got = 0;
    bytes.resize(size);
    ReadFile(f, bytes.data(), size, &got, nullptr);
    CloseHandle(f);
    return bytes;
}

class Acquisition : public ::testing::Test {
protected:
    // The library is attached to this executable's module, and ASPI is unloaded before the
    // simulator is configured. Tone state is reset before the hue and saturation values are
    // decoded, and job flags are cleared. Settings then get fixed neutral values with the frame
    // origin at 120,150, and each test adds its own mode and size.
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        Configure("");
        ResetToneState();
        DecodeHueSatValues();
        Job = JobFlags();
        ScanSettings.Brightness = 128;
        ScanSettings.Flip = ScanSettings.Filter = ScanSettings.Dither = ScanSettings.Speed = 0;
        ScanSettings.Left = 120;
        ScanSettings.Top = 150;
    }
    void TearDown() override
    {
        // Closes and deletes any temporary scan file an aborted test left behind, so a later check
        // that no file exists starts clean.
        if (TempScanFileOpen) {
            CloseHandle(TempScanFile);
            TempScanFileOpen = false;
        }
        if (TempScanFilePath[0])
            DeleteFileA(TempScanFilePath);
        AspiUnload();
    }
    void Configure(const std::string &extra)
    {
        // feeder=loaded always comes first, so feeder scans have paper; extra items follow it in
        // the same text.
        ASSERT_TRUE(IdentifySimulatedScanner(sim, "feeder=loaded;" + extra));
    }
    void Settings(int mode, uint16_t x, uint16_t y, int source, int width, int length)
    {
        // Resolution and XEffective are both x. Right and Bottom derive from the origin, so a
        // width of 200 at Left 120 gives Right 320.
        ScanSettings.Mode = mode;
        ScanSettings.Resolution = x;
        ScanSettings.XEffective = x;
        ScanSettings.YEffective = y;
        ScanSettings.Source = source;
        ScanSettings.Width = width;
        ScanSettings.Length = length;
        ScanSettings.Right = ScanSettings.Left + width;
        ScanSettings.Bottom = ScanSettings.Top + length;
    }
    // Scans to the temporary file and compares it with the expected image.
    // The simulator's log holds the scan's requests afterwards.
    void ScanAndCompare()
    {
        ASSERT_EQ(PrepareFinalScan(), 1);
        // Marking the log just before the scan leaves only the scan's own requests in sim.Log
        // afterwards, which the band test counts.
        sim.Mark();
        ASSERT_EQ(ScanToTempFile(), TEMP_SCAN_OK);
        ASSERT_TRUE(TempScanFileOpen);
        ChartWindow w;
        ChartTone tone;
        // The expected image comes from the window and tone the scanner actually received, not
        // from the settings, passed through mode, flip, the X and Y effective resolutions and
        // YLimit.
        ASSERT_EQ(sim.lastScan(&w, &tone), 0);
        CloseHandle(TempScanFile);
        TempScanFileOpen = false;
        Bytes got = ReadFileBytes(TempScanFilePath);
        Bytes want = Expected(w, tone, ScanSettings.Mode, ScanSettings.Flip != 0, ScanSettings.XEffective,
                              ScanSettings.YEffective, YLimit);
        EXPECT_EQ(got.size(), size_t(ImageGeometry.BytesPerLine) * ImageGeometry.ImageLength)
            << "the file holds what the geometry promised";
        ASSERT_EQ(got.size(), want.size());
        // Only the position of the first differing byte is reported, instead of dumping whole
        // images.
        size_t first = 0;
        while (first < got.size() && got[first] == want[first])
            first++;
        EXPECT_EQ(first, got.size()) << "first difference at byte " << first;
        // After a good scan, every work buffer must be released and no message box may have been
        // shown.
        EXPECT_EQ(WorkBufferDepth(), 0);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    Simulator sim;
    MessageBoxCapture boxes;
};

struct ScanCase {
    const char *name;
    int mode;
    uint16_t x, y;
    int source;
    int width, length;
    bool flip;
};

TEST_F(Acquisition, FinalScansEqualTheChartThroughTheProcessing)
{
    const uint16_t top = DS_MODEL_600 ? 9600 : 4800;
    // The cases cover each mode, resolutions below and beyond both bounds, a tiny window at top,
    // feeder Y past its limit, and mirrored output, including a flipped 201-wide BW scan.
    const ScanCase cases[] = {
        {"colour 300", MODE_COLOUR, 300, 300, SOURCE_REFLECTIVE, 200, 150, false},
        {"grey 1200 across", MODE_GREY, 1200, 1200, SOURCE_REFLECTIVE, 150, 40, false},
        {"colour at the interpolated maximum, narrow", MODE_COLOUR, top, top, SOURCE_REFLECTIVE, 4, 3, false},
        {"feeder, Y beyond its limit", MODE_GREY, 300, uint16_t(kOptical * 2 + 50), SOURCE_FEEDER, 100, 50, false},
        {"black and white flipped", MODE_BW, 300, 300, SOURCE_REFLECTIVE, 201, 100, true},
        {"colour flipped, stretched both ways", MODE_COLOUR, uint16_t(kOptical + 100), uint16_t(kMax + 300),
         SOURCE_REFLECTIVE, 60, 20, true},
        {"black and white stretched", MODE_BW, uint16_t(kOptical * 3), 300, SOURCE_REFLECTIVE, 50, 30, false},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        Settings(c.mode, c.x, c.y, c.source, c.width, c.length);
        ScanSettings.Flip = c.flip;
        ScanAndCompare();
    }
}

TEST_F(Acquisition, BandsOfSmallReadsGiveTheSameImage)
{
    // The simulator is configured with chunk=700 and empty_polls=3 and the stretched colour scan
    // is repeated; the stitched reads must give the same bytes.
    Configure("chunk=700;empty_polls=3");
    Settings(MODE_COLOUR, uint16_t(kOptical + 200), uint16_t(kMax + 500), SOURCE_REFLECTIVE, 80, 30);
    ScanAndCompare();
}

TEST_F(Acquisition, AColourScanOfTheBedsWidthReadsEachBandInOneRequest)
{
    // At the optical resolution a colour line of the bed's width is so long
    // that a band holds two (600-dpi model) or three lines: each band is one
    // GET DATA BUFFER STATUS and one READ of the whole band.
    ScanSettings.Left = 0;
    Settings(MODE_COLOUR, kOptical, kOptical, SOURCE_REFLECTIVE, DS_MODEL_600 ? 826 : 850, 200);
    ScanAndCompare();
    // A device line is three planes of DeviceLineLength bytes each. band is how many output lines
    // fit in 32768 bytes. For example, 7 lines with a band of 3 give READs of 3, 3 and 1 lines and
    // 3 reads in all.
    uint32_t group = 3 * ImageGeometry.DeviceLineLength, lines = ImageGeometry.DeviceLines;
    uint32_t band = 32768 / ImageGeometry.BytesPerLine, reads = 0, done = 0;
    ASSERT_GE(band, 2u);
    std::vector<SimLogEntry> log = sim.Log();
    for (const SimLogEntry &e : log)
        if (e.cdb[0] == 0x28) {
            uint32_t want = std::min(band, lines - done);
            EXPECT_EQ(e.bufLength, want * group) << "READ " << reads;
            done += want;
            reads++;
        }
    EXPECT_EQ(reads, (lines + band - 1) / band);
    // The log holds SCAN and one status, then a status and a READ for each band, so 3 bands give 8
    // entries.
    EXPECT_EQ(log.size(), 2 + 2 * size_t(reads)) << "SCAN and a status, then a status and a READ per band";
}

TEST_F(Acquisition, AReadErrorAbandonsTheScanAndLeavesNoFile)
{
    // vanish=20000 makes the scanner disappear mid-scan. The scan reports cancelled and shows one
    // read-error message. It removes its file, frees its buffers and clears Job.busy.
    Configure("vanish=20000");
    Settings(MODE_GREY, 300, 300, SOURCE_REFLECTIVE, 300, 300);
    ASSERT_EQ(PrepareFinalScan(), 1);
    EXPECT_EQ(ScanToTempFile(), TEMP_SCAN_CANCELLED);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "イメージデータエラー。");
    EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(WorkBufferDepth(), 0);
    EXPECT_FALSE(Job.busy);
}

TEST_F(Acquisition, AStartRefusedShowsTheSetupErrorAndLeavesNoFile)
{
    // fail=1B:1 makes the start fail. The result is failed rather than cancelled, with the
    // setup-error message and no file left.
    Configure("fail=1B:1");
    Settings(MODE_GREY, 300, 300, SOURCE_REFLECTIVE, 100, 100);
    ASSERT_EQ(PrepareFinalScan(), 1);
    EXPECT_EQ(ScanToTempFile(), TEMP_SCAN_FAILED);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "スキャナの設定エラー。");
    EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Acquisition, ALineTooLongForABandIsRefused)
{
    // Colour at the top resolution makes one line at least 32768 bytes, the band size, so the scan
    // is refused with the memory message.
    Settings(MODE_COLOUR, DS_MODEL_600 ? 9600 : 4800, 300, SOURCE_REFLECTIVE, 300, 10);
    ASSERT_EQ(PrepareFinalScan(), 1);
    EXPECT_GE(ImageGeometry.BytesPerLine, 32768u);
    EXPECT_EQ(ScanToTempFile(), TEMP_SCAN_FAILED);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "メモリが足りません");
}

TEST_F(Acquisition, APrescanWritesThePreviewFileAndRestoresTheSettings)
{
    Settings(MODE_BW, 600, 600, SOURCE_REFLECTIVE, 300, 200);
    ScanSettings.Flip = 1;
    ScanSettingsRecord before = ScanSettings;
    PreviewRequest request = {SCAN_PRESCAN, 180, 255, 200, {}};
    // The prescan must restore the settings byte for byte and clear Job.prescan. Its file is
    // unmirrored 22-dpi colour, even though the settings ask for flipped BW.
    ASSERT_EQ(PrescanOrZoom(nullptr, request), 1);
    EXPECT_EQ(memcmp(&before, &ScanSettings, sizeof before), 0);
    EXPECT_FALSE(Job.prescan);
    char path[MAX_PATH];
    ASSERT_TRUE(TempFilePath(Identification.prescanFile, path, sizeof path));
    Bytes file = ReadFileBytes(path);
    ChartWindow w;
    ChartTone tone;
    ASSERT_EQ(sim.lastScan(&w, &tone), 0);
    EXPECT_EQ(w.xres, 22);
    EXPECT_EQ(w.composition, CHART_COLOUR);
    ASSERT_GE(file.size(), 7u);
    ChartGeometry g = ChartGeometryOf(w);
    // The header holds lines and pixels as little-endian 16-bit values, then a zero byte, then
    // 200/255 of the bed figure truncated, e.g. 1400 gives 1098 and 1167 gives 915.
    EXPECT_EQ(file[0] | file[1] << 8, int(g.lines));
    EXPECT_EQ(file[2] | file[3] << 8, int(g.pixels));
    EXPECT_EQ(file[4], 0);
    int bed = DS_MODEL_600 ? 1167 : 1400;
    EXPECT_EQ(file[5] | file[6] << 8, int(double(200) / 255 * bed));
    Bytes want = Expected(w, tone, MODE_COLOUR, false, 22, 22, YLimit);
    EXPECT_TRUE(Bytes(file.begin() + 7, file.end()) == want) << "prescans are never mirrored";
}

TEST_F(Acquisition, AFailedZoomKeepsTheOldPreviewFile)
{
    char path[MAX_PATH];
    ASSERT_TRUE(TempFilePath("QSZOOM.TMP", path, sizeof path));
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, "old", 3, &written, nullptr);
    CloseHandle(f);
    Configure("fail=1B:1");
    Settings(MODE_GREY, 300, 300, SOURCE_REFLECTIVE, 100, 100);
    ScanSettingsRecord before = ScanSettings;
    PreviewRequest request = {SCAN_ZOOM, 240, 350, 0, {100, 100, 300, 200}};
    EXPECT_EQ(PrescanOrZoom(nullptr, request), 0);
    // The zoom fails at the start, so the earlier preview file must keep its 3 bytes and the
    // settings must be restored.
    EXPECT_EQ(ReadFileBytes(path), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(memcmp(&before, &ScanSettings, sizeof before), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "スキャナの設定エラー。");
}

TEST_F(Acquisition, StripsDeliverTheImageAndRefuseWhatDoesNotFit)
{
    // At three times kMax in Y each device line becomes at least three output lines, so a 2-line
    // strip cannot hold one and ReadStrip returns 0.
    Settings(MODE_GREY, 300, uint16_t(kMax * 3), SOURCE_REFLECTIVE, 100, 10);
    ASSERT_EQ(PrepareFinalScan(), 1);
    ASSERT_EQ(Dev_StartScan(ScanBlock), 0);
    YAccumulator = 0;
    uint32_t L = ImageGeometry.BytesPerLine;
    Bytes two(2 * L);
    EXPECT_EQ(ReadStrip(two.data(), 2), 0u) << "one line tripled does not fit two";
    Dev_EndScan();

    ASSERT_EQ(PrepareFinalScan(), 1);
    ASSERT_EQ(Dev_StartScan(ScanBlock), 0);
    YAccumulator = 0;
    Bytes image;
    Bytes strip(7 * L);
    // Strips of up to 7 lines are gathered until the image is complete; ASSERT_GT stops the loop
    // if a strip returns nothing.
    while (image.size() < size_t(L) * ImageGeometry.ImageLength) {
        uint32_t lines = ReadStrip(strip.data(), 7);
        ASSERT_GT(lines, 0u);
        image.insert(image.end(), strip.begin(), strip.begin() + lines * L);
    }
    ChartWindow w;
    ChartTone tone;
    ASSERT_EQ(sim.lastScan(&w, &tone), 0);
    EXPECT_TRUE(image == Expected(w, tone, MODE_GREY, false, 300, ScanSettings.YEffective, YLimit));
    Dev_EndScan();
}

} // namespace

namespace {

// 3 sources times 3 modes times 11 resolutions gives 99 scans, each checked for file size against
// the geometry and for content. A fatal failure inside ScanAndCompare only leaves that helper, so
// the loop returns by hand.
TEST_F(Acquisition, GeometryIsWhatTheLoopsDeliverAtEveryResolutionModeAndSource)
{
    const uint16_t top = DS_MODEL_600 ? 9600 : 4800;
    const uint16_t resolutions[] = {1, 22, 299, uint16_t(kOptical - 1), kOptical, uint16_t(kOptical + 1), 1200,
                                    kMax, uint16_t(kMax + 1), uint16_t(top - 1), top};
    for (int source : {SOURCE_REFLECTIVE, SOURCE_FEEDER, SOURCE_TRANSPARENCY})
        for (int mode : {MODE_COLOUR, MODE_GREY, MODE_BW})
            for (uint16_t r : resolutions) {
                SCOPED_TRACE(testing::Message() << "source " << source << " mode " << mode << " dpi " << r);
                // Small enough at the top resolution, large enough for a pixel at 1 dpi.
                int size = r < 100 ? 200 : 3;
                Settings(mode, r, r, source, size, size);
                ScanAndCompare();
                if (HasFatalFailure())
                    return;
            }
}

} // namespace

namespace {

// Each call advances a static counter by 1000 from 0, so any wait timed through AspiTicks expires
// after a few polls.
uint32_t FastTicks()
{
    static uint32_t now;
    return now += 1000;
}

TEST_F(Acquisition, AStripFromAScannerThatNeverHasDataIsAReadError)
{
    // The scanner reports no data for 100000000 polls. With the fast clock, ReadStrip gives up and
    // returns 0 lines with the read-error message.
    Configure("empty_polls=100000000");
    Settings(MODE_GREY, 300, 300, SOURCE_REFLECTIVE, 100, 10);
    ASSERT_EQ(PrepareFinalScan(), 1);
    ASSERT_EQ(Dev_StartScan(ScanBlock), 0);
    // The real tick source is put back right after the strip, before any assertion can end the
    // test.
    TickSource real = AspiTicks;
    AspiTicks = FastTicks;
    Bytes strip(4 * ImageGeometry.BytesPerLine);
    uint32_t lines = ReadStrip(strip.data(), 4);
    AspiTicks = real;
    EXPECT_EQ(lines, 0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "イメージデータエラー。");
}

} // namespace
