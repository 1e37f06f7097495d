// The curve dialog opened from the main dialog's button after a prescan and
// played with mouse and keyboard messages: dragging points, the edge rules,
// clicks between close handles, modes and gamma, channels, readouts, bad
// values, preview and cancel, and what OK leaves in the tables.
#include "tests/tone_dialog_fixture.h"
#include "adjust/curve_dialog.h"
#include "adjust/button_painter.h"
#include "adjust/curve_model.h"
#include "adjust/levels_dialog.h"

namespace {

// Tests of the curve dialog opened from the main dialog, with helpers that find handles, replay
// the composition OK performs and count drawn pixels.
class CurveDialogTest : public ToneDialogTest {
protected:
    // Centre of a point's handle in the open dialog.
    static POINT HandleCentre(int point)
    {
        // Handles of the channel currently chosen in the channel list, so the centre changes when
        // a test selects another channel.
        const CurveRect &r = CurveDialog.channels[CurveDialog.selected].handles[point];
        // Integer division: a 5-pixel handle from 10 to 15 has its centre at 12.
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Starts as a copy of the backup, so bytes 768 to 1023, which ComposeCurves does not write,
    // keep their old values until the caller fills them.
    static std::vector<uint8_t> Composed(const std::vector<uint8_t> &backup)
    {
        std::vector<uint8_t> out = backup;
        ComposeCurves(CurveDialog.channels, backup.data(), out.data());
        return out;
    }
    // Counts exact colour matches in a half-open area, right and bottom edges excluded.
    static int PixelsOf(const WindowPixels &shot, const RECT &area, COLORREF colour)
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; y++)
            for (int x = area.left; x < area.right; x++)
                n += shot.at(x, y) == colour;
        return n;
    }
};

TEST_F(CurveDialogTest, DraggingTheMiddlePointUpBrightensThePreviewAndOkKeepsIt)
{
    OpenMain();
    std::vector<uint8_t> before = ModeBytes(MODE_COLOUR);
    int midtoneGain = 0;
    bool boxSquare = false;
    // Run opens the dialog with the given button, runs the body once the box control exists, and
    // returns the dialog window it saw.
    HWND seen = Run(ID_CURVE, ID_CURVE_BOX, [&](HWND d) {
        EXPECT_EQ(WindowTextUtf8(d), "カーブ");
        EXPECT_EQ(ScanSettings.Mode, MODE_COLOUR);
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_CHANNEL)), "RGB");
        RECT box = InDialog(d, ID_CURVE_BOX);
        // The curve box sits one pixel inside the frame control on its left and bottom sides.
        boxSquare = CurveDialog.box.left == box.left + 1 && CurveDialog.box.bottom == box.bottom - 1;
        POINT p = HandleCentre(2);
        // Screen y grows downward, so moving the handle 40 pixels up raises the middle of the
        // curve.
        DragMouse(d, p.x, p.y, p.x, p.y - 40);
        // The point has to follow the mouse by more than 30 of those 40 pixels.
        EXPECT_LT(CurveDialog.channels[0].points[2].y, p.y - 30);
        EXPECT_FALSE(Clip.confined) << "released on button up";
        WindowPixels shown = PanePixels();
        // Preview applies the curve to the main dialog's pane, so the capture before and after
        // shows how much the midtones changed.
        Press(d, ID_CURVE_PREVIEW);
        midtoneGain = MidtoneChange(shown, PanePixels());
        SaveScreenshot(d, "curve-edited");
        Press(d, IDOK);
    });
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(boxSquare);
    EXPECT_GT(midtoneGain, 20) << "the preview's middle greys got brighter";
    std::vector<uint8_t> after = ModeBytes(MODE_COLOUR);
    std::vector<uint8_t> want = Composed(before);
    // What OK must leave: the master and colour curves composed over the tables as they were, then
    // table 3 filled from table 2.
    for (int i = 0; i < 256; i++)
        want[768 + i] = want[512 + i];
    EXPECT_EQ(after, want) << "master curve after the tables as they were, table 3 a copy of 2";
    for (int c = 0; c < 3; c++)
        EXPECT_GT(after[c * 256 + 128], before[c * 256 + 128]) << "channel " << c;
    // OK also destroys the dialog.
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

