// Image information, layout and transfer set-up on the library's own code.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "device/aspi_library.h"
#include "device/identify.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "ds/transfer_setup.h"
#include "ds/triplets.h"
#include "scan/scan_window.h"
#include "tests/support/msgbox_capture.h"
#include "tests/support/simulator.h"
#include "ui/scan_settings.h"

namespace {

// Each test starts in source state 6 with the library attached to this executable, no scanner
// loaded, default geometry and job, inches and the flatbed; TearDown unloads again and returns to
// state 3.
class ImageTriplets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        // A zero optical resolution and an 850 by 1400 area limit apply until IdentifyScanner
        // replaces them with the simulator's values.
        Identification.opticalResolution = 0;
        Identification.areaWidthLimit = 850;
        Identification.areaLengthLimit = 1400;
        ImageGeometry = ImageGeometryRecord();
        Job = JobFlags();
        LayoutUnit = TWUN_INCHES;
        SourceState = 6;
        LastTransferResult = TWRC_SUCCESS;
        ScanSettings.Source = SOURCE_REFLECTIVE;
    }
    void TearDown() override
    {
        AspiUnload();
        SourceState = 3;
    }
    // Connects the simulated scanner; the extra text configures it, e.g. a failing command or a
    // loaded feeder.
    void IdentifyScanner(const char *extra = "") { ASSERT_TRUE(IdentifySimulatedScanner(sim, extra)); }
    // Builds a DG_CONTROL triplet call with no identity and sends it straight to the handler.
    static TW_UINT16 Call(TripletHandler handler, TW_UINT16 msg, void *data)
    {
        TripletCall call = {nullptr, DG_CONTROL, 0, msg, data};
        return handler(call);
    }
    Simulator sim;
    MessageBoxCapture boxes;
};

TEST_F(ImageTriplets, LayoutReportsTheWholeBedInEachUnit)
{
    // Each fraction is over 65536: 8 + 17695/65536 ≈ 8.27 inches, which matches 21 + 380/65536 ≈
    // 21.006 cm in the centimetre row.
    struct {
        int32_t unit;
        TW_FIX32 right, bottom;
    } cases[] =
#if DS_MODEL_600
        {{TWUN_INCHES, {8, 17695}, {11, 45875}},
         {TWUN_CENTIMETERS, {21, 380}, {29, 47055}},
         {TWUN_PIXELS, {4800, 0}, {6600, 0}}};
#else
        {{TWUN_INCHES, {8, 33423}, {14, 1966}},
         {TWUN_PIXELS, {3200, 0}, {5600, 0}}};
#endif
    IdentifyScanner();
    // With no area yet a get reports the bed; the default always does.
    const struct {
        // MSG_GET with an empty area, and MSG_GETDEFAULT with a 300 by 300 area, should both
        // report the whole bed, so the default ignores the set area.
        TW_UINT16 msg;
        int32_t right, bottom;
    } asks[] = {{MSG_GET, 0, 0}, {MSG_GETDEFAULT, 300, 300}};
    for (auto &ask : asks) {
        ScanSettings.Left = ScanSettings.Top = 0;
        ScanSettings.Right = ask.right;
        ScanSettings.Bottom = ask.bottom;
        for (auto &c : cases) {
            LayoutUnit = c.unit;
            TW_IMAGELAYOUT layout;
            // Filled with 0xEE so a field the handler leaves unwritten shows up in the checks.
            memset(&layout, 0xEE, sizeof layout);
            ASSERT_EQ(Call(HandleImageLayout, ask.msg, &layout), TWRC_SUCCESS);
            EXPECT_EQ(layout.Frame.Left.Whole, 0);
            EXPECT_EQ(layout.Frame.Top.Frac, 0);
            EXPECT_EQ(layout.Frame.Right.Whole, c.right.Whole) << c.unit;
            EXPECT_EQ(layout.Frame.Right.Frac, c.right.Frac) << c.unit;
            EXPECT_EQ(layout.Frame.Bottom.Whole, c.bottom.Whole) << c.unit;
            EXPECT_EQ(layout.Frame.Bottom.Frac, c.bottom.Frac) << c.unit;
            EXPECT_EQ(layout.DocumentNumber, 0u);
            EXPECT_EQ(layout.FrameNumber, 0u);
        }
    }
}

