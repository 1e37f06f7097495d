// The main scanner dialog, created from the library's code and resources and
// driven with real window messages against the simulated scanner: lists,
// limits, typed values, the source and mode rules, the size estimate, the
// scan button's checks, prescan, selection by mouse and zoom. Screenshots
// go to the build tree's screens folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <string>
#include <vector>
#include "adjust/tone_state.h"
#include "device/aspi_library.h"
#include "device/identify.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "tests/support/dialog_defaults.h"
#include "tests/support/simulator.h"
#include "tests/support/source_session.h"
#include "tests/support/window_probe.h"
#include "tools/twain32/standin.h"
#include "ui/main_dialog.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"

namespace {

#if DS_BUILD_X
const char kManagerLibrary[] = "TWAIN_32.DLL";
#else
const char kManagerLibrary[] = "TWAIN32.DLL";
#endif

// Message codes the source sent to the application, in order. Empty means the dialog refused
// before telling the application anything.
std::vector<TW_UINT16> Sent;

TW_UINT16 WINAPI RecordSent(TW_IDENTITY *, TW_IDENTITY *, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF)
{
    Sent.push_back(msg);
    return TWRC_SUCCESS;
}

std::string Text(HWND dialog, int control)
{
    return WindowTextUtf8(GetDlgItem(dialog, control));
}

// Reads each combo entry as ANSI into a 64-byte buffer and converts it to UTF-8, so lists compare
// with the UTF-8 literals in the tests.
std::vector<std::string> ListTexts(HWND dialog, int control)
{
    std::vector<std::string> texts;
    LRESULT count = SendDlgItemMessageA(dialog, control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        char text[64] = "";
        SendDlgItemMessageA(dialog, control, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(AnsiToUtf8(text));
    }
    return texts;
}

bool Shown(HWND dialog, int control)
{
    return IsWindowVisible(GetDlgItem(dialog, control)) != 0;
}

bool Enabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}

// Selects a list entry by its text as the user would, with the notification.
void Choose(HWND dialog, int control, const char *utf8)
{
    std::vector<std::string> texts = ListTexts(dialog, control);
    for (size_t i = 0; i < texts.size(); i++)
        if (texts[i] == utf8) {
            // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE command is sent by
            // hand; pending messages are then run.
            SendDlgItemMessageA(dialog, control, CB_SETCURSEL, i, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
            PumpMessages();
            return;
        }
    // A missing entry is a non-fatal failure; the test goes on with the old selection.
    ADD_FAILURE() << "no entry " << utf8 << " in " << control;
}

// Typing replaces the field's text; the edit reports the change itself.
void Type(HWND dialog, int control, const char *text)
{
    SetDlgItemTextA(dialog, control, text);
    PumpMessages();
}

void Click(HWND dialog, int control)
{
    // BM_CLICK makes the button send its BN_CLICKED command to the dialog, as a real click does.
    SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
    PumpMessages();
}

// Packs client coordinates for mouse messages sent to the dialog itself. The rectangles used with
// it are read from Pane.
LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from the same globals: library attached to the test executable, handler
        // installed, Sent emptied, device layer unloaded, preview files removed, tone and
        // pixel-type lists reset, job flags cleared and the test settings loaded.
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        manager = LoadLibraryA(kManagerLibrary);
        ASSERT_NE(manager, nullptr);
        auto setHandler = reinterpret_cast<StandInSetHandlerFn>(
            reinterpret_cast<void *>(GetProcAddress(manager, "StandIn_SetHandler")));
        ASSERT_NE(setHandler, nullptr);
        setHandler(RecordSent);
        Sent.clear();
        AspiUnload();
        RemovePreviewFiles();
        ResetToneState();
        ResetPixelTypeList();
        Job = JobFlags();
        ScanSettings = DialogTestSettings();
        // A plain window stands in for the application's window as the dialog's owner.
        owner = CreateWindowA("STATIC", "application", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
        // TWAIN state 5, source enabled. A scan request that passes its checks moves it to 6, as
        // the scan button test shows.
        SourceState = 5;
    }
    void TearDown() override
    {
        // The dialog is destroyed before its owner, and MainDialog is cleared so no later test
        // sees a stale handle.
        if (dialog != nullptr)
            DestroyWindow(dialog);
        DestroyWindow(owner);
        ::MainDialog = nullptr;
        RemovePreviewFiles();
        auto setHandler = reinterpret_cast<StandInSetHandlerFn>(
            reinterpret_cast<void *>(GetProcAddress(manager, "StandIn_SetHandler")));
        // The handler is removed before the library is freed.
        setHandler(nullptr);
        FreeLibrary(manager);
        AspiUnload();
        // A null value deletes the decimal separator entry that the estimate test writes.
        WriteProfileStringA("intl", "sDecimal", nullptr);
    }
    void Open(const std::string &scanner = "")
    {
        // Identifies the simulated scanner before the dialog opens, optionally from a description
        // such as "feeder=empty".
        ASSERT_TRUE(IdentifySimulatedScanner(sim, scanner));
        OpenWithoutScanner();
    }
    void OpenWithoutScanner()
    {
        // Setting is passed as the dialog's parameter. Pumping after showing lets initialisation
        // finish before the test reads controls.
        dialog = CreateModelessDialog(DIALOG_MAIN, owner, Setting);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetActiveWindow(dialog);
        PumpMessages();
    }
    std::string BoxTexts()
    {
        // Each captured box text is followed by "|", so one box reads "text|" and none reads "".
        std::string all;
        for (const CapturedBox &box : boxes.boxes())
            all += box.text + "|";
        return all;
    }
    // The pane's own pixels.
    WindowPixels PanePixels() { return CaptureWindow(GetDlgItem(dialog, CONTROL_PANE), false); }

    HMODULE manager = nullptr;
    HWND owner = nullptr, dialog = nullptr;
    Simulator sim;
    // Collects the texts of message boxes the dialog raises; tests clear it between steps.
    MessageBoxCapture boxes;
};

TEST_F(MainDialogTest, OpensWithTheSavedSettings)
{
    // Saved before opening: grey mode, 200 dpi, and filter and unit 1, which the lists show as
    // selection 1, the unit being cm.
    ScanSettings.Mode = MODE_GREY;
    ScanSettings.Resolution = 200;
    ScanSettings.Filter = 1;
    ScanSettings.Unit = 1;
    Open();
    EXPECT_EQ(Text(dialog, ID_PRODUCT), Identification.displayName);
    EXPECT_EQ(ListTexts(dialog, ID_MODE), (std::vector<std::string>{"フルカラー", "モノクロ", "２値"}));
    EXPECT_EQ(ListTexts(dialog, ID_SOURCE), (std::vector<std::string>{"反射原稿", "ADF", "透過原稿"}));
    EXPECT_EQ(ListTexts(dialog, ID_UNIT), (std::vector<std::string>{"in", "cm"}));
    EXPECT_EQ(ListTexts(dialog, ID_DITHER).size(), 9u);
    EXPECT_EQ(SendDlgItemMessageA(dialog, ID_MODE, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageA(dialog, ID_FILTER, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageA(dialog, ID_UNIT, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(dialog, ID_RESOLUTION), "200");
    EXPECT_EQ(Text(dialog, ID_RATIO), "100");
    EXPECT_TRUE(Shown(dialog, ID_RATIO) && !Shown(dialog, ID_WIDTH_RATIO)) << "one ratio for both";
    EXPECT_TRUE(Enabled(dialog, ID_RATIO) && Enabled(dialog, ID_RATIO_BAR));
    // Default tone and show-prescan open checked but disabled.
    EXPECT_TRUE(IsDlgButtonChecked(dialog, ID_DEFAULT_TONE) && !Enabled(dialog, ID_DEFAULT_TONE));
    EXPECT_TRUE(IsDlgButtonChecked(dialog, ID_SHOW_PRESCAN) && !Enabled(dialog, ID_SHOW_PRESCAN));
    EXPECT_TRUE(Enabled(dialog, ID_PRESCAN) && Enabled(dialog, ID_ZOOM));
    // A timer id of 0 or more means the selection outline timer is running.
    EXPECT_GE(Dialog.timer, 0) << "the selection marches";
    SaveScreenshot(dialog, "opened-grey-cm");
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

TEST_F(MainDialogTest, ResolutionLimitsTheRatios)
{
    Open();
    const int32_t maximum = Identification.maxInterpolated;
    // Worked limits: dpi 50 gives lowest 2 and highest 2×maximum. Dpi 300 gives lowest 1 and
    // highest maximum/3, truncated. Dpi 1 gives lowest 100 and highest maximum.
    for (int dpi : {50, 100, 300, 1, maximum}) {
        SCOPED_TRACE(dpi);
        Type(dialog, ID_RESOLUTION, std::to_string(dpi).c_str());
        EXPECT_EQ(ScanSettings.Resolution, dpi);
        EXPECT_EQ(Dialog.highestRatio, dpi >= 100 ? maximum * 100 / dpi : maximum);
        EXPECT_EQ(Dialog.lowestRatio, dpi <= 100 ? 100 / dpi : 1);
        EXPECT_GE(ScanSettings.XScaling, Dialog.lowestRatio);
        EXPECT_LE(ScanSettings.XScaling, Dialog.highestRatio);
    }
    Type(dialog, ID_RESOLUTION, "300");
    // The resolution scroll bar follows the edit to position 300.
    EXPECT_EQ(GetScrollPos(GetDlgItem(dialog, ID_RESOLUTION_BAR), SB_CTL), 300);
    Type(dialog, ID_RESOLUTION, "12a");
    EXPECT_EQ(ScanSettings.Resolution, 300) << "letters are ignored";
    EXPECT_TRUE(boxes.boxes().empty());
    // Above the maximum, the value is refused with one "値が不正です" box, while "12a" just before it
    // passed silently.
    Type(dialog, ID_RESOLUTION, "9999");
    EXPECT_EQ(ScanSettings.Resolution, 300) << "above the maximum";
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "値が不正です");
    boxes.clear();
    Type(dialog, ID_RESOLUTION, "12345");
    EXPECT_EQ(ScanSettings.Resolution, 1234) << "four characters are read";

    // The scroll bar steps the resolution through its edit.
    Type(dialog, ID_RESOLUTION, "300");
    // A page step moves 10 dpi through the edit, 300 to 310; SB_LEFT goes down to 1.
    SendMessageA(dialog, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(dialog, ID_RESOLUTION_BAR)));
    PumpMessages();
    EXPECT_EQ(ScanSettings.Resolution, 310);
    EXPECT_EQ(Text(dialog, ID_RESOLUTION), "310");
    SendMessageA(dialog, WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(GetDlgItem(dialog, ID_RESOLUTION_BAR)));
    PumpMessages();
    EXPECT_EQ(ScanSettings.Resolution, 1);

    // A ratio above the highest is refused with the warning; one below the
    // lowest is ignored silently.
    Type(dialog, ID_RESOLUTION, "300");
    Type(dialog, ID_RATIO, "200");
    EXPECT_EQ(ScanSettings.XScaling, 200);
    EXPECT_EQ(ScanSettings.YScaling, 200);
    // Effective resolution is dpi×ratio/100: 300×200/100 = 600.
    EXPECT_EQ(ScanSettings.XEffective, 600);
    Type(dialog, ID_RATIO, "0");
    EXPECT_EQ(ScanSettings.XScaling, 200);
    EXPECT_TRUE(boxes.boxes().empty());
    // One above the highest ratio is refused with a single box.
    Type(dialog, ID_RATIO, std::to_string(Dialog.highestRatio + 1).c_str());
    EXPECT_EQ(ScanSettings.XScaling, 200);
    EXPECT_EQ(boxes.boxes().size(), 1u);

    // Separate ratios for width and length.
    Click(dialog, ID_SAME_RATIO);
    EXPECT_EQ(ScanSettings.Scaling, 1);
    EXPECT_TRUE(Shown(dialog, ID_WIDTH_RATIO) && Shown(dialog, ID_LENGTH_RATIO) && !Shown(dialog, ID_RATIO));
    Type(dialog, ID_LENGTH_RATIO, "50");
    EXPECT_EQ(ScanSettings.XScaling, 200);
    EXPECT_EQ(ScanSettings.YScaling, 50);
    // 300×50/100 = 150 for the length, while the width ratio stays 200.
    EXPECT_EQ(ScanSettings.YEffective, 150);
}

// Every number field keeps its value against text outside its range; a
// value too large warns, letters and values too small pass silently. Left in
// a field, such text stops the scan button before the application hears of it.
TEST_F(MainDialogTest, EveryNumberFieldKeepsItsValueAgainstBadText)
{
    Open();
    // Separate ratios, so each field below can be tried.
    Click(dialog, ID_SAME_RATIO);   // separate width and length ratios
    ASSERT_EQ(ScanSettings.Scaling, 1);
    Type(dialog, ID_RESOLUTION, "300");
    Type(dialog, ID_WIDTH_RATIO, "150");
    Type(dialog, ID_LENGTH_RATIO, "120");
    const int32_t maximum = Identification.maxInterpolated;
    // One above the highest width ratio allowed at 300 dpi.
    const std::string aboveRatio = std::to_string(maximum * 100 / 300 + 1);
    struct {
        int control;
        const char *text;
        bool warns;
    } cases[] = {
        {ID_RESOLUTION, "12a", false},   {ID_RESOLUTION, "9999", true},    {ID_RESOLUTION, "0", true},
        {ID_RESOLUTION, "", false},      {ID_WIDTH_RATIO, "1x", false},    {ID_WIDTH_RATIO, "0", false},
        {ID_WIDTH_RATIO, aboveRatio.c_str(), true},                        {ID_WIDTH_RATIO, "", false},
        {ID_LENGTH_RATIO, "x", false},   {ID_LENGTH_RATIO, "0", false},    {ID_LENGTH_RATIO, "9999", true},
    };
    // For each case the three values stay 300, 150 and 120. "0" warns in the resolution but not in
    // a ratio.
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << " '" << c.text << "'");
        boxes.clear();
        Type(dialog, c.control, c.text);
        EXPECT_EQ(ScanSettings.Resolution, 300);
        EXPECT_EQ(ScanSettings.XScaling, 150);
        EXPECT_EQ(ScanSettings.YScaling, 120);
        EXPECT_EQ(boxes.boxes().size(), c.warns ? 1u : 0u) << BoxTexts();
        if (c.warns && !boxes.boxes().empty())
            EXPECT_EQ(boxes.boxes()[0].text, "値が不正です");

        boxes.clear();
        // Bad text left in the field makes the scan button warn, send nothing and leave the state
        // at 5.
        Click(dialog, ID_SCAN);
        EXPECT_EQ(BoxTexts(), "値が不正です|");
        EXPECT_TRUE(Sent.empty());
        EXPECT_EQ(SourceState, 5);
        // The resolution is restored first, since the ratio limits depend on it.
        Type(dialog, ID_RESOLUTION, "300");
        Type(dialog, ID_WIDTH_RATIO, "150");
        Type(dialog, ID_LENGTH_RATIO, "120");
    }
    // The common ratio, back on one ratio for both.
    Click(dialog, ID_SAME_RATIO);
    Type(dialog, ID_RATIO, "110");
    for (const char *text : {"1a", "0", "9999"}) {
        Type(dialog, ID_RATIO, text);
        EXPECT_EQ(ScanSettings.XScaling, 110) << text;
        EXPECT_EQ(ScanSettings.YScaling, 110) << text;
    }
}

TEST_F(MainDialogTest, FeederTakesColourAwayAndThePreviews)
{
    Open();
    ASSERT_EQ(ScanSettings.Mode, MODE_COLOUR);
    // Film keeps all three modes.
    Choose(dialog, ID_SOURCE, "透過原稿");
    EXPECT_EQ(ListTexts(dialog, ID_MODE).size(), 3u) << "film keeps the list";
    EXPECT_EQ(ScanSettings.Source, SOURCE_TRANSPARENCY);
    // The feeder removes full colour, switches the mode to grey, disables prescan and zoom, and
    // limits the vertical resolution to the optical one.
    Choose(dialog, ID_SOURCE, "ADF");
    EXPECT_EQ(ListTexts(dialog, ID_MODE), (std::vector<std::string>{"モノクロ", "２値"}));
    EXPECT_EQ(ScanSettings.Mode, MODE_GREY);
    EXPECT_FALSE(Enabled(dialog, ID_PRESCAN));
    EXPECT_FALSE(Enabled(dialog, ID_ZOOM));
    EXPECT_EQ(Dialog.maxVertical, Identification.opticalResolution);
    // Back on the flatbed, colour returns to the list, but the grey mode is kept and the vertical
    // limit is the maximum resolution again.
    Choose(dialog, ID_SOURCE, "反射原稿");
    EXPECT_EQ(ListTexts(dialog, ID_MODE).front(), "フルカラー");
    EXPECT_EQ(ScanSettings.Mode, MODE_GREY) << "the mode stays grey";
    EXPECT_TRUE(Enabled(dialog, ID_PRESCAN) && Enabled(dialog, ID_ZOOM));
    EXPECT_EQ(Dialog.maxVertical, Identification.maxResolution);
}

TEST_F(MainDialogTest, EachModeShowsItsControls)
{
    Open();
    struct {
        const char *entry;
        bool halftone, autoTone, curve, balance;
    } modes[] = {{"フルカラー", false, true, true, true}, {"モノクロ", false, true, true, false},
                 {"２値", true, false, false, false}};
    // Only the two-level mode shows the halftone list and hides filter and speed. Auto tone, curve
    // and levels show in colour and grey, balance and hue/saturation only in colour.
    for (auto &m : modes) {
        SCOPED_TRACE(m.entry);
        Choose(dialog, ID_MODE, m.entry);
        EXPECT_EQ(Shown(dialog, ID_DITHER), m.halftone);
        EXPECT_EQ(Shown(dialog, ID_FILTER), !m.halftone);
        EXPECT_EQ(Shown(dialog, ID_SPEED), !m.halftone);
        EXPECT_EQ(Shown(dialog, ID_AUTO_TONE), m.autoTone);
        EXPECT_EQ(Shown(dialog, ID_CURVE) && Shown(dialog, ID_LEVELS), m.curve);
        EXPECT_EQ(Shown(dialog, ID_BALANCE) && Shown(dialog, ID_HUESAT), m.balance);
        EXPECT_TRUE(Shown(dialog, ID_FLIP) && Shown(dialog, ID_INVERT) && Shown(dialog, ID_BRIGHTNESS));
    }
    // A pixel type the application took away leaves the list.
    DestroyWindow(dialog);
    PixelTypeList[1] = PIXEL_TYPE_NONE;   // grey
    for (TW_UINT16 &type : PixelTypeList)
        if (type == TWPT_RGB)
            type = PIXEL_TYPE_NONE;
    ScanSettings.Mode = MODE_COLOUR;
    // OpenWithoutScanner keeps the identification from the first Open.
    OpenWithoutScanner();
    EXPECT_EQ(ListTexts(dialog, ID_MODE), (std::vector<std::string>{"２値"}));
    // With only the two-level type left, the saved colour mode falls back to MODE_BW.
    EXPECT_EQ(ScanSettings.Mode, MODE_BW);
}

TEST_F(MainDialogTest, AreaSizeAndEstimate)
{
    Open();
    struct {
        int mode;
        int32_t width, length;
        uint16_t dpi;
        const char *size;
    } cases[] = {
        {MODE_COLOUR, 400, 400, 300, "4219 KB"},
        {MODE_GREY, 400, 400, 300, "1407 KB"},
        {MODE_BW, 400, 400, 300, "176 KB"},
        // Up to 102400 KB the size is shown in KB, above it in MB.
        {MODE_GREY, 1024, 1000, 1000, "100000 KB"},
        {MODE_GREY, 1024, 1024, 1000, "100 MB"},
        {MODE_COLOUR, 826, 1167, 1200, "397 MB"},
    };
    // Sizes are in hundredths of an inch. Worked: colour 400×400 at 300 dpi is 1200×1200 =
    // 1,440,000 pixels, or 4,320,000 bytes, giving 4219.75 KB, shown as 4219 KB. Grey 1024×1024 at
    // 1000 dpi is 104,857,600 bytes, 102400.999 KB, just over the limit, so it shows 100 MB.
    for (auto &c : cases) {
        ScanSettings.Mode = c.mode;
        ScanSettings.Width = c.width;
        ScanSettings.Length = c.length;
        ScanSettings.XEffective = ScanSettings.YEffective = c.dpi;
        ShowAreaAndEstimate(dialog);
        double pixels = c.dpi * double(c.width) / 100 * (c.dpi * double(c.length) / 100);
        double bytes = c.mode == MODE_COLOUR ? 3 * pixels : c.mode == MODE_GREY ? pixels : pixels / 8;
        double kb = (bytes + 1023) / 1024;
        EXPECT_EQ(Text(dialog, ID_IMAGE_SIZE), c.size) << c.width;
        // estimateKB keeps the unrounded value.
        EXPECT_DOUBLE_EQ(Dialog.estimateKB, kb);
    }
    // Width and length in the unit, with the locale's decimal separator.
    WriteProfileStringA("intl", "sDecimal", ",");
    ScanSettings.Width = 400;
    ScanSettings.Length = 250;
    Choose(dialog, ID_UNIT, "cm");
    // The area is set again after the unit change so the text depends only on 400 and 250: 4 in is
    // 10,16 cm and 2.5 in is 6,35 cm.
    ScanSettings.Width = 400;
    ScanSettings.Length = 250;
    ShowAreaAndEstimate(dialog);
    EXPECT_EQ(Text(dialog, ID_AREA_WIDTH), "10,16");
    EXPECT_EQ(Text(dialog, ID_AREA_LENGTH), "6,35");
    SaveScreenshot(dialog, "unit-cm");
    Choose(dialog, ID_UNIT, "in");
    ScanSettings.Width = 400;
    ShowAreaAndEstimate(dialog);
    EXPECT_EQ(Text(dialog, ID_AREA_WIDTH), "4,00");
}

TEST_F(MainDialogTest, ScanButtonChecksBeforeTellingTheApplication)
{
    // A click leaves the smallest selection the pane can hold; zoomed in
    // on it, a click selects less than a tenth of an inch.
    Open("feeder=empty");
    // Round 0 clicks near the top-left of the area and then zooms. Round 1 clicks near the
    // bottom-right inside the zoomed view, leaving a width under 10.
    for (int round = 0; round < 2; round++) {
        LPARAM point = round == 0 ? At(Pane.area.left + 5, Pane.area.top + 5)
                                  : At(Pane.area.right - 5, Pane.area.bottom - 5);
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageA(dialog, WM_LBUTTONUP, 0, point);
        PumpMessages();
        if (round == 0)
            Click(dialog, ID_ZOOM);
    }
    ASSERT_TRUE(Pane.zoomed) << BoxTexts();
    ASSERT_LT(ScanSettings.Width, 10);
    // Too small an area is refused before anything is sent.
    Click(dialog, ID_SCAN);
    EXPECT_EQ(BoxTexts(), "設定した範囲が小さすぎます。\n設定をやり直して下さい。|");
    EXPECT_TRUE(Sent.empty());
    boxes.clear();

    // Back on the prescan, a double click selects the whole bed.
    Click(dialog, ID_SHOW_PRESCAN);
    // Show-prescan has left the zoom, and the double click selects the bed to within 2 units.
    SendMessageA(dialog, WM_LBUTTONDBLCLK, MK_LBUTTON, At(Pane.pane.left + 20, Pane.pane.top + 20));
    PumpMessages();
    EXPECT_GE(ScanSettings.Width, BedWidth() - 2);

    // The empty feeder refuses the scan; the source stays in state 5.
    Choose(dialog, ID_SOURCE, "ADF");
    // The scanner was opened with "feeder=empty", so the feeder source is refused.
    Click(dialog, ID_SCAN);
    EXPECT_EQ(BoxTexts(), "ADF が空です|");
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(SourceState, 5);
    boxes.clear();

    Choose(dialog, ID_SOURCE, "反射原稿");
    // On the flatbed the scan passes: one MSG_XFERREADY, state 6, and the width written under
    // ProductName in QSXXXX.INI.
    Click(dialog, ID_SCAN);
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0], MSG_XFERREADY);
    EXPECT_EQ(SourceState, 6);
    char width[8];
    GetPrivateProfileStringA(ProductName, "Width", "", width, sizeof width, "QSXXXX.INI");
    EXPECT_EQ(atoi(width), ScanSettings.Width) << "the settings are written";

    // Cancel asks the application to close; the dialog stays.
    Sent.clear();
    // Cancel only sends MSG_CLOSEDSREQ.
    Click(dialog, IDCANCEL);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0], MSG_CLOSEDSREQ);
    EXPECT_TRUE(IsWindow(dialog));
}

