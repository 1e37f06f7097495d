// An application that negotiates before enabling the source without its
// dialog gets what it asked for: mode, resolution and frame hold over the
// saved settings, the image reports the resolution its pixels have, and the
// user's settings file is left as it was.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <memory>
#include <string>
#include "tests/support/open_source_test.h"
#include "tests/support/reference_image.h"
#include "tests/support/window_probe.h"

namespace {

// The user's saved settings: colour, 300 dpi, another area. A scan that
// took any of these instead of the negotiated values shows it in its size.
const char *const kUserSettings[][2] = {
    {"Mode", "0"},   {"Resolution", "300"}, {"Scaling", "0"}, {"X-Scaling", "100"}, {"Y-Scaling", "100"},
    {"Top", "50"},   {"Bottom", "250"},     {"Left", "20"},   {"Right", "120"},     {"Width", "100"},
    {"Length", "200"},
};

TW_FIX32 Fix(double value)
{
    long bits = long(value * 65536 + 0.5);
    TW_FIX32 f;
    f.Whole = TW_INT16(bits >> 16);
    f.Frac = TW_UINT16(bits & 0xFFFF);
    return f;
}

TW_UINT32 FixItem(TW_INT16 whole)
{
    return TW_UINT16(whole);
}

struct ImageTaken {
    TW_IMAGEINFO info;
    BITMAPINFOHEADER header;
    Bytes rows;
};

class NegotiatedValues : public OpenSourceTest {
protected:
    void SetUp() override
    {
        ForgetSavedSettings();
        ASSERT_TRUE(sim.Load());
        for (auto &key : kUserSettings)
            WritePrivateProfileStringA(ProductSection(), key[0], key[1], SettingsFilePath().c_str());
        // A session of the user's that writes the file out in full.
        OpenAfresh();
        ASSERT_EQ(session->enable(0), TWRC_SUCCESS);
        ASSERT_EQ(session->disable(), TWRC_SUCCESS);
        ASSERT_EQ(session->close(), TWRC_SUCCESS);
        saved = ReadWholeFile(SettingsFilePath());
        ASSERT_NE(saved.find("Resolution=300"), std::string::npos);
        OpenAfresh();
    }
    void Negotiate(TW_UINT16 pixelType, TW_INT16 dpi, TW_UINT16 unit, const TW_FRAME &frame)
    {
        ASSERT_EQ(session->setOne(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), TWRC_SUCCESS);
        ASSERT_EQ(session->setOne(ICAP_XRESOLUTION, TWTY_FIX32, FixItem(dpi)), TWRC_SUCCESS);
        ASSERT_EQ(session->setOne(ICAP_YRESOLUTION, TWTY_FIX32, FixItem(dpi)), TWRC_SUCCESS);
        ASSERT_EQ(session->setOne(ICAP_UNITS, TWTY_UINT16, unit), TWRC_SUCCESS);
        TW_IMAGELAYOUT layout = {frame, 0, 0, 0};
        ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
    }
    void EnableWithoutDialog()
    {
        SourceSession::sent.clear();
        ASSERT_EQ(session->enable(0), TWRC_SUCCESS);
        ASSERT_EQ(SourceSession::sent.size(), 1u);
        ASSERT_EQ(SourceSession::sent[0].msg, MSG_XFERREADY);
    }
    // Image information and the native transfer's bitmap, rows top down.
    ImageTaken TakeNative()
    {
        ImageTaken t;
        memset(&t.header, 0, sizeof t.header);
        EXPECT_EQ(session->call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &t.info), TWRC_SUCCESS);
        TW_UINT32 handle = 0;
        EXPECT_EQ(session->call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
        if (handle == 0)
            return t;
        HGLOBAL block = reinterpret_cast<HGLOBAL>(UINT_PTR(handle));
        const uint8_t *dib = static_cast<const uint8_t *>(GlobalLock(block));
        memcpy(&t.header, dib, sizeof t.header);
        uint32_t bytesPerLine = (uint32_t(t.header.biWidth) * t.header.biBitCount + 7) / 8;
        t.rows = TopDownRows(dib + 40 + 4 * t.header.biClrUsed, uint32_t(t.header.biHeight), bytesPerLine,
                             (bytesPerLine + 3) & ~3u, t.header.biBitCount == 24);
        GlobalUnlock(block);
        GlobalFree(block);
        TW_PENDINGXFERS pending = {9, 0};
        EXPECT_EQ(session->call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        return t;
    }
    // What the chart gives for the window the scanner was sent.
    Bytes Reference(int mode, uint32_t xDpi, uint32_t yDpi, ChartWindow *window)
    {
        return sim.Reference(mode, xDpi, yDpi, window);
    }

    std::string saved;
};

// 200 dots per inch in pixels per metre, as a bitmap header carries it.
const LONG kPerMetre200 = 200 * 10000 / 254;

TEST_F(NegotiatedValues, StateFourValuesHoldWithoutTheDialog)
{
    // A 2 by 3 inch frame at one inch from the corner, in each unit.
    const TW_FRAME inches = {Fix(1), Fix(1), Fix(3), Fix(4)};
    const TW_FRAME centimetres = {Fix(2.54), Fix(2.54), Fix(7.62), Fix(10.16)};
    const TW_FRAME pixels = {Fix(200), Fix(200), Fix(600), Fix(800)};
    const struct {
        TW_UINT16 pixelType;
        int mode;
        int bits;
        TW_UINT16 unit;
        const TW_FRAME *frame;
    } cases[] = {
        {TWPT_GRAY, 1, 8, TWUN_INCHES, &inches},     {TWPT_RGB, 0, 24, TWUN_CENTIMETERS, &centimetres},
        {TWPT_BW, 2, 1, TWUN_PIXELS, &pixels},       {TWPT_GRAY, 1, 8, TWUN_CENTIMETERS, &centimetres},
        {TWPT_RGB, 0, 24, TWUN_PIXELS, &pixels},     {TWPT_BW, 2, 1, TWUN_INCHES, &inches},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel type " << c.pixelType << " unit " << c.unit);
        Negotiate(c.pixelType, 200, c.unit, *c.frame);
        EnableWithoutDialog();
        ImageTaken t = TakeNative();
        EXPECT_EQ(t.info.PixelType, c.pixelType);
        EXPECT_EQ(t.info.ImageWidth, 400);
        EXPECT_EQ(t.info.ImageLength, 600);
        EXPECT_EQ(t.info.XResolution.Whole, 200);
        EXPECT_EQ(t.info.YResolution.Whole, 200);
        EXPECT_EQ(t.header.biBitCount, c.bits);
        EXPECT_EQ(t.header.biXPelsPerMeter, kPerMetre200);
        EXPECT_EQ(t.header.biYPelsPerMeter, kPerMetre200);
        ChartWindow window;
        EXPECT_TRUE(t.rows == Reference(c.mode, 200, 200, &window));
        EXPECT_EQ(window.left, window.optical) << "the frame starts one inch across";
        EXPECT_EQ(window.top, window.optical) << "and one inch down";
        EXPECT_EQ(ReadWholeFile(SettingsFilePath()), saved) << "the user's saved settings are untouched";
        ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    }
    // The dialog starts from the user's settings: colour at 300 dpi.
    ASSERT_EQ(session->enable(1), TWRC_SUCCESS);
    std::vector<HWND> dialogs = ThreadDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(SendDlgItemMessageA(dialogs[0], 702, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(WindowTextUtf8(GetDlgItem(dialogs[0], 704)), "300");
    ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NegotiatedValues, ANewSessionScansWithTheSavedSettingsAgain)
{
    Negotiate(TWPT_GRAY, 200, TWUN_INCHES, {Fix(1), Fix(1), Fix(3), Fix(4)});
    EnableWithoutDialog();
    EXPECT_EQ(TakeNative().info.ImageWidth, 400);
    ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    ASSERT_EQ(session->close(), TWRC_SUCCESS);
    ASSERT_EQ(session->open(), TWRC_SUCCESS);
    EnableWithoutDialog();
    ImageTaken t = TakeNative();
    // Colour, 300 dpi, 1.00 by 2.00 inch; nothing negotiated, so the nominal
    // resolution is reported as always.
    EXPECT_EQ(t.info.PixelType, TWPT_RGB);
    EXPECT_EQ(t.info.ImageWidth, 300);
    EXPECT_EQ(t.info.ImageLength, 600);
    EXPECT_EQ(t.info.XResolution.Whole, 300);
    ChartWindow window;
    EXPECT_TRUE(t.rows == Reference(0, 300, 300, &window));
    EXPECT_EQ(ReadWholeFile(SettingsFilePath()), saved);
}

// The saved mode is colour; an application that offers fewer pixel types
// gets the next mode down its list, as the dialog's mode list would give.
TEST_F(NegotiatedValues, ARestrictedPixelTypeListHoldsWithoutTheDialog)
{
    const struct {
        std::vector<TW_UINT16> offered;
        TW_UINT16 pixelType;
        int mode;
        TW_INT32 width;   // the user's 1 inch at 300 dpi; black and white in whole bytes
    } cases[] = {
        {{TWPT_BW, TWPT_GRAY}, TWPT_GRAY, 1, 300},
        {{TWPT_BW}, TWPT_BW, 2, 304},
        {{TWPT_RGB, TWPT_BW}, TWPT_RGB, 0, 300},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "first offered " << c.offered[0]);
        ASSERT_EQ(session->setList(ICAP_PIXELTYPE, c.offered), TWRC_SUCCESS);
        EnableWithoutDialog();
        ImageTaken t = TakeNative();
        EXPECT_EQ(t.info.PixelType, c.pixelType);
        EXPECT_EQ(t.info.ImageWidth, c.width);
        ChartWindow window;
        EXPECT_TRUE(t.rows == Reference(c.mode, 300, 300, &window));
        EXPECT_EQ(ReadWholeFile(SettingsFilePath()), saved);
        ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(NegotiatedValues, LaterSetsAndResetsStillCount)
{
    // Asking for the resolutions and the brightness changes nothing.
    Negotiate(TWPT_GRAY, 200, TWUN_INCHES, {Fix(1), Fix(1), Fix(3), Fix(4)});
    for (TW_UINT16 cap : {ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_BRIGHTNESS}) {
        TW_CAPABILITY asked = {cap, 0xFFFF, nullptr};
        ASSERT_EQ(session->call(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &asked), TWRC_SUCCESS);
        GlobalFree(asked.hContainer);
    }
    EnableWithoutDialog();
    ImageTaken t = TakeNative();
    EXPECT_EQ(t.info.ImageWidth, 400);
    EXPECT_EQ(t.info.ImageLength, 600);
    EXPECT_EQ(t.info.XResolution.Whole, 200);
    EXPECT_EQ(t.info.YResolution.Whole, 200);
    EXPECT_EQ(t.header.biYPelsPerMeter, kPerMetre200);
    ChartWindow window;
    EXPECT_TRUE(t.rows == Reference(1, 200, 200, &window));

    // Values set while enabled hold for the next image.
    ASSERT_EQ(session->setOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
    ASSERT_EQ(session->setOne(ICAP_XRESOLUTION, TWTY_FIX32, FixItem(100)), TWRC_SUCCESS);
    ASSERT_EQ(session->setOne(ICAP_YRESOLUTION, TWTY_FIX32, FixItem(100)), TWRC_SUCCESS);
    ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    EnableWithoutDialog();
    t = TakeNative();
    EXPECT_EQ(t.info.PixelType, TWPT_BW);
    EXPECT_EQ(t.info.ImageWidth, 200);
    EXPECT_EQ(t.info.ImageLength, 300);
    EXPECT_EQ(t.info.XResolution.Whole, 100);
    EXPECT_TRUE(t.rows == Reference(2, 100, 100, &window));
    EXPECT_EQ(ReadWholeFile(SettingsFilePath()), saved);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