TEST_F(CurveDialogTest, EndPointsAlongTheEdgesAndClicksBetweenCloseHandles)
{
    OpenMain();
    Run(ID_CURVE, ID_CURVE_BOX, [&](HWND d) {
        const CurveBox &b = CurveDialog.box;
        // The last point left along the top edge: everything beyond it is white.
        POINT last = HandleCentre(4);
        // The last point is dragged 40 left and one down yet stays on the top edge, whose y is
        // bottom minus height minus 1.
        DragMouse(d, last.x, last.y, last.x - 40, last.y + 1);
        EXPECT_EQ(CurveDialog.channels[0].points[4].y, b.bottom - (BoxHeight(b) - 1));
        int column = ColumnOf(b, CurveDialog.channels[0].points[4].x);
        // The point must have moved far enough that a run of columns up to 255 is left to check.
        ASSERT_LT(column, 250);
        for (int x = column; x < 256; x++)
            EXPECT_EQ(CurveDialog.channels[0].table[x], 255) << x;
        // The first point right along the bottom edge: everything before it is black.
        POINT first = HandleCentre(0);
        // The first point moves 20 pixels right along the bottom, and every column before it maps
        // to 0.
        DragMouse(d, first.x, first.y, first.x + 20, first.y);
        EXPECT_EQ(CurveDialog.channels[0].points[0].y, b.bottom);
        EXPECT_GT(CurveDialog.channels[0].points[0].x, b.left + 15);
        for (int x = 0; x < ColumnOf(b, CurveDialog.channels[0].points[0].x); x++)
            EXPECT_EQ(CurveDialog.channels[0].table[x], 0) << x;

        // Point 2 pushed against point 1: their handles end up 6 pixels apart.
        POINT mid = HandleCentre(2);
        // Point 2 is pushed 200 pixels left in 20 steps and stops close to point 1's handle.
        DragMouse(d, mid.x, mid.y, mid.x - 200, mid.y, 20);
        const CurveChannel &c = CurveDialog.channels[0];
        ASSERT_LT(c.handles[2].left - c.handles[1].left, 10);
        CurveChannel kept = c;
        // A press 5 pixels right of handle 1's left edge and halfway down the box lands between
        // the two close handles.
        int x = c.handles[1].left + 5, y = (b.top + b.bottom) / 2;
        Mouse(d, WM_LBUTTONDOWN, x, y);
        RECT frame;
        GetWindowRect(GetDlgItem(d, ID_CURVE_BOX), &frame);
        // The expected clip rectangle is the box frame inset by 1 on left, right and bottom and by
        // 2 at the top.
        RECT inside = {frame.left + 1, frame.top + 2, frame.right - 1, frame.bottom - 1};
        EXPECT_TRUE(ConfinedTo(inside)) << "the press confines the cursor to the box";
        Mouse(d, WM_MOUSEMOVE, x + 3, y - 20);
        Mouse(d, WM_LBUTTONUP, x + 3, y - 20);
        EXPECT_FALSE(Clip.confined) << "and the button up ends it";
        // Handles this close cannot be clicked between, so the press and drag move no point.
        EXPECT_EQ(memcmp(kept.points, c.points, sizeof kept.points), 0) << "no point moved";
        Press(d, IDCANCEL);
    });
    // After cancel the colour tables match the grey mode's tables, which the dialog never touched.
    EXPECT_EQ(ModeBytes(MODE_COLOUR), ModeBytes(MODE_GREY)) << "cancel left the identity";
}