// The feeder must be there, and the 400-dpi model's film source needs its
// unit: the scan and the preview buttons refuse before anything is scanned.
TEST_F(MainDialogTest, MissingAccessoriesStopTheScanAndThePreviews)
{
    // The dialog checks the film unit only for MODEL_QS52D0; otherwise a missing unit shows up at
    // prescan as the scanner's settings error.
    const bool filmChecked = ThisModel.modelCode == MODEL_QS52D0;
    // The 600-dpi model's dialog does not look for the unit; its scanner
    // then refuses the film window itself.
    const char *const noUnitPrescan = filmChecked ? "透過ユニット が見つかりません" : "スキャナの設定エラー。";
    struct {
        const char *scanner;
        const char *source;
        const char *message;          // "" when the scan goes ahead
        const char *prescanMessage;   // film only
    } cases[] = {
        {"feeder=none", "ADF", "ADF が見つかりません", nullptr},
        {"feeder=loaded", "ADF", "", nullptr},
        {"tpu=0", "透過原稿", filmChecked ? "透過ユニット が見つかりません" : "", noUnitPrescan},
        {"tpu=1", "透過原稿", "", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scanner << " " << c.source);
        // Each case opens a fresh dialog on its own scanner description.
        Open(c.scanner);
        Choose(dialog, ID_SOURCE, c.source);
        Sent.clear();
        boxes.clear();
        // The state is set back to 5 before each click, so an earlier passing scan cannot carry
        // state 6 in.
        SourceState = 5;
        Click(dialog, ID_SCAN);
        // An empty expected message means the scan must go ahead with exactly one MSG_XFERREADY.
        // For the prescan, nullptr means it is not tried and "" means it must raise no box.
        if (c.message[0]) {
            EXPECT_EQ(BoxTexts(), std::string(c.message) + "|");
            EXPECT_TRUE(Sent.empty());
            EXPECT_EQ(SourceState, 5);
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
            EXPECT_EQ(Sent, std::vector<TW_UINT16>{MSG_XFERREADY});
        }
        if (c.prescanMessage != nullptr) {
            boxes.clear();
            Click(dialog, ID_PRESCAN);
            EXPECT_EQ(BoxTexts(), c.prescanMessage[0] ? std::string(c.prescanMessage) + "|" : "");
        }
        DestroyWindow(dialog);
        // Cleared so TearDown does not destroy the dialog again. The source is reset because the
        // next dialog opens from the saved settings.
        dialog = nullptr;
        ScanSettings.Source = SOURCE_REFLECTIVE;
    }
}

