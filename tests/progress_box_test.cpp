// The progress and abort box, driven with real window messages: what it
// shows, how its bar follows the reported progress, the three ways to
// cancel, nesting, and its end when the source is closed.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdint.h>
#include <algorithm>
#include <string>
#include "ds/library_attach.h"
#include "ds/library_strings.h"
#include "ds/source_state.h"
#include "ds/triplets.h"
#include "scan/progress_box.h"
#include "tests/support/window_probe.h"

namespace {

const int kEscMessage = 130;

// "読み取り " or another caption string, followed by a mode name.
std::string Caption(int captionId, int modeId)
{
    char first[64], second[64];
    LoadLibraryString(captionId, first, sizeof first);
    LoadLibraryString(modeId, second, sizeof second);
    return std::string(first) + second;
}

// Inside of the bar's frame, one pixel in from each side.
RECT BarInside(HWND box)
{
    // The control's rectangle is taken with ChildRect, so the pixel reads below use the same
    // coordinates as the window capture.
    RECT r = ChildRect(GetDlgItem(box, 802));
    // Shrinking by one pixel on every side leaves the frame out, so the reads start on the first
    // pixel the bar itself may fill.
    InflateRect(&r, -1, -1);
    return r;
}

// Width of the filled part, read along the inside's top row.
int FilledWidth(HWND box, COLORREF barColour)
{
    RECT r = BarInside(box);
    WindowPixels shot = CaptureWindow(box, false);
    // Counts from the inside's left edge up to the first pixel not of the bar colour, so a
    // 200-pixel inside filled halfway gives 100.
    int x = r.left;
    while (x < r.right && shot.at(x, r.top) == barColour)
        x++;
    return x - r.left;
}

// The three inputs that may cancel the box; PostCancelInput delivers each of them.
enum CancelInput { CANCEL_BUTTON, CANCEL_ESCAPE, CANCEL_CLOSE_BOX };

void PostCancelInput(HWND box, CancelInput input)
{
    // All three inputs are posted rather than sent, so none takes effect until something pumps the
    // box's thread queue, which in these tests is ProgressAdvance.
    switch (input) {
    case CANCEL_BUTTON: {
        HWND button = GetDlgItem(box, IDCANCEL);
        // A press and release at client point (5, 5) of the cancel button, queued as a mouse click
        // would queue them.
        PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        break;
    }
    case CANCEL_ESCAPE: {
        HWND focus = GetFocus();
        // The key goes to the focused window when there is one, otherwise to the box; 0x00010001
        // puts a repeat count of 1 in the low word of the key message's lParam.
        PostMessageA(focus != nullptr ? focus : box, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
    }
    case CANCEL_CLOSE_BOX:
        // The close box is imitated by the system command it raises, not by a click on the title
        // bar.
        PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

class ProgressBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library is attached to the test executable's own module handle.
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        // A visible owner lets each test check that the box disables it while open and enables it
        // again once the box goes.
        owner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 320, 200,
                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        // The cross cursor is set before an open so a test can tell whether closing restores the
        // cursor that showed before the box.
        cross = LoadCursorA(nullptr, IDC_CROSS);
    }
    void TearDown() override
    {
        // Runs even when an ASSERT has ended a test early, so a box still open is ended before its
        // owner window is destroyed.
        ProgressEnd();
        DestroyWindow(owner);
    }
    HWND owner = nullptr;
    HCURSOR cross = nullptr;
};

TEST_F(ProgressBox, ShowsCaptionMessageAndButtonWhileTheOwnerIsDisabled)
{
    std::string caption = Caption(75, 500);
    // Both settings of cancelAllowed are opened in turn; only the cancel button's enabled state
    // should differ between them.
    for (bool cancelAllowed : {true, false}) {
        SetCursor(cross);
        ProgressOpen(owner, kEscMessage, cancelAllowed, caption.c_str());
        HWND box = ProgressWindow();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(IsWindowVisible(box));
        EXPECT_EQ(WindowTextUtf8(box), "読み取り フルカラー");
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(box, 801)), "ESC キーにより中止します");
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(box, IDCANCEL)), "中止");
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(box, IDCANCEL)) != 0, cancelAllowed);
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
        EXPECT_FALSE(IsWindowEnabled(owner));
        // While the box is up the cursor is the standard arrow, not the cross set just before the
        // open.
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
        RECT r;
        GetWindowRect(box, &r);
        // Centring is checked with integer division: a 1024-pixel-wide screen and a 300-pixel-wide
        // box give a left edge of 362.
        EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
        ProgressClose();
        EXPECT_FALSE(IsWindow(box));
        EXPECT_EQ(ProgressWindow(), nullptr);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetCursor(), cross) << "the cursor of before the box is back";
    }
    // Without a caption the template's title stays.
    ProgressOpen(owner, kEscMessage, true, nullptr);
    EXPECT_EQ(WindowTextUtf8(ProgressWindow()), "イメージ処理...");
    ProgressClose();
}