TEST_F(CurveDialogTest, ModesGammaAndBadValues)
{
    OpenMain();
    std::vector<uint8_t> before = ModeBytes(MODE_COLOUR);
    Run(ID_CURVE, ID_CURVE_BOX, [&](HWND d) {
        // Top-left pixel of an owner-drawn mode button: black for the pressed face, white
        // otherwise.
        auto corner = [&](int control) { return CaptureWindow(GetDlgItem(d, control), false).at(0, 0); };
        // The gamma field is disabled while the smooth mode is chosen.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_CURVE_GAMMA)));
        EXPECT_EQ(corner(ID_CURVE_SMOOTH_MODE), RGB(0, 0, 0)) << "smooth shows pressed";
        EXPECT_EQ(corner(ID_CURVE_GAMMA_MODE), RGB(255, 255, 255));
        Press(d, ID_CURVE_GAMMA_MODE);
        UpdateWindow(d);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, ID_CURVE_GAMMA)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, ID_CURVE_GAMMA_BAR)));
        EXPECT_EQ(corner(ID_CURVE_GAMMA_MODE), RGB(0, 0, 0)) << "gamma shows pressed";
        EXPECT_EQ(corner(ID_CURVE_SMOOTH_MODE), RGB(255, 255, 255));
        // Typing 50 sets the channel's gamma and moves the scroll bar to 50.
        TypeKeys(d, ID_CURVE_GAMMA, "50");
        EXPECT_EQ(CurveDialog.channels[0].gamma, 50);
        EXPECT_EQ(GetScrollPos(GetDlgItem(d, ID_CURVE_GAMMA_BAR), SB_CTL), 50);
        // Builds the expected table on its own from a reset channel with gamma 50, without going
        // through the dialog.
        CurveChannel want;
        ResetCurveChannel(CurveDialog.box, &want);
        want.gamma = 50;
        ComputeChannelTable(CurveDialog.box, CURVE_GAMMA, &want);
        EXPECT_EQ(memcmp(want.table, CurveDialog.channels[0].table, 256), 0);
        // A page to the right moves the bar from 50 to 60, and the edit field follows.
        SendMessageA(d, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(d, ID_CURVE_GAMMA_BAR)));
        PumpMessages();
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_GAMMA)), "60");

        // Letters wait silently; a number out of range warns once and changes nothing.
        TypeKeys(d, ID_CURVE_GAMMA, "1a");
        EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
        // Keys arrive one at a time, so "1" and "15" are accepted on the way and only the full
        // "150" is refused with one box.
        TypeKeys(d, ID_CURVE_GAMMA, "150");
        ASSERT_EQ(boxes.boxes().size(), 1u) << BoxTexts();
        EXPECT_EQ(boxes.boxes()[0].text, "値が不正です");
        EXPECT_EQ(CurveDialog.channels[0].gamma, 15) << "the last valid value, typed on the way";
        boxes.clear();
        Press(d, IDOK);
        // OK checks the field again, shows the box again and keeps the dialog open.
        EXPECT_EQ(boxes.boxes().size(), 1u) << "OK refuses the bad field";
        EXPECT_TRUE(IsWindow(d));
        boxes.clear();

        // Straight segments: the straight-segment button pressed, gamma off.
        Press(d, ID_CURVE_SEGMENTS_MODE);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_CURVE_GAMMA)));
        UpdateWindow(d);
        EXPECT_EQ(corner(ID_CURVE_SEGMENTS_MODE), RGB(0, 0, 0));
        Press(d, IDCANCEL);
    });
    // Cancel undoes the tables, and the curve mode reverts to smooth rather than keeping the
    // segment mode chosen in the dialog.
    EXPECT_EQ(ModeBytes(MODE_COLOUR), before) << "cancel restores the tables";
    EXPECT_EQ(CurveMode, CURVE_SMOOTH);
}