TEST_F(MainDialogTest, PrescanSelectZoomAndTone)
{
    Open();
    Click(dialog, ID_PRESCAN);
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
    EXPECT_EQ(Text(dialog, ID_STATUS), "カラー仮読み取り");
    WindowPixels before = PanePixels();
    int coloured = 0;
    for (uint32_t p : before.bgr)
        coloured += ((p >> 16) & 255) != (p & 255);
    EXPECT_GT(coloured, 100) << "the colour prescan is in the pane";
    SaveScreenshot(dialog, "prescan");

    // Drag a selection from one corner to the other, right to left and
    // bottom to top, with the mouse messages the dialog receives.
    const RECT &p = Pane.pane;
    int W = p.right - p.left, H = p.bottom - p.top;
    // Corners at 60 and 90 percent of the pane in both directions.
    int x0 = p.left + W * 6 / 10, y0 = p.top + H * 6 / 10, x1 = p.left + W * 9 / 10, y1 = p.top + H * 9 / 10;
    // Pressed at the far corner and moved back in ten steps, so the selection must come out
    // normalised: left x0, right x1.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(x1, y1));
    for (int i = 1; i <= 10; i++)
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, At(x1 - (x1 - x0) * i / 10, y1 - (y1 - y0) * i / 10));
    SendMessageA(dialog, WM_LBUTTONUP, 0, At(x0, y0));
    PumpMessages();
    EXPECT_EQ(Pane.selection.left, x0);
    EXPECT_EQ(Pane.selection.right, x1);
    // The area from the pane pixels: ((edge - pane left - 1) / pane width) x bed.
    auto across = [&](int x) { return int32_t(double(x - p.left - 1) / W * BedWidth() + 0.5); };
    auto down = [&](int y) { return int32_t(double(y - p.top - 1) / H * BedLength() + 0.5); };
    EXPECT_NEAR(ScanSettings.Left, across(x0), 1);
    EXPECT_NEAR(ScanSettings.Top, down(y0), 1);
    // Width and length are each checked to within 1 unit.
    EXPECT_NEAR(ScanSettings.Width, int32_t(double(x1 - x0 + 2) / W * BedWidth() + 0.5), 1);
    EXPECT_NEAR(ScanSettings.Length, int32_t(double(y1 - y0 + 2) / H * BedLength() + 0.5), 1);
    SaveScreenshot(dialog, "selection");

    // The invert button shows at once in the pane.
    Click(dialog, ID_INVERT);
    WindowPixels inverted = PanePixels();
    // A pixel 15% down and 80% across, above the selection that starts at 60%, is compared.
    // Inversion flips all of its low 24 bits.
    int away = (inverted.height * 15 / 100) * inverted.width + inverted.width * 8 / 10;
    EXPECT_EQ(inverted.bgr[away] & 0xFFFFFF, ~before.bgr[away] & 0xFFFFFF);
    // A second click restores the pane.
    Click(dialog, ID_INVERT);

    // Zoom rescans the region around the selection.
    int32_t left = ScanSettings.Left, width = ScanSettings.Width;
    Click(dialog, ID_ZOOM);
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
    EXPECT_TRUE(Pane.zoomed);
    EXPECT_EQ(Text(dialog, ID_STATUS), "カラー ズーム");
    EXPECT_TRUE(Enabled(dialog, ID_SHOW_PRESCAN) && !IsDlgButtonChecked(dialog, ID_SHOW_PRESCAN));
    EXPECT_GT(Pane.selection.right - Pane.selection.left, x1 - x0) << "the selection is larger when zoomed";
    EXPECT_NEAR(ScanSettings.Left, left, 2) << "the area stays where it was";
    EXPECT_NEAR(ScanSettings.Width, width, 2);
    SaveScreenshot(dialog, "zoom");

    // Back to the prescan.
    Click(dialog, ID_SHOW_PRESCAN);
    EXPECT_FALSE(Pane.zoomed);
    EXPECT_EQ(Text(dialog, ID_STATUS), "カラー仮読み取り");
    EXPECT_NEAR(Pane.selection.left, x0, 2);
    for (const char *mode : {"モノクロ", "２値"}) {
        Choose(dialog, ID_MODE, mode);
        SaveScreenshot(dialog, ScanSettings.Mode == MODE_GREY ? "mode-grey" : "mode-bw");
    }
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