TEST_F(ImageTriplets, LayoutSetBecomesTheScanArea)
{
    struct {
        int32_t unit;
        TW_FRAME frame;
        int left, top, right, bottom;
    } cases[] = {
        {TWUN_INCHES, {{1, 0}, {1, 0}, {5, 0}, {7, 0}}, 100, 100, 500, 700},
        {TWUN_INCHES, {{0, 32768}, {1, 16384}, {2, 0}, {3, 0}}, 50, 125, 200, 300},
        {TWUN_CENTIMETERS, {{2, 35390}, {0, 0}, {10, 10486}, {5, 5243}}, 100, 0, 400, 200},
        // The fixed-point values nearest to 2.54 and 7.62 cm and to 1.01 inch lie
        // just below them: still whole hundredths.
        {TWUN_CENTIMETERS, {{2, 35389}, {2, 35389}, {7, 40632}, {7, 40632}}, 100, 100, 300, 300},
        {TWUN_INCHES, {{1, 655}, {0, 0}, {2, 655}, {1, 0}}, 101, 0, 201, 100},
        {TWUN_PIXELS, {{150, 0}, {300, 0}, {450, 0}, {900, 0}}, 50, 100, 150, 300},
    };
    // Pixels convert at 300 per inch: 150 pixels is 50 hundredths and 900 is 300.
    ScanSettings.XEffective = ScanSettings.YEffective = 300;
    for (auto &c : cases) {
        // The expected left edge tells the cases apart in a failure message.
        SCOPED_TRACE(c.left);
        LayoutUnit = c.unit;
        TW_IMAGELAYOUT layout = {c.frame, 0, 0, 0};
        ASSERT_EQ(Call(HandleImageLayout, MSG_SET, &layout), TWRC_SUCCESS);
        EXPECT_EQ(ScanSettings.Left, c.left);
        EXPECT_EQ(ScanSettings.Top, c.top);
        EXPECT_EQ(ScanSettings.Right, c.right);
        EXPECT_EQ(ScanSettings.Bottom, c.bottom);
        EXPECT_EQ(ScanSettings.Width, c.right - c.left);
        EXPECT_EQ(ScanSettings.Length, c.bottom - c.top);
    }
    LayoutUnit = TWUN_PIXELS;
    // With no effective resolution, a frame in pixels cannot be converted, so it must fail with a
    // bad value and show no message box.
    ScanSettings.XEffective = 0;
    TW_IMAGELAYOUT layout = {{{1, 0}, {1, 0}, {2, 0}, {2, 0}}, 0, 0, 0};
    EXPECT_EQ(Call(HandleImageLayout, MSG_SET, &layout), TWRC_FAILURE) << "pixels at no resolution";
    EXPECT_EQ(ConditionCode, TWCC_BADVALUE);
    EXPECT_TRUE(boxes.boxes().empty());
}

// What a set leaves is what a get reads back, in every unit; a frame beyond
// the bed is cut at the bed's edges (left and top kept) and says so.
TEST_F(ImageTriplets, LayoutReadsBackTheFrameTheScanTakes)
{
    IdentifyScanner();
    // Different resolutions per axis, so a pixel read-back that swapped or shared them would fail.
    ScanSettings.XEffective = 150;
    ScanSettings.YEffective = 250;
    const int bedRight = DS_MODEL_600 ? 826 : 850;
    struct {
        TW_INT16 right;
        TW_UINT16 rc;
        int expectRight;
    } sets[] = {{5, TWRC_SUCCESS, 500}, {9, TWRC_CHECKSTATUS, bedRight}};
    for (auto &set : sets) {
        LayoutUnit = TWUN_INCHES;
        TW_IMAGELAYOUT layout = {{{1, 0}, {1, 0}, {set.right, 0}, {7, 0}}, 0, 0, 0};
        ASSERT_EQ(Call(HandleImageLayout, MSG_SET, &layout), set.rc);
        EXPECT_EQ(ScanSettings.Left, 100);
        EXPECT_EQ(ScanSettings.Top, 100);
        EXPECT_EQ(ScanSettings.Right, set.expectRight);
        EXPECT_EQ(ScanSettings.Bottom, 700);
        EXPECT_EQ(ScanSettings.Width, set.expectRight - 100);
        struct {
            int32_t unit;
            double perInchX, perInchY;
        } units[] = {{TWUN_INCHES, 1, 1}, {TWUN_CENTIMETERS, 2.54, 2.54}, {TWUN_PIXELS, 150, 250}};
        for (auto &u : units) {
            LayoutUnit = u.unit;
            TW_IMAGELAYOUT got;
            memset(&got, 0xEE, sizeof got);
            ASSERT_EQ(Call(HandleImageLayout, MSG_GETCURRENT, &got), TWRC_SUCCESS);
            // Expected edges in this unit, e.g. in pixels the right edge of 500 hundredths is 5 ×
            // 150 = 750.
            const double edges[4] = {1 * u.perInchX, 1 * u.perInchY, set.expectRight / 100.0 * u.perInchX,
                                     7 * u.perInchY};
            const TW_FIX32 *fixes[4] = {&got.Frame.Left, &got.Frame.Top, &got.Frame.Right, &got.Frame.Bottom};
            for (int e = 0; e < 4; e++)
                EXPECT_NEAR(fixes[e]->Whole + fixes[e]->Frac / 65536.0, edges[e], 1.0 / 65536)
                    << "unit " << u.unit << " edge " << e;
            // Read back in this unit and set again: the same area.
            TW_IMAGELAYOUT again = got;
            // Setting what was read back must give the same area, so the conversions round-trip
            // exactly.
            ASSERT_EQ(Call(HandleImageLayout, MSG_SET, &again), TWRC_SUCCESS) << u.unit;
            EXPECT_EQ(ScanSettings.Left, 100);
            EXPECT_EQ(ScanSettings.Right, set.expectRight);
            EXPECT_EQ(ScanSettings.Bottom, 700);
        }
    }
    // Nothing of the frame inside the bed: refused quietly, the area kept.
    LayoutUnit = TWUN_INCHES;
    // Left edge at 9 inches is past the bed, so nothing of the frame is inside.
    TW_IMAGELAYOUT outside = {{{9, 0}, {1, 0}, {10, 0}, {7, 0}}, 0, 0, 0};
    EXPECT_EQ(Call(HandleImageLayout, MSG_SET, &outside), TWRC_FAILURE);
    EXPECT_EQ(ConditionCode, TWCC_BADVALUE);
    // Left beyond right is refused as well, and the area kept is the cut one from the last set.
    TW_IMAGELAYOUT inverted = {{{3, 0}, {1, 0}, {2, 0}, {7, 0}}, 0, 0, 0};
    EXPECT_EQ(Call(HandleImageLayout, MSG_SET, &inverted), TWRC_FAILURE);
    EXPECT_EQ(ScanSettings.Left, 100);
    EXPECT_EQ(ScanSettings.Right, bedRight);
    EXPECT_TRUE(boxes.boxes().empty());
}