TEST_F(CurveDialogTest, ChannelsReadoutsPreviewAndCancel)
{
    OpenMain();
    for (int i = 0; i < MODE_TABLE_SIZE; i++)
        ModeTable(MODE_COLOUR)[i] = uint8_t(255 - i % 256 / 3);
    // The pane is redrawn from these tables so the brightness before the dialog is measured on
    // them.
    RefreshPreviewAndTone(main);
    std::vector<uint8_t> before = ModeBytes(MODE_COLOUR);
    int paneBefore = Brightness(PanePixels()), panePreview = 0, paneCancelled = 0;
    Run(ID_CURVE, ID_CURVE_BOX, [&](HWND d) {
        const CurveBox &b = CurveDialog.box;
        RECT box = {b.left, b.top, b.right, b.bottom};
        // Red, then green: each channel's own curve, in its colour.
        Select(d, ID_CURVE_CHANNEL, 1);
        POINT p = HandleCentre(1);
        DragMouse(d, p.x, p.y, p.x, p.y + 25);
        WindowPixels shot = CaptureWindow(d, false);
        EXPECT_GT(PixelsOf(shot, box, RGB(255, 0, 0)), 60);
        EXPECT_EQ(PixelsOf(shot, box, RGB(0, 255, 0)), 0);
        WindowPixels ramp = CaptureWindow(GetDlgItem(d, ID_CURVE_RAMP), false);
        // Two pixels in from the right of the ramp, at its middle row, is the brightest end; it
        // must be red only.
        COLORREF brightest = ramp.at(ramp.width - 2, ramp.height / 2);
        EXPECT_GT(GetRValue(brightest), 240) << "the red ramp";
        EXPECT_EQ(GetGValue(brightest) + GetBValue(brightest), 0);
        Select(d, ID_CURVE_CHANNEL, 2);
        shot = CaptureWindow(d, false);
        EXPECT_EQ(PixelsOf(shot, box, RGB(255, 0, 0)), 0) << "the red curve is gone";
        EXPECT_GT(PixelsOf(shot, box, RGB(0, 255, 0)), 60);
        // Green's point 1 was never moved, so it still sits where the master's does, while red's
        // was dragged away.
        EXPECT_EQ(CurveDialog.channels[2].points[1].y, CurveDialog.channels[0].points[1].y);
        EXPECT_NE(CurveDialog.channels[1].points[1].y, CurveDialog.channels[0].points[1].y);

        // Readouts: numbers in the box, blanks outside.
        int input = (BoxWidth(b) - 1) / 2 * 255 / (BoxWidth(b) - 1);
        Mouse(d, WM_MOUSEMOVE, b.left + (BoxWidth(b) - 1) / 2, b.top + 10);
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_INPUT)), std::to_string(input));
        // The output readout is the chosen channel's table entry at that input, green's here.
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_OUTPUT)), std::to_string(CurveDialog.channels[2].table[input]));
        Mouse(d, WM_MOUSEMOVE, b.right + 3, b.top + 10);
        // Outside the box both readouts show three spaces.
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_INPUT)), "   ");
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_OUTPUT)), "   ");

        Select(d, ID_CURVE_CHANNEL, 0);
        POINT m = HandleCentre(2);
        DragMouse(d, m.x, m.y, m.x, m.y - 50);
        Press(d, ID_CURVE_PREVIEW);
        panePreview = Brightness(PanePixels());
        SaveScreenshot(d, "curve-channels");
        // Closing by WM_CLOSE must restore like cancel: the pane brightness returns to its first
        // value and the tables match byte for byte.
        PostMessageA(d, WM_CLOSE, 0, 0);
        PumpModal(d);
    });
    paneCancelled = Brightness(PanePixels());
    EXPECT_NE(panePreview, paneBefore);
    EXPECT_EQ(paneCancelled, paneBefore);
    EXPECT_EQ(ModeBytes(MODE_COLOUR), before) << "closing restores exactly";
}

TEST_F(CurveDialogTest, GreyModeListsBlackAloneAndComposesTheSame)
{
    OpenMain(MODE_GREY);
    std::vector<uint8_t> before = ModeBytes(MODE_GREY);
    Run(ID_CURVE, ID_CURVE_BOX, [&](HWND d) {
        // In grey mode the channel list has a single entry and is disabled.
        EXPECT_EQ(SendDlgItemMessageA(d, ID_CURVE_CHANNEL, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(d, ID_CURVE_CHANNEL)), "黒(K)");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_CURVE_CHANNEL)));
        POINT p = HandleCentre(3);
        // Point 3 moved 5 right and 30 down darkens the upper tones, so entry 192 ends below 192.
        DragMouse(d, p.x, p.y, p.x + 5, p.y + 30);
        SaveScreenshot(d, "curve-grey");
        Press(d, IDOK);
    });
    // OK composes grey the same way as colour, including table 3 copied from table 2.
    std::vector<uint8_t> want = Composed(before);
    for (int i = 0; i < 256; i++)
        want[768 + i] = want[512 + i];
    EXPECT_EQ(ModeBytes(MODE_GREY), want);
    EXPECT_LT(ModeTable(MODE_GREY)[192], 192);
    // Colour and black-and-white tables still equal each other, as neither was touched.
    EXPECT_EQ(ModeBytes(MODE_COLOUR), ModeBytes(MODE_BW)) << "other modes untouched";
}

} // namespace