TEST_F(MainDialogTest, BadPreviewFilesAndAreasNeverBreakIt)
{
    // Identify first, because the prescan file name comes from Identification.
    ASSERT_TRUE(IdentifySimulatedScanner(sim));
    char path[MAX_PATH];
    ASSERT_TRUE(TempFilePath(Identification.prescanFile, path, sizeof path));
    struct {
        const char *name;
        std::string bytes;
        const char *status;
    } files[] = {
        {"short header", std::string("\x30\x00\x10", 3), "仮読み取りしたデータがありません"},
        {"zero pixels", std::string("\x30\x00\x00\x00\x00\x10\x00", 7), "仮読み取りしたデータがありません"},
        // 300 lines of 200 pixels promised, a few bytes given.
        {"truncated", std::string("\x2c\x01\xc8\x00\x01\x50\x04", 7) + std::string(450, '\x80'), ""},
        {"bad layout", std::string("\x30\x00\x10\x00\x07\x10\x00", 7) + std::string(600, '\x80'),
         "仮読み取りしたデータがありません"},
    };
    // Each file is written before a new dialog opens, so the dialog reads it at opening. An empty
    // expected status leaves the status unchecked. DS_BUILD_X builds expect one other text for
    // every failing file.
    for (auto &f : files) {
        SCOPED_TRACE(f.name);
        WriteWholeFile(path, f.bytes);
        ScanSettings = DialogTestSettings();
        // An area far outside the bed must be brought back onto it.
        ScanSettings.Left = 5000;      // far outside the bed
        ScanSettings.Right = 9000;
        ScanSettings.Mode = MODE_GREY;
        OpenWithoutScanner();
        UpdateWindow(dialog);
        PumpMessages();
        if (DS_BUILD_X && f.status[0])
            EXPECT_EQ(Text(dialog, ID_STATUS), "仮読み画像がありません");
        else if (f.status[0])
            EXPECT_EQ(Text(dialog, ID_STATUS), f.status);
        EXPECT_LE(ScanSettings.Right, BedWidth()) << "the area is kept on the bed";
        EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
        DestroyWindow(dialog);
        dialog = nullptr;
    }
    DeleteFileA(path);
}