TEST_F(ProgressBox, BarFollowsDoneOverTotalAndNeverMovesBack)
{
    struct Step { uint32_t total, done; bool stops; };
    // 180000 lines of 240000 overflow 32 bits in done × 100 × width. Done
    // beyond total stops the operation when it moves the bar.
    const Step steps[] = {{100, 0, false}, {100, 25, false}, {3, 1, false}, {100, 20, false},
                          {240000, 180000, false}, {100, 150, true}, {100, 100, false}};
    ProgressOpen(owner, kEscMessage, true, nullptr);
    HWND box = ProgressWindow();
    RECT inside = BarInside(box);
    uint64_t width = inside.right - inside.left;
    // 180000 × 100 is 18,000,000, so any inside wider than 238 pixels pushes the product past
    // 4,294,967,295; the test stops where that overflow would not be exercised.
    ASSERT_GT(uint64_t(180000) * 100 * width, 0xFFFFFFFFull);
    const COLORREF green = RGB(0, 255, 0);   // on the default white window colour
    // The expected green holds only on a white window colour; the next test covers another colour.
    ASSERT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    uint64_t shown = 0;
    for (const Step &s : steps) {
        EXPECT_EQ(ProgressAdvance(s.total, s.done), s.stops) << s.done << "/" << s.total;
        // Expected fill, e.g. with a 200-pixel inside: 25 of 100 gives 50, 1 of 3 gives 6666 / 100
        // = 66, 20 of 100 gives 40 but the bar stays at 66, 180000 of 240000 gives 150, and 150 of
        // 100 gives 300, clipped to 200.
        uint64_t c = (uint64_t(s.done) * 100 * width / s.total) / 100;
        shown = std::max(shown, std::min(c, width));
        EXPECT_EQ(FilledWidth(box, green), int(shown)) << s.done << "/" << s.total;
        if (s.done == 180000)
            SaveScreenshot(box, "progress");
    }
    // The percentage is written over the bar: pixels of neither part's colour.
    WindowPixels shot = CaptureWindow(box, false);
    int text = 0;
    // The last step has filled the whole inside, so every non-green pixel in it belongs to the
    // written percentage.
    for (int y = inside.top; y < inside.bottom; y++)
        for (int x = inside.left; x < inside.right; x++)
            text += shot.at(x, y) != green;
    EXPECT_GT(text, 10);
    ProgressClose();
}

TEST_F(ProgressBox, FilledPartIsTheWindowColourWithRedAndBlueInverted)
{
    struct Case { COLORREF window, bar; };
    // The bar's red and blue are 255 minus the window's, with green kept: white gives (0, 255, 0),
    // and 0xC0 grey gives (0x3F, 0xC0, 0x3F).
    const Case cases[] = {{RGB(255, 255, 255), RGB(0, 255, 0)}, {RGB(0xC0, 0xC0, 0xC0), RGB(0x3F, 0xC0, 0x3F)}};
    const INT element = COLOR_WINDOW;
    const COLORREF original = GetSysColor(COLOR_WINDOW);
    for (const Case &c : cases) {
        // SetSysColors changes the colour for the whole session; the original is put back after
        // the loop, which is always reached because only EXPECTs run inside it.
        SetSysColors(1, &element, &c.window);
        ProgressOpen(owner, kEscMessage, true, nullptr);
        HWND box = ProgressWindow();
        // The bar is half filled, so a pixel near the left edge shows the bar colour and one near
        // the right edge the window colour.
        ProgressAdvance(100, 50);
        RECT inside = BarInside(box);
        WindowPixels shot = CaptureWindow(box, false);
        EXPECT_EQ(shot.at(inside.left + 1, inside.top), c.bar);
        EXPECT_EQ(shot.at(inside.right - 2, inside.top), c.window);
        ProgressClose();
    }
    SetSysColors(1, &element, &original);
}

TEST_F(ProgressBox, ButtonEscapeAndCloseBoxCancelOnlyOnceProgressIsMade)
{
    for (CancelInput input : {CANCEL_BUTTON, CANCEL_ESCAPE, CANCEL_CLOSE_BOX}) {
        SCOPED_TRACE(input);
        ProgressOpen(owner, kEscMessage, true, nullptr);
        HWND box = ProgressWindow();
        // The first input is queued before any progress and must be ignored by the advance with
        // done 0.
        PostCancelInput(box, input);
        EXPECT_FALSE(ProgressAdvance(100, 0)) << "nothing to stop before progress";
        EXPECT_TRUE(IsWindow(box));
        EXPECT_FALSE(ProgressAdvance(100, 10));
        // After progress of 10 a second input of the same kind is queued, and the very next
        // advance reports the stop.
        PostCancelInput(box, input);
        EXPECT_TRUE(ProgressAdvance(100, 20));
        // Only the close box destroys the window at once; after the button or Escape the box stays
        // until ProgressClose.
        EXPECT_EQ(IsWindow(box) != 0, input != CANCEL_CLOSE_BOX);
        EXPECT_TRUE(ProgressAdvance(100, 30)) << "one cancel ends the whole operation";
        EXPECT_FALSE(ProgressAdvance(100, 0)) << "done 0 never reports a cancel";
        EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner waits for the close";
        ProgressClose();
        EXPECT_TRUE(IsWindowEnabled(owner));
        // The next box starts afresh.
        ProgressOpen(owner, kEscMessage, true, nullptr);
        EXPECT_FALSE(ProgressAdvance(100, 10));
        ProgressClose();
    }
}

