// The user's whole path through the built source: the application enables
// it with its dialog, the user selects an area with the mouse and presses
// the scan button, the application takes the image. What the user chose
// survives a scan and a new enable, and is lost on cancel.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <memory>
#include <string>
#include "tests/support/open_source_test.h"
#include "tests/support/reference_image.h"
#include "tests/support/window_probe.h"

namespace {

// Control ids in the source's dialog: the mode combo box, the resolution field, the scan button
// and the pane that a selection is dragged across.
enum { ID_MODE = 702, ID_RESOLUTION = 704, ID_SCAN = 790, ID_PANE = 796 };

// Reads one key from the product's section of the settings file. A missing key gives the empty
// default. The 32-byte buffer cuts off longer values.
std::string Saved(const char *key)
{
    char value[32] = "";
    GetPrivateProfileStringA(ProductSection(), key, "", value, sizeof value, SettingsFilePath().c_str());
    return value;
}

class DialogSession : public OpenSourceTest {
protected:
    HWND EnableWithDialog()
    {
        // Cleared first, so XferReadySent sees only what this enable and the steps after it send.
        SourceSession::sent.clear();
        EXPECT_EQ(session->enable(1), TWRC_SUCCESS);
        PumpMessages();
        // Null unless the thread owns exactly one dialog, so a missing or extra dialog fails the
        // caller's ASSERT_NE.
        std::vector<HWND> dialogs = ThreadDialogs();
        return dialogs.size() == 1 ? dialogs[0] : nullptr;
    }
    void Choose(HWND dialog, int control, int index)
    {
        // CB_SETCURSEL raises no notification, so the CBN_SELCHANGE that a user's pick would cause
        // is sent to the dialog by hand.
        SendDlgItemMessageA(dialog, control, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
        PumpMessages();
    }
    // Drags a selection across the pane, in fractions of its size.
    void Drag(HWND dialog, double fx0, double fy0, double fx1, double fy1)
    {
        // The messages go to the dialog, not the pane, so the points come from the pane's
        // rectangle as ChildRect gives it. For a pane from x 10 to 410, fx0 0.2 gives 10 + 80 =
        // 90.
        RECT pane = ChildRect(GetDlgItem(dialog, ID_PANE));
        int w = pane.right - pane.left, h = pane.bottom - pane.top;
        int x0 = pane.left + int(w * fx0), y0 = pane.top + int(h * fy0);
        int x1 = pane.left + int(w * fx1), y1 = pane.top + int(h * fy1);
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        // One move at the midpoint between the press and the final point, so the dialog sees the
        // drag pass through before the button comes up.
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((x0 + x1) / 2, (y0 + y1) / 2));
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y1));
        SendMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
        PumpMessages();
    }
    bool XferReadySent() const
    {
        // True only when the source sent exactly one message and that message was MSG_XFERREADY.
        return SourceSession::sent.size() == 1 && SourceSession::sent[0].msg == MSG_XFERREADY;
    }
};

TEST_F(DialogSession, TheSelectedAreaArrivesAtTheApplication)
{
    HWND dialog = EnableWithDialog();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, ID_MODE, 1);   // grey
    SetDlgItemTextA(dialog, ID_RESOLUTION, "150");
    PumpMessages();
    Drag(dialog, 0.2, 0.3, 0.6, 0.5);
    SendMessageA(GetDlgItem(dialog, ID_SCAN), BM_CLICK, 0, 0);
    PumpMessages();
    ASSERT_TRUE(XferReadySent());

    // The area the dialog saved is the one the image covers.
    int width = atoi(Saved("Width").c_str()), length = atoi(Saved("Length").c_str());
    EXPECT_EQ(Saved("Mode"), "1");
    EXPECT_EQ(Saved("Resolution"), "150");
    TW_IMAGEINFO info;
    ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.PixelType, TWPT_GRAY);
    EXPECT_EQ(info.XResolution.Whole, 150);
    // The saved width scaled by 150 / 100, within one pixel for rounding: a saved Width of 200
    // expects 300 pixels.
    EXPECT_NEAR(info.ImageWidth, width * 150 / 100, 1);
    EXPECT_NEAR(info.ImageLength, length * 150 / 100, 1);
    TW_UINT32 handle = 0;
    ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(UINT_PTR(handle));
    const uint8_t *dib = static_cast<const uint8_t *>(GlobalLock(block));
    BITMAPINFOHEADER h;
    memcpy(&h, dib, sizeof h);
    // One byte per pixel for the grey image chosen above, so the bytes in a row equal the width.
    // Rows in the block are padded to four bytes: width 301 gives 304.
    uint32_t bytesPerLine = uint32_t(h.biWidth);
    // Pixel data starts after the 40-byte header and biClrUsed palette entries of four bytes each.
    Bytes image = TopDownRows(dib + 40 + 4 * h.biClrUsed, uint32_t(h.biHeight), bytesPerLine,
                              (bytesPerLine + 3) & ~3u, false);
    GlobalUnlock(block);
    // The block handed back by the native transfer is the application's, so the test unlocks and
    // frees it.
    GlobalFree(block);
    ChartWindow window;
    EXPECT_TRUE(image == sim.Reference(1, 150, 150, &window));
    // Reference also fills window. Its left edge must equal the saved Left scaled by the window's
    // optical resolution over 100.
    EXPECT_EQ(long(window.left), atol(Saved("Left").c_str()) * window.optical / 100);
    TW_PENDINGXFERS pending = {9, 0};
    EXPECT_EQ(session->call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    // No message box was captured at any point in the session.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DialogSession, ChoicesSurviveAScanAndAreLostOnCancel)
{
    HWND dialog = EnableWithDialog();
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, ID_MODE, 1);   // grey, then the scan button
    SendMessageA(GetDlgItem(dialog, ID_SCAN), BM_CLICK, 0, 0);
    PumpMessages();
    ASSERT_TRUE(XferReadySent());
    TW_PENDINGXFERS pending = {9, 0};
    // The pending transfer is dropped with MSG_RESET before disabling, as an application that
    // takes no image would do.
    ASSERT_EQ(session->call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    ASSERT_EQ(session->disable(), TWRC_SUCCESS);

    dialog = EnableWithDialog();
    ASSERT_NE(dialog, nullptr);
    // Grey was chosen before the scan, and the dialog of the new enable shows it again.
    EXPECT_EQ(SendDlgItemMessageA(dialog, ID_MODE, CB_GETCURSEL, 0, 0), 1) << "grey after a new enable";
    Choose(dialog, ID_MODE, 2);   // black and white, then cancel
    SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    PumpMessages();
    // Cancel only asks the application to close the source. It sends one MSG_CLOSEDSREQ and leaves
    // the dialog up until the disable below destroys it.
    ASSERT_EQ(SourceSession::sent.size(), 1u);
    EXPECT_EQ(SourceSession::sent[0].msg, MSG_CLOSEDSREQ);
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog waits for the application";
    ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    EXPECT_FALSE(IsWindow(dialog));

    dialog = EnableWithDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendDlgItemMessageA(dialog, ID_MODE, CB_GETCURSEL, 0, 0), 1) << "the cancelled choice is gone";
    // The settings file still holds the mode saved by the scan. The cancelled black-and-white
    // choice never reached it.
    EXPECT_EQ(Saved("Mode"), "1");
    ASSERT_EQ(session->disable(), TWRC_SUCCESS);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