// The setup button identifies again: a scanner that has gone leaves every
// control off and the information lines blank, without a message; once it is
// back, the next press brings everything back.
TEST_F(MainDialogTest, SetupFollowsTheScannerAwayAndBack)
{
    Open();
    ASSERT_FALSE(Dialog.disabled);
    // With "adapters=0", the next identification finds no scanner.
    ASSERT_EQ(sim.configure("adapters=0"), 0);
    Click(dialog, ID_SETUP);
    EXPECT_TRUE(Dialog.disabled);
    for (int control : {ID_MODE, ID_SCAN, ID_PRESCAN})
        EXPECT_FALSE(Enabled(dialog, control)) << control;
    for (int field : {ID_AREA_WIDTH, ID_AREA_LENGTH, ID_IMAGE_SIZE, ID_FREE_SPACE, ID_STATUS})
        EXPECT_EQ(Text(dialog, field), std::string(25, ' ')) << field;
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();

    // The own model's configuration brings the scanner back. The next setup press enables the
    // controls again, and the resolution field shows 300.
    ASSERT_EQ(sim.configure(OwnModelConfig()), 0);
    Click(dialog, ID_SETUP);
    EXPECT_FALSE(Dialog.disabled);
    EXPECT_EQ(Text(dialog, ID_PRODUCT), Identification.displayName);
    for (int control : {ID_MODE, ID_SCAN, ID_PRESCAN})
        EXPECT_TRUE(Enabled(dialog, control)) << control;
    EXPECT_EQ(Text(dialog, ID_RESOLUTION), "300");
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

TEST_F(MainDialogTest, WithoutAScannerEverythingIsOff)
{
    // A zero optical resolution before opening makes the dialog open as if without a scanner.
    Identification.opticalResolution = 0;
    OpenWithoutScanner();
    EXPECT_TRUE(Dialog.disabled);
    for (int control : {ID_MODE, ID_RESOLUTION, ID_SCAN, ID_PRESCAN, ID_ZOOM, ID_SOURCE, ID_FLIP})
        EXPECT_FALSE(Enabled(dialog, control)) << control;
    // Setup, version and cancel stay enabled.
    for (int control : {int(ID_SETUP), int(ID_VERSION), IDCANCEL})
        EXPECT_TRUE(Enabled(dialog, control)) << control;
    // A click in the pane with everything off raises no box.
    SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, At(Pane.pane.left + 20, Pane.pane.top + 20));
    SendMessageA(dialog, WM_LBUTTONUP, 0, At(Pane.pane.left + 20, Pane.pane.top + 20));
    PumpMessages();
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

} // namespace