// Posts one cancel input to the box from another thread and notes when.
struct PressFromAnotherThread {
    HWND box;
    CancelInput input;
    // Written by the thread just before it posts, and read by the test only after joining that
    // thread.
    LARGE_INTEGER pressed;
    static DWORD WINAPI Run(void *param)
    {
        PressFromAnotherThread &p = *static_cast<PressFromAnotherThread *>(param);
        // The 50 ms pause lets the test's loop be well into its advances before the input arrives.
        Sleep(50);
        QueryPerformanceCounter(&p.pressed);
        PostCancelInput(p.box, p.input);
        return 0;
    }
};

TEST_F(ProgressBox, ACancelIsSeenWithinATenthOfASecondWhileThePercentageStandsStill)
{
    // The rows of a long image are reported thousands of times a second,
    // each moving the bar by far less than a percent; the box need not look
    // at the queue each time, but must not miss a cancel for long.
    for (CancelInput input : {CANCEL_BUTTON, CANCEL_ESCAPE, CANCEL_CLOSE_BOX}) {
        SCOPED_TRACE(input);
        ProgressOpen(owner, kEscMessage, true, nullptr);
        // A total of 4,000,000,000 with done rising by one per call keeps the percentage at zero
        // throughout, so no advance moves the bar.
        uint32_t done = 1;
        EXPECT_FALSE(ProgressAdvance(4000000000u, done));
        PressFromAnotherThread press = {ProgressWindow(), input, {}};
        // press lives on this stack frame; the thread is joined below before press.pressed is read
        // or the frame ends.
        HANDLE thread = CreateThread(nullptr, 0, PressFromAnotherThread::Run, &press, 0, nullptr);
        LARGE_INTEGER start, now, frequency;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        bool stopped = false;
        do {
            stopped = ProgressAdvance(4000000000u, ++done);
            QueryPerformanceCounter(&now);
        } while (!stopped && now.QuadPart - start.QuadPart < frequency.QuadPart * 2);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        EXPECT_TRUE(stopped);
        // Latency runs from just before the post to the counter read right after the advance that
        // reported the stop.
        EXPECT_LT(double(now.QuadPart - press.pressed.QuadPart) * 1000 / frequency.QuadPart, 100);
        ProgressClose();
    }
}

TEST_F(ProgressBox, NestedRequestsShareTheOuterBox)
{
    std::string outer = Caption(75, 500), inner = Caption(76, 501);
    ProgressOpen(owner, kEscMessage, true, outer.c_str());
    HWND box = ProgressWindow();
    // The inner open reuses the outer box: same window, one dialog on the thread, and the outer
    // caption kept instead of the inner one.
    ProgressOpen(owner, kEscMessage, true, inner.c_str());
    EXPECT_EQ(ProgressWindow(), box);
    EXPECT_EQ(ThreadDialogs().size(), 1u);
    EXPECT_EQ(WindowTextUtf8(box), "読み取り フルカラー");
    // The first close only undoes the inner open; the box stays visible and the owner disabled
    // until the matching outer close.
    ProgressClose();
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_FALSE(IsWindowEnabled(owner));
    ProgressClose();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(ProgressBox, ClosingTheSourceEndsTheBoxAndStopsTheOperationUnderIt)
{
    SetCursor(cross);
    ProgressOpen(owner, kEscMessage, true, nullptr);
    // Two opens, so the box is nested once when the session ends.
    ProgressOpen(owner, kEscMessage, true, nullptr);
    HWND box = ProgressWindow();
    EXPECT_FALSE(ProgressAdvance(100, 10));
    // Ending the session destroys the box at once whatever the open count, and restores the
    // owner's enabled state and the cursor.
    EndDialogSession();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetCursor(), cross);
    // The operation still running under the ended box is told to stop at its next progress; done 0
    // again reports nothing.
    EXPECT_TRUE(ProgressAdvance(100, 20));
    EXPECT_FALSE(ProgressAdvance(100, 0));
    // These two close the two opens made before the session ended.
    ProgressClose();
    ProgressClose();
    ProgressClose();   // one too many: ignored, the count stays at 0
    // A box opened after all this starts normally and does not inherit the stop.
    ProgressOpen(owner, kEscMessage, true, nullptr);
    box = ProgressWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(ProgressAdvance(100, 10));
    ProgressClose();
    EXPECT_FALSE(IsWindow(box));
}

TEST_F(ProgressBox, PumpLeavesTheQuitMessageToTheApplication)
{
    ProgressOpen(owner, kEscMessage, true, nullptr);
    // WM_QUIT is queued before the advance pumps the queue; the advance must neither take it nor
    // treat it as a cancel, and it is peeked afterwards with exit code 7.
    PostQuitMessage(7);
    EXPECT_FALSE(ProgressAdvance(100, 10));
    ProgressClose();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

} // namespace
