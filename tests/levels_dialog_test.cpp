// The levels dialog opened from the main dialog's button after a prescan and
// played with mouse and keyboard messages: the histogram, markers dragged
// and values typed, the midtone with the locale's separator, bad values,
// preview and cancel; and the histogram counted from preview files.
#include "tests/tone_dialog_fixture.h"
#include "adjust/levels_dialog.h"
#include "adjust/levels_file.h"
#include "adjust/levels_mapping.h"

namespace {

std::string FieldText(HWND d, int control)
{
    return WindowTextUtf8(GetDlgItem(d, control));
}

POINT MarkerCentre(int marker)
{
    // Marker rectangles of the channel selected in the dialog.
    const RECT &r = LevelsDialog.markers[LevelsDialog.selected][marker];
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void DragMarker(HWND d, int marker, int dx)
{
    POINT p = MarkerCentre(marker);
    // Drags horizontally from the marker's centre in six moves.
    DragMouse(d, p.x, p.y, p.x + dx, p.y, 6);
}

// Counts how many of the 256 histogram columns have at least one pixel in the pen colour, skipping
// the bottom row.
int ColouredColumns(const WindowPixels &shot, COLORREF pen)
{
    const LevelsDialogState &s = LevelsDialog;
    int columns = 0;
    for (int i = 0; i < 256; i++) {
        int n = 0;
        for (int y = s.top; y < s.bottom - 1; y++)
            n += shot.at(s.x0 + i, y) == pen;
        columns += n > 0;
    }
    return columns;
}

// Copies the 256 bytes at offset 512 into the block at 768, the form the stored colour table
// takes.
std::vector<uint8_t> WithFourth(std::vector<uint8_t> t)
{
    for (int i = 0; i < 256; i++)
        t[768 + i] = t[512 + i];
    return t;
}

using LevelsDialogTest = ToneDialogTest;

TEST_F(LevelsDialogTest, HistogramMarkersDraggedAndTypedAndOk)
{
    OpenMain();
    std::vector<uint8_t> before = ModeBytes(MODE_COLOUR);
    LevelsValues kept[4];
    HWND seen = Run(ID_LEVELS, ID_LEVELS_HISTOGRAM, [&](HWND d) {
        EXPECT_EQ(WindowTextUtf8(d), "レベル");
        EXPECT_EQ(FieldText(d, ID_LEVELS_MIDTONE), "1.00");
        EXPECT_EQ(SendDlgItemMessageA(d, ID_LEVELS_CHANNEL, CB_GETCOUNT, 0, 0), 4);
        WindowPixels shot = CaptureWindow(d, false);
        EXPECT_GT(ColouredColumns(shot, RGB(0, 0, 0)), 20) << "the prescan's histogram";
        Select(d, ID_LEVELS_CHANNEL, 1);
        shot = CaptureWindow(d, false);
        EXPECT_GT(ColouredColumns(shot, RGB(255, 0, 0)), 20) << "red's own histogram";
        EXPECT_EQ(ColouredColumns(shot, RGB(0, 0, 0)), 0);

        // Red: the input shadow dragged 30 levels up, the output highlight typed.
        DragMarker(d, MARK_IN_SHADOW, 30);
        EXPECT_EQ(FieldText(d, ID_LEVELS_IN_SHADOW), "30");
        // Marker rectangles start 3 pixels left of their value's column, here x0 + 30.
        EXPECT_EQ(LevelsDialog.markers[1][MARK_IN_SHADOW].left, LevelsDialog.x0 - 3 + 30);
        TypeKeys(d, ID_LEVELS_OUT_HIGHLIGHT, "230");
        EXPECT_EQ(LevelsDialog.values[1].outHighlight, 230);
        EXPECT_EQ(LevelsDialog.markers[1][MARK_OUT_HIGHLIGHT].left, LevelsDialog.x3 - 3 + 230);
        // All channels: the output shadow dragged from the left end.
        Select(d, ID_LEVELS_CHANNEL, 0);
        EXPECT_EQ(FieldText(d, ID_LEVELS_IN_SHADOW), "0") << "each channel shows its own values";
        DragMarker(d, MARK_OUT_SHADOW, 20);
        EXPECT_EQ(FieldText(d, ID_LEVELS_OUT_SHADOW), "20");
        // Dragging far left stops 8 levels above the input shadow, 0 + 8 = 8; then 200 more gives
        // 208.
        DragMarker(d, MARK_IN_HIGHLIGHT, -300);
        EXPECT_EQ(FieldText(d, ID_LEVELS_IN_HIGHLIGHT), "8") << "stops 8 levels above the shadow";
        DragMarker(d, MARK_IN_HIGHLIGHT, 200);
        EXPECT_EQ(FieldText(d, ID_LEVELS_IN_HIGHLIGHT), "208");
        // The cursor clip taken for a drag is released once it ends.
        EXPECT_FALSE(Clip.confined);
        SaveScreenshot(d, "levels");
        // Values copied before OK so the expected table can be rebuilt after the dialog closes.
        memcpy(kept, LevelsDialog.values, sizeof kept);
        Press(d, IDOK);
    });
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    std::vector<uint8_t> want = before;
    // The expected tables come from the same composing function applied to the tables from before
    // the dialog.
    ComposeLevels(kept, true, before.data(), want.data());
    EXPECT_EQ(ModeBytes(MODE_COLOUR), WithFourth(want));
    for (int i = 0; i < 256; i++) {
        EXPECT_LE(ModeTable(MODE_COLOUR)[i], 230) << "red stays within its output highlight";
        EXPECT_GE(ModeTable(MODE_COLOUR)[256 + i], 20) << "green within the output shadow";
    }
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

TEST_F(LevelsDialogTest, MidtoneTypedAndDraggedWithTheLocalesSeparator)
{
    OpenMain();
    for (const char *separator : {".", ","}) {
        // The decimal separator the dialog reads from the locale settings.
        WriteProfileStringA("intl", "sDecimal", separator);
        std::string two = std::string("2") + separator + "00";
        Run(ID_LEVELS, ID_LEVELS_HISTOGRAM, [&](HWND d) {
            TypeKeys(d, ID_LEVELS_MIDTONE, two.c_str());
            const RECT *m = LevelsDialog.markers[0];
            EXPECT_EQ(m[MARK_MIDTONE].left - m[MARK_IN_SHADOW].left, 58) << separator;
            // Midtone stored in hundredths: 2.00 becomes 200, and its marker sits 58 pixels right
            // of the shadow marker.
            EXPECT_EQ(LevelsDialog.values[0].midtone, 200);
            // Away and back onto the same pixel.
            DragMarker(d, MARK_MIDTONE, 12);
            DragMarker(d, MARK_MIDTONE, -12);
            EXPECT_EQ(m[MARK_MIDTONE].left - m[MARK_IN_SHADOW].left, 58);
            // Back on the same pixel the field shows 2.04, so several midtone values share that
            // pixel position.
            EXPECT_EQ(FieldText(d, ID_LEVELS_MIDTONE), std::string("2") + separator + "04");
            TypeKeys(d, ID_LEVELS_MIDTONE, "1.5");
            // A point is accepted even when the locale's separator is a comma.
            EXPECT_EQ(LevelsDialog.values[0].midtone, 150) << "the point works whatever the separator";
            Press(d, IDOK);
        });
        EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
        EXPECT_GT(ModeTable(MODE_COLOUR)[64], 64) << "a midtone above 1 brightens";
        // Clears the tables and dialog state so the second separator starts alike.
        ResetToneState();
    }
}

TEST_F(LevelsDialogTest, BadValuesWarnOnceAndChangeNothing)
{
    OpenMain();
    std::vector<uint8_t> before = ModeBytes(MODE_COLOUR);
    Run(ID_LEVELS, ID_LEVELS_HISTOGRAM, [&](HWND d) {
        struct Case {
            int control;
            const char *text;
            size_t boxes;
        } cases[] = {
            {ID_LEVELS_IN_SHADOW, "300", 1},     // beyond the highlight less 8
            {ID_LEVELS_IN_SHADOW, "ab", 0},      // letters wait silently
            {ID_LEVELS_IN_HIGHLIGHT, "5", 0},    // below the shadow: silently ignored
            {ID_LEVELS_MIDTONE, "0.05", 1},
            {ID_LEVELS_OUT_HIGHLIGHT, "-3", 0},  // below the shadow: silently ignored
            {ID_LEVELS_OUT_SHADOW, "-3", 1},
        };
        for (const Case &c : cases) {
            boxes.clear();
            LevelsValues was = LevelsDialog.values[0];
            // Pasted whole: typed a key at a time, its valid beginnings would count.
            SetDlgItemTextA(d, c.control, c.text);
            // Lets the dialog handle the edit notification before the boxes are counted.
            PumpMessages();
            ASSERT_EQ(boxes.boxes().size(), c.boxes) << c.text << ": " << BoxTexts();
            if (c.boxes > 0) {
                EXPECT_EQ(boxes.boxes()[0].text, "値が不正です");
            }
            // Bad or incomplete text must leave the all-channel values unchanged.
            EXPECT_EQ(memcmp(&was, &LevelsDialog.values[0], sizeof was), 0) << c.text;
        }
        // OK refuses an empty field and stays open.
        TypeKeys(d, ID_LEVELS_IN_SHADOW, "");
        boxes.clear();
        Press(d, IDOK);
        EXPECT_EQ(boxes.boxes().size(), 1u) << BoxTexts();
        EXPECT_TRUE(IsWindowVisible(d));
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(ModeBytes(MODE_COLOUR), before);
}

TEST_F(LevelsDialogTest, PreviewShowsAndCancelRestores)
{
    OpenMain();
    for (int i = 0; i < MODE_TABLE_SIZE; i++)
        ModeTable(MODE_COLOUR)[i] = uint8_t(i % 256 * 3 / 4 + 32);
    RefreshPreviewAndTone(main);
    std::vector<uint8_t> before = ModeBytes(MODE_COLOUR);
    WindowPixels shown = PanePixels();
    int gain = 0;
    Run(ID_LEVELS, ID_LEVELS_HISTOGRAM, [&](HWND d) {
        TypeKeys(d, ID_LEVELS_MIDTONE, "2.00");
        Press(d, ID_LEVELS_PREVIEW);
        // How far the preview pane changed with the preview pressed, measured before cancel.
        gain = MidtoneChange(shown, PanePixels());
        EXPECT_NE(ModeBytes(MODE_COLOUR), before);
        Press(d, IDCANCEL);
    });
    EXPECT_GT(gain, 15);
    // Cancel must bring back the tables exactly, not just recompute them.
    EXPECT_EQ(ModeBytes(MODE_COLOUR), before) << "cancel restores exactly";
    EXPECT_EQ(MidtoneChange(shown, PanePixels()), 0);
}

TEST_F(LevelsDialogTest, GreyModeShowsBlackAloneFromTheGreenLevels)
{
    OpenMain(MODE_GREY);
    int heights[4][256];
    Run(ID_LEVELS, ID_LEVELS_HISTOGRAM, [&](HWND d) {
        // Grey mode offers only one channel and disables the choice.
        EXPECT_EQ(SendDlgItemMessageA(d, ID_LEVELS_CHANNEL, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(FieldText(d, ID_LEVELS_CHANNEL), "黒(K)");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_LEVELS_CHANNEL)));
        // Heights copied while the dialog is open, for the count after it closes.
        memcpy(heights, LevelsDialog.heights, sizeof heights);
        TypeKeys(d, ID_LEVELS_IN_SHADOW, "40");
        SaveScreenshot(d, "levels-grey");
        Press(d, IDOK);
    });
    int drawn = 0;
    for (int v = 0; v < 256; v++)
        drawn += heights[0][v] < LevelsDialog.bottom;
    EXPECT_GT(drawn, 20);
    LevelsValues shadow = {40, 255, 100, 0, 255, 0.5f};
    uint8_t mapping[256];
    // Expected grey table is built from the same values and mapping functions the dialog uses.
    LevelsMapping(MappingOfLevels(shadow), mapping);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(ModeTable(MODE_GREY)[i], mapping[i]) << i;
    EXPECT_EQ(ModeTable(MODE_GREY)[40], 0);
    // The colour table at 40 stays 40 while the grey table maps 40 to 0.
    EXPECT_EQ(ModeTable(MODE_COLOUR)[40], 40) << "only the grey tables change";
}

// ---- the histogram from preview files ----

class LevelsFileTest : public ToneDialogTest {
protected:
    void Write(int lines, int pixels, int layout, const std::vector<uint8_t> &data)
    {
        char path[MAX_PATH];
        ASSERT_TRUE(TempFilePath(Identification.prescanFile, path, sizeof path));
        // Header of 7 bytes: line and pixel counts as little-endian 16-bit values, the layout
        // byte, two zeros; pixel data follows.
        std::vector<uint8_t> bytes = {uint8_t(lines), uint8_t(lines >> 8), uint8_t(pixels), uint8_t(pixels >> 8),
                                      uint8_t(layout), 0, 0};
        bytes.insert(bytes.end(), data.begin(), data.end());
        HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written;
        WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(f);
    }
    void Heights(int mode, bool feeder = false)
    {
        static uint8_t buffer[LEVELS_READ_BUFFER];
        // Backup tables set to identity, so counts are not remapped.
        for (int i = 0; i < 1024; i++)
            backup[i] = uint8_t(i % 256);
        // The 100 and 200 passed here are the histogram's top and bottom; a column at 200 is empty
        // and the tallest reaches 99.
        PreviewLevelsHeights(false, mode, feeder, backup, buffer, 100, 200, heights);
    }
    bool Empty(int channel) const
    {
        for (int v = 0; v < 256; v++)
            if (heights[channel][v] != 200)
                return false;
        return true;
    }
    uint8_t backup[1024];
    int heights[4][256];
};

TEST_F(LevelsFileTest, CountsWholeGroupsOfThreeLinesAndTheGreenOfColourInGrey)
{
    // Four colour lines of 64 pixels: the fourth never counts.
    std::vector<uint8_t> data;
    for (int line = 0; line < 4; line++)
        for (int x = 0; x < 64; x++) {
            // Interleaved red, green and blue per pixel; layout 0 marks a colour file.
            data.push_back(line == 3 ? 250 : 10);     // red
            data.push_back(line == 3 ? 250 : 20);     // green
            data.push_back(line == 3 ? 250 : 30);     // blue
        }
    Write(4, 64, 0, data);
    Heights(MODE_COLOUR);
    // Three lines of 64 pixels give 192 pixels of red at 10.
    EXPECT_EQ(heights[1][10], 100 - 1) << "192 pixels of 10: the whole height";
    EXPECT_EQ(heights[2][20], 99);
    EXPECT_EQ(heights[3][30], 99);
    EXPECT_EQ(heights[1][250], 200) << "the fourth line is not counted";
    EXPECT_EQ(heights[0][20], 99) << "all channels: the mean of the three counts";
    Heights(MODE_GREY);
    EXPECT_EQ(heights[0][20], 99) << "grey mode counts the green";
    EXPECT_EQ(heights[0][10], 200);
    EXPECT_TRUE(Empty(1));
    Heights(MODE_COLOUR, true);
    EXPECT_TRUE(Empty(0) && Empty(1)) << "feeder: no histogram";

    // Fewer than 128 pixels: empty, not a division by zero.
    Write(3, 42, 1, std::vector<uint8_t>(126, 77));
    Heights(MODE_GREY);
    EXPECT_TRUE(Empty(0));
    // 3 × 43 = 129 pixels reaches the minimum, so level 77 is drawn.
    Write(3, 43, 1, std::vector<uint8_t>(129, 77));
    Heights(MODE_GREY);
    EXPECT_EQ(heights[0][77], 99);
    Heights(MODE_COLOUR);
    EXPECT_TRUE(Empty(0)) << "a grey file gives nothing in colour mode";
}

} // namespace