// No image is described that no transfer would deliver: without a scanner,
// or when the scanner refuses the window, the triplet fails; the next
// attempt prepares again and then succeeds.
TEST_F(ImageTriplets, ImageInfoFailsWhenNoScanCanBePrepared)
{
    TW_IMAGEINFO info;
    memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(Call(HandleImageInfo, MSG_GET, &info), TWRC_FAILURE) << "no scanner";
    EXPECT_EQ(ConditionCode, TWCC_BUMMER);
    // The 0xEE fill is still there, so a failed get writes nothing.
    EXPECT_EQ(info.ImageWidth, TW_INT32(0xEEEEEEEE)) << "nothing written";
    EXPECT_TRUE(boxes.boxes().empty());

    IdentifyScanner("fail=24:1");   // the first SET WINDOW fails
    ScanSettings.Mode = MODE_COLOUR;
    ScanSettings.Resolution = ScanSettings.XEffective = ScanSettings.YEffective = 300;
    ScanSettings.Left = ScanSettings.Top = 100;
    // 100 hundredths of an inch at 300 per inch is a 300 by 300 pixel image.
    ScanSettings.Width = ScanSettings.Length = 100;
    EXPECT_EQ(Call(HandleImageInfo, MSG_GET, &info), TWRC_FAILURE);
    EXPECT_EQ(ConditionCode, TWCC_BUMMER);
    EXPECT_FALSE(Job.prepared);
    // Only the preparation shows a box; the failed triplet adds none of its own.
    ASSERT_EQ(boxes.boxes().size(), 1u) << "the preparation's own message only";
    EXPECT_EQ(boxes.boxes()[0].text, "スキャナの設定エラー。");
    // A second attempt prepares again; the simulator now accepts the window.
    ASSERT_EQ(Call(HandleImageInfo, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.ImageWidth, 300);
    EXPECT_EQ(info.PixelType, TWPT_RGB);
    EXPECT_TRUE(Job.prepared);
}

TEST_F(ImageTriplets, ImageInfoOfAPreparedColourScan)
{
    IdentifyScanner();
    ScanSettings.Mode = MODE_COLOUR;
    ScanSettings.Resolution = ScanSettings.XEffective = ScanSettings.YEffective = 300;
    ScanSettings.Left = ScanSettings.Top = 100;
    ScanSettings.Width = ScanSettings.Length = 100;
    TW_IMAGEINFO info;
    ASSERT_EQ(Call(HandleImageInfo, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.SamplesPerPixel, 3);
    // Colour uses three 8-bit samples and leaves the other five slots zero, 3 × 8 = 24 bits per
    // pixel.
    const TW_INT16 samples[8] = {8, 8, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(info.BitsPerSample, samples, sizeof samples), 0);
    EXPECT_EQ(info.BitsPerPixel, 24);
    EXPECT_EQ(info.Planar, 0);
    EXPECT_EQ(info.PixelType, TWPT_RGB);
    EXPECT_EQ(info.Compression, 0);
    EXPECT_EQ(info.ImageWidth, 300);
    EXPECT_EQ(info.ImageLength, 300);
}

TEST_F(ImageTriplets, WrongStateAndUnknownMessages)
{
    TW_IMAGEINFO info;
    // Image info in state 5 is out of sequence; MSG_SET in state 6 is a protocol error; a memory
    // set-up get in state 7 is out of sequence for that triplet.
    SourceState = 5;
    EXPECT_EQ(Call(HandleImageInfo, MSG_GET, &info), TWRC_FAILURE);
    SourceState = 6;
    EXPECT_EQ(Call(HandleImageInfo, MSG_SET, &info), TWRC_FAILURE);
    SourceState = 7;
    TW_SETUPMEMXFER mem;
    EXPECT_EQ(Call(HandleSetupMemXfer, MSG_GET, &mem), TWRC_FAILURE);
    // One box per failure, in the order the calls were made.
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "General failure in transfer.  DG DAT MSG is out of expected sequence.");
    EXPECT_EQ(boxes.boxes()[1].text, "General failure in transfer.  プロトコルエラー。");
    EXPECT_EQ(boxes.boxes()[2].text,
              "General failure in response to DAT_SETUPMEMXFER, not supported.  DG DAT MSG is out of expected sequence.");
}

TEST_F(ImageTriplets, TransferSetUp)
{
    TW_SETUPMEMXFER mem = {1, 1, 1};
    ASSERT_EQ(Call(HandleSetupMemXfer, MSG_GET, &mem), TWRC_SUCCESS);
    // Geometry is still at its reset value, so no minimum buffer can be given.
    EXPECT_EQ(mem.MinBufSize, 0u) << "nothing prepared yet";
    EXPECT_EQ(mem.MaxBufSize, 65535u);
    EXPECT_EQ(mem.Preferred, 65000u);
    ImageGeometry.BytesPerLine = 301;
    ASSERT_EQ(Call(HandleSetupMemXfer, MSG_GET, &mem), TWRC_SUCCESS);
    // Expected as two lines of 301 bytes rounded up to 304, a multiple of four.
    EXPECT_EQ(mem.MinBufSize, 2u * 304);

    TW_SETUPFILEXFER file;
    memset(&file, 0, sizeof file);
    ASSERT_EQ(Call(HandleSetupFileXfer, MSG_GET, &file), TWRC_SUCCESS);
    EXPECT_STREQ(file.FileName, "TWAIN.TMP");
    EXPECT_EQ(file.Format, TWFF_BMP);
    // With no terminator, the stored name must stop at 255 characters.
    memset(file.FileName, 'a', sizeof file.FileName);   // no terminator at all
    file.Format = TWFF_BMP;
    ASSERT_EQ(Call(HandleSetupFileXfer, MSG_SET, &file), TWRC_SUCCESS);
    EXPECT_EQ(strlen(FileTransferName), 255u);
    file.Format = TWFF_TIFF;
    strcpy(file.FileName, "other.tif");
    // Only BMP files are accepted; TIFF fails and leaves the stored name.
    EXPECT_EQ(Call(HandleSetupFileXfer, MSG_SET, &file), TWRC_FAILURE);
    EXPECT_EQ(ConditionCode, TWCC_BUMMER);
    EXPECT_EQ(strlen(FileTransferName), 255u) << "the stored name is kept";

    TW_UINT32 group = 0;
    ASSERT_EQ(Call(HandleXferGroup, MSG_GET, &group), TWRC_SUCCESS);
    EXPECT_EQ(group, DG_IMAGE);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ImageTriplets, PendingTransfersFollowTheFeeder)
{
    IdentifyScanner("feeder=loaded");
    // Count starts at 99 so a value the handler writes can be told apart.
    TW_PENDINGXFERS pending = {99, 0};
    ScanSettings.Source = SOURCE_FEEDER;
    ASSERT_EQ(Call(HandlePendingXfers, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 1);
    // End of a transfer that was not cancelled, since SetUp left success, keeps one pending while
    // the feeder is loaded.
    ASSERT_EQ(Call(HandlePendingXfers, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 1);
    LastTransferResult = TWRC_CANCEL;
    ASSERT_EQ(Call(HandlePendingXfers, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0) << "after a cancelled transfer";
    ScanSettings.Source = SOURCE_REFLECTIVE;
    LastTransferResult = TWRC_XFERDONE;
    // The flatbed never reports a pending transfer.
    ASSERT_EQ(Call(HandlePendingXfers, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
}

} // namespace