namespace {

// Expected class, optional text and required style bits of one dialog control.
struct ControlSpec {
    int id;
    const char *cls;
    const char *text;
    LONG style;   // bits that must be set
};

// Checks a dialog against its template: the client area equals width by height dialog units mapped
// to pixels, each listed control exists with its class, text when given and style bits, and two
// labels appear among the children.
void ExpectTemplate(HWND d, const char *caption, int width, int height, const std::vector<ControlSpec> &controls)
{
    EXPECT_EQ(WindowTextUtf8(d), caption);
    RECT units = {0, 0, width, height}, client;
    MapDialogRect(d, &units);
    GetClientRect(d, &client);
    EXPECT_EQ(client.right, units.right) << caption;
    EXPECT_EQ(client.bottom, units.bottom) << caption;
    for (const ControlSpec &c : controls) {
        HWND item = GetDlgItem(d, c.id);
        ASSERT_NE(item, nullptr) << caption << " " << c.id;
        EXPECT_EQ(ClassOf(item), c.cls) << c.id;
        if (c.text != nullptr) {
            EXPECT_EQ(WindowTextUtf8(item), c.text) << c.id;
        }
        // A style of 0 checks no bits, so such entries test only class and text.
        EXPECT_EQ(GetWindowLongA(item, GWL_STYLE) & c.style, c.style) << c.id;
    }
    std::vector<std::string> texts;
    for (HWND child : ChildrenOf(d))
        texts.push_back(WindowTextUtf8(child));
    // Both labels must be present as the text of some child window.
    for (const char *label : {"チャンネル(&H)", ":"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
}

TEST_F(ToneDialogTest, TemplatesOfTheCurveAndLevelsDialogs)
{
    OpenMain(MODE_COLOUR, false);
    Run(ID_CURVE, ID_CURVE_BOX, [&](HWND d) {
        ExpectTemplate(d, "カーブ", 187, 174,
                       {{911, "Static", nullptr, SS_BLACKFRAME}, {912, "ComboBox", nullptr, CBS_DROPDOWNLIST},
                        {913, "Static", nullptr, SS_BLACKFRAME}, {914, "Static", nullptr, SS_BLACKFRAME},
                        {915, "ScrollBar", nullptr, SBS_HORZ}, {916, "Edit", nullptr, 0},
                        {917, "Static", nullptr, 0}, {918, "Static", nullptr, 0},
                        {IDOK, "Button", "OK(&O)", 0}, {IDCANCEL, "Button", "中止(&C)", 0},
                        {919, "Button", "プレビュー(&P)", BS_DEFPUSHBUTTON}, {920, "Static", nullptr, SS_BLACKFRAME},
                        {921, "Button", "", BS_OWNERDRAW}, {922, "Button", "", BS_OWNERDRAW},
                        {923, "Button", "", BS_OWNERDRAW}, {924, "Button", "", BS_OWNERDRAW}});
        // The owner-drawn mode buttons must be the flip button's size, since their faces are drawn
        // at that size.
        RECT flip = ChildRect(GetDlgItem(main, ID_FLIP)), mode = ChildRect(GetDlgItem(d, ID_CURVE_SMOOTH_MODE));
        EXPECT_EQ(mode.right - mode.left, flip.right - flip.left) << "faces drawn at the flip button's size fit";
        EXPECT_EQ(mode.bottom - mode.top, flip.bottom - flip.top);
        Press(d, IDCANCEL);
    });
    Run(ID_LEVELS, ID_LEVELS_HISTOGRAM, [&](HWND d) {
        ExpectTemplate(d, "レベル", 191, 173,
                       {{931, "Static", nullptr, SS_BLACKFRAME}, {932, "ComboBox", nullptr, CBS_DROPDOWNLIST},
                        {933, "Edit", nullptr, 0}, {934, "Edit", nullptr, 0}, {935, "Edit", nullptr, 0},
                        {936, "Static", nullptr, 0}, {937, "Edit", nullptr, 0}, {938, "Edit", nullptr, 0},
                        {939, "Static", nullptr, 0}, {IDOK, "Button", "OK(&O)", 0},
                        {IDCANCEL, "Button", "中止(&C)", 0}, {940, "Button", "プレビュー(&P)", BS_DEFPUSHBUTTON}});
        // Reference heights in dialog units: 60 for the histogram and 10 for the output ramp,
        // mapped to pixels for this dialog's font.
        RECT anchor = {0, 0, 1, 60}, ramp = {0, 0, 1, 10};
        MapDialogRect(d, &anchor);
        MapDialogRect(d, &ramp);
        RECT histogram = InDialog(d, 936), output = InDialog(d, 939), outer = InDialog(d, 931);
        EXPECT_EQ(histogram.bottom - histogram.top, anchor.bottom);
        EXPECT_EQ(output.bottom - output.top, ramp.bottom);
        // The outer frame reaches at least 4 pixels left of the histogram and 261 pixels right of
        // its left edge.
        EXPECT_LE(outer.left, histogram.left - 4) << "markers and histogram inside the frame";
        EXPECT_GE(outer.right, histogram.left + 261);
        Press(d, IDCANCEL);
    });
}

} // namespace
