// The interface selection and SCSI diagnostic dialog, run modally from the
// library's own code and resources and driven from inside its message loop:
// the choice the saved interface index gives, the bus test against the
// simulated bus (checked on the table's pixels), its failure boxes, OK,
// cancel and repainting.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "device/aspi_library.h"
#include "device/identify.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/library_attach.h"
#include "tests/support/bus_table_probe.h"
#include "tests/support/modal_script.h"
#include "tests/support/simulator.h"
#include "ui/diagnostic_dialog.h"
#include "ui/scan_settings.h"

namespace {

// Caption that every failure box from the dialog is expected to carry; the tests compare it whole,
// with nothing before or after.
const char kErrorCaption[] = "SCSI Diagnostic Error";
// Complete box text expected whenever ASPI cannot be reached: from the bus test without the
// library, and from an update with saved index 0 or 25.
const char kNoAspi[] = "ＡＳＰＩマネージャが見つかりません。";

#if DS_MODEL_600
// Product field that the simulator's own scanner reports at id 2, padded to sixteen characters as
// the table shows it; the build macro picks which model.
const char kOwnProduct[] = "QS71B0 SCANNER  ";
#else
const char kOwnProduct[] = "QS52D0 SCANNER  ";
#endif

// Three other devices with their own words about themselves.
const char kCrowdedBus[] = "device=0/cdrom/SIMCD/CD-ROM DRIVE/1.0A, 3/disk/SIMDISK/HARD DISK 540/2.01,"
                           "5/scanner/Vasp/QS22K0 SCANNER/3.10/QS22K0";

// The BM_CLICK is sent, so the dialog has handled the click before SendMessageA returns;
// PumpMessages then runs before the next check.
void Click(HWND dialog, int control)
{
    SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
    PumpMessages();
}

// Reads the text as UTF-8 so that both ASCII and Japanese literals in this source compare
// directly.
std::string Text(HWND dialog, int control)
{
    return WindowTextUtf8(GetDlgItem(dialog, control));
}

bool Checked(HWND dialog, int control)
{
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}

// Before each test, the library is attached to this executable's module, ASPI is unloaded, and the
// settings are reset with interface index 25. No model is identified, and a hidden owner window
// exists for the modal dialog. TearDown unloads ASPI again, so no test inherits a loaded library.
class DiagnosticDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        ScanSettings = ScanSettingsRecord();
        // Index 25 is the one the dialog shows as " ASPI (Windows)" with its radio button checked,
        // as the saved-index cases check.
        ScanSettings.InterfaceIndex = 25;
        // MODEL_NOT_FOUND, unlike the MODEL_STARTED of the unbound-transport test, leaves the
        // saved index to decide which interface the dialog offers.
        Identification.modelCode = MODEL_NOT_FOUND;
        // The window has no WS_VISIBLE style and is never shown; it only owns the modal dialog.
        owner = CreateWindowA("STATIC", "application", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        AspiUnload();
    }
    // The scanner of this build at id 2, with more on the bus.
    void PutScannerOnBus(const std::string &extra = "")
    {
        AspiLoad();
        ASSERT_TRUE(sim.Attach());
        // The build's own scanner is configured with the extra devices joined by ";". With no
        // extra text the string ends in a bare ";", which configure must still accept with 0.
        ASSERT_EQ(sim.configure((std::string(OwnModelConfig()) + ";" + extra).c_str()), 0);
    }
    // The script is armed before the dialog starts, so its steps run inside the modal loop. Every
    // script must end the dialog itself; a script that is ended by force fails, and so does a
    // dialog opened other than exactly once.
    INT_PTR Run(std::vector<ModalScript::Step> steps)
    {
        ModalScript script(ID_DIAG_TABLE, std::move(steps));
        INT_PTR result = RunModalDialog(DIALOG_DIAGNOSTIC, owner, Diagnostic);
        EXPECT_EQ(script.opened(), 1);
        EXPECT_FALSE(script.forced()) << "the dialog had to be ended";
        return result;
    }
    // Joins each captured box as "caption: text|" for failure output; for example, two boxes give
    // "A: x|B: y|".
    std::string BoxTexts()
    {
        std::string all;
        for (const CapturedBox &box : boxes.boxes())
            all += box.caption + ": " + box.text + "|";
        return all;
    }

    HWND owner = nullptr;
    Simulator sim;
    MessageBoxCapture boxes;
};

// The command is posted, not sent, so the modal loop handles it after the current step returns;
// the dialog then ends outside the step.
void Press(HWND dialog, int control)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), LPARAM(GetDlgItem(dialog, control)));
}

// Describes one bus layout. crowded says whether ids 0, 3 and 5 hold devices, and so whether those
// rows are blue with text or plain black.
struct BusCase {
    const char *what;
    const char *extra;     // simulator configuration besides this build's scanner
    bool crowded;
};

// Selecting ASPI for Windows with the scanner on the bus runs the bus test. Id 7 is the adapter,
// and vendor fields are padded to eight characters: "SIMCD" becomes "SIMCD   ", and "CD-ROM DRIVE"
// is padded to sixteen.
TEST_F(DiagnosticDialogTest, BusTestDrawsEveryIdAsItsDeviceAnswers)
{
    const BusCase cases[] = {{"the scanner alone at id 2", "", false}, {"three more devices", kCrowdedBus, true}};
    for (const BusCase &c : cases) {
        SCOPED_TRACE(c.what);
        PutScannerOnBus(c.extra);
        // The box capture lives in the fixture, so boxes from the first case would otherwise still
        // count in the second.
        boxes.clear();
        // Proves that the probing step ran at all; without it, a script that stopped early would
        // skip every row check silently.
        bool drawn = false;
        Run({[&](HWND d) { Click(d, ID_DIAG_ASPI_WINDOWS); },
             [&](HWND d) {
                 BusTableProbe table(d);
                 drawn = true;
                 EXPECT_TRUE(table.header());
                 EXPECT_TRUE(table.grid());
                 EXPECT_TRUE(table.row(7, kTableBlue, nullptr, "ASPI", nullptr)) << "the adapter's own id";
                 EXPECT_TRUE(table.row(2, kTableBlue, "Vasp    ", kOwnProduct, "1.00"));
                 EXPECT_TRUE(c.crowded ? table.row(0, kTableBlue, "SIMCD   ", "CD-ROM DRIVE    ", "1.0A")
                                       : table.row(0, kTableBlack));
                 EXPECT_TRUE(c.crowded ? table.row(3, kTableBlue, "SIMDISK ", "HARD DISK 540   ", "2.01")
                                       : table.row(3, kTableBlack));
                 EXPECT_TRUE(c.crowded ? table.row(5, kTableBlue, "Vasp    ", "QS22K0 SCANNER  ", "3.10")
                                       : table.row(5, kTableBlack));
                 for (int id : {1, 4, 6})
                     EXPECT_TRUE(table.row(id, kTableBlack)) << id;
                 if (c.crowded)
                     SaveScreenshot(d, "diagnostic-bus");
             },
             [&](HWND d) { Press(d, IDOK); }});
        EXPECT_TRUE(drawn);
        EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
        // The bus test leaves the saved index alone, and OK keeps 25.
        EXPECT_EQ(ScanSettings.InterfaceIndex, 25);
        EXPECT_EQ(Identification.transportNumber, 4) << "ASPI for Windows bound";
        // Diagnosis.devices is indexed by SCSI id; id 5 is present only on the crowded bus.
        EXPECT_TRUE(Diagnosis.devices[2].present);
        EXPECT_EQ(Diagnosis.devices[5].present, c.crowded);
    }
}

TEST_F(DiagnosticDialogTest, WithoutTheAspiLibraryTheBoxShowsAndOnlyTheHeader)
{
    // With the library never loaded, selecting ASPI for Windows must raise exactly one box and
    // leave all eight rows, ids 0 to 7, empty.
    ASSERT_FALSE(AspiLoaded());
    bool checked = false;
    Run({[&](HWND d) { Click(d, ID_DIAG_ASPI_WINDOWS); },
         [&](HWND d) {
             checked = true;
             // An ASSERT here only leaves this lambda; the next step still presses cancel, so the
             // dialog is not left open.
             ASSERT_EQ(boxes.boxes().size(), 1u) << BoxTexts();
             EXPECT_EQ(boxes.boxes()[0].caption, kErrorCaption);
             EXPECT_EQ(boxes.boxes()[0].text, kNoAspi);
             EXPECT_TRUE(IsWindow(d)) << "the dialog stays open";
             // Painted again after the box went away: still the bare table.
             InvalidateRect(d, nullptr, TRUE);
             UpdateWindow(d);
             BusTableProbe table(d);
             EXPECT_TRUE(table.header());
             for (int id = 0; id < 8; id++)
                 EXPECT_TRUE(table.emptyRow(id)) << id;
         },
         [&](HWND d) { Press(d, IDCANCEL); }});
    EXPECT_TRUE(checked);
    // -1 means that no transport was bound.
    EXPECT_EQ(Identification.transportNumber, -1);
}

// What a saved interface index gives: kind, address text, radio button, the
// box of an update while nothing can be bound (the card transports are not
// in these builds, and ASPI is not loaded here), and what OK and cancel
// leave.
struct SavedIndexCase {
    int saved;
    const char *address;
    bool aspiChecked;
    // Compared as a prefix only, so later jumperless cases need just "Q-JL Adapter".
    const char *updateBox;   // start of the box's text
    // For example, saved 20 lies outside the dialog's choices: OK stores 16, cancel restores 20.
    // Saved 99 or -3 give 16 on OK and 25 on cancel.
    int afterOk, afterCancel;
};

TEST_F(DiagnosticDialogTest, SavedIndexGivesTheChoiceAndCancelGivesItBack)
{
    const SavedIndexCase cases[] = {
        {5, " 330H", false, "Q-IO Adapter (NCR 53C400A controller using I/O Map Option) Not found !!!", 5, 5},
        {13, "D800H", false, "Q-MM Adapter (NCR 53C400A controller using Memory Map Option) Not found !!!", 13, 13},
        {0, " ASPI (DOS)", false, kNoAspi, 0, 0},
        {25, " ASPI (Windows)", true, kNoAspi, 25, 25},
        // Outside the dialog's choices: the jumperless card at entry 0.
        {20, " ???H", false, "Q-JL Adapter (NCR 53C400A jumperless controller) Not found !!!", 16, 20},
        {27, " ???H", false, "Q-JL Adapter", 16, 27},
        {99, " ???H", false, "Q-JL Adapter", 16, 25},
        {-3, " ???H", false, "Q-JL Adapter", 16, 25},
    };
    for (const SavedIndexCase &c : cases) {
        // Each case is run once ending with OK and once ending with cancel, since the two leave
        // different indices.
        for (bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "saved " << c.saved << (ok ? " OK" : " cancel"));
            ScanSettings.InterfaceIndex = c.saved;
            ScanSettings.Model = 0;
            boxes.clear();
            Run({[&](HWND d) {
                     EXPECT_EQ(Text(d, ID_DIAG_ADDRESS), c.address);
                     EXPECT_EQ(Checked(d, ID_DIAG_ASPI_WINDOWS), c.aspiChecked);
                     // With the fixture's MODEL_NOT_FOUND, the model list and the confirm button
                     // both stay disabled.
                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_DIAG_MODEL)));
                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ID_DIAG_CONFIRM)));
                     Click(d, ID_DIAG_UPDATE);
                 },
                 [&](HWND d) { Press(d, ok ? IDOK : IDCANCEL); }});
            ASSERT_EQ(boxes.boxes().size(), 1u) << BoxTexts();
            EXPECT_EQ(boxes.boxes()[0].caption, kErrorCaption);
            // rfind with position 0 returns 0 only when the text starts with the expected words.
            EXPECT_EQ(boxes.boxes()[0].text.rfind(c.updateBox, 0), 0u) << boxes.boxes()[0].text;
            EXPECT_EQ(ScanSettings.InterfaceIndex, ok ? c.afterOk : c.afterCancel);
            // Neither ending changes the model index.
            EXPECT_EQ(ScanSettings.Model, 0);
        }
    }
}

// After a transport that could not be bound the dialog offers ASPI for
// Windows; OK keeps it, cancel and the close box give the old index back.
TEST_F(DiagnosticDialogTest, AfterAnUnboundTransportAspiForWindowsIsOffered)
{
    // 0 stands for the close box, sent as WM_CLOSE rather than as a button.
    for (int end : {IDOK, IDCANCEL, 0}) {
        SCOPED_TRACE(end);
        // MODEL_STARTED makes the dialog offer ASPI for Windows even though card index 5 is saved.
        Identification.modelCode = MODEL_STARTED;
        ScanSettings.InterfaceIndex = 5;
        Run({[&](HWND d) {
                 EXPECT_EQ(Text(d, ID_DIAG_ADDRESS), " ASPI (Windows)");
                 EXPECT_TRUE(Checked(d, ID_DIAG_ASPI_WINDOWS));
                 if (end == 0)
                     PostMessageA(d, WM_CLOSE, 0, 0);
                 else
                     Press(d, end);
             }});
        // Only OK stores 25; cancel and the close box both give back 5.
        EXPECT_EQ(ScanSettings.InterfaceIndex, end == IDOK ? 25 : 5);
    }
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

struct ControlCase {
    int id;
    const char *cls;
    const char *text;
    // Style bits are compared after masking. A mask of 3 covers the combo box kinds, where
    // CBS_DROPDOWNLIST is 3.
    LONG typeMask, type;
};

TEST_F(DiagnosticDialogTest, TemplateHoldsItsControlsCentredOnTheScreen)
{
    const ControlCase controls[] = {
        {ID_DIAG_MODEL, "ComboBox", nullptr, 3, CBS_DROPDOWNLIST},
        {ID_DIAG_ASPI_WINDOWS, "Button", "MS-WINDOWS用ASPIマネージャのテバイスドライバ(&A)", BS_TYPEMASK, BS_RADIOBUTTON},
        {ID_DIAG_ADDRESS, "Static", nullptr, SS_TYPEMASK, SS_LEFT},
        {ID_DIAG_CONFIRM, "Button", "確認(&H)", BS_TYPEMASK, BS_DEFPUSHBUTTON},
        {ID_DIAG_TABLE, "Static", "", SS_TYPEMASK, SS_BLACKFRAME},
        {ID_DIAG_UPDATE, "Button", "アップデート(&U)", BS_TYPEMASK, BS_PUSHBUTTON},
        {IDOK, "Button", "OK(&O)", BS_TYPEMASK, BS_PUSHBUTTON},
        {IDCANCEL, "Button", "中止(&C)", BS_TYPEMASK, BS_PUSHBUTTON},
    };
    Run({[&](HWND d) {
             EXPECT_EQ(WindowTextUtf8(d), DS_BUILD_X ? "SCSI Diagnostic V4.12X" : "SCSI Diagnostic V4.12");
             for (const ControlCase &c : controls) {
                 SCOPED_TRACE(c.id);
                 HWND control = GetDlgItem(d, c.id);
                 ASSERT_NE(control, nullptr);
                 EXPECT_EQ(ClassOf(control), c.cls);
                 if (c.text)
                     EXPECT_EQ(WindowTextUtf8(control), c.text);
                 EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & c.typeMask, c.type);
             }
             std::vector<std::string> labels;
             // Unnumbered labels carry the template id -1, which GetDlgCtrlID reads back as
             // 0xFFFF.
             for (HWND child : ChildrenOf(d))
                 if (GetDlgCtrlID(child) == 0xFFFF)
                     labels.push_back(WindowTextUtf8(child));
             EXPECT_EQ(labels, (std::vector<std::string>{"モデル名(&M)", ":", "SCSI Adapter", ":", "番地", ":"}));
             // The frame is 220 by 108 dialog units. MapDialogRect turns these into pixels for the
             // dialog's font, so the check holds at any font size.
             RECT units = {0, 0, 220, 108};
             MapDialogRect(d, &units);
             RECT frame = ChildRect(GetDlgItem(d, ID_DIAG_TABLE));
             EXPECT_EQ(frame.right - frame.left, units.right);
             EXPECT_EQ(frame.bottom - frame.top, units.bottom);
             RECT r;
             GetWindowRect(d, &r);
             // Centred with integer division: a 400-pixel-wide dialog on a 1024-pixel screen gives
             // left 312.
             EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
             EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
             Press(d, IDCANCEL);
         }});
}

// The model list offers the product name only; OK stores the model index
// the list stands on, cancel leaves the model index alone.
TEST_F(DiagnosticDialogTest, ModelListHoldsTheProductName)
{
    char product[64];
    // ModelDisplayName fills an ANSI buffer, so it is converted before comparing with the list's
    // UTF-8 text.
    ModelDisplayName(product, 0);
    ScanSettings.Model = 0;
    Run({[&](HWND d) {
             EXPECT_EQ(SendDlgItemMessageA(d, ID_DIAG_MODEL, CB_GETCOUNT, 0, 0), 1);
             EXPECT_EQ(Text(d, ID_DIAG_MODEL), AnsiToUtf8(product));
             // OK must write the dialog's own index 0 over this 7.
             ScanSettings.Model = 7;   // changed behind the dialog's back
             Press(d, IDOK);
         }});
    EXPECT_EQ(ScanSettings.Model, 0) << "OK stores the dialog's model index";
    ScanSettings.Model = 3;
    Run({[&](HWND d) {
             // A one-entry list cannot select index 3, so the list shows no selection, and cancel
             // leaves 3 untouched.
             EXPECT_EQ(SendDlgItemMessageA(d, ID_DIAG_MODEL, CB_GETCURSEL, 0, 0), CB_ERR);
             Press(d, IDCANCEL);
         }});
    EXPECT_EQ(ScanSettings.Model, 3);
}

// Whatever covered the dialog, its paint draws the table the last bus test
// kept, pixel for pixel.
TEST_F(DiagnosticDialogTest, PaintRedrawsTheKeptTable)
{
    // Update runs the bus test on the crowded bus, so the kept table has rows in several colours.
    PutScannerOnBus(kCrowdedBus);
    WindowPixels before, after;
    RECT frame = {};
    Run({[&](HWND d) { Click(d, ID_DIAG_UPDATE); },
         [&](HWND d) {
             // Captured after the table is drawn and before anything disturbs it.
             before = CaptureWindow(d, false);
             frame = ChildRect(GetDlgItem(d, ID_DIAG_TABLE));
             // Another window over the table, then scribbles where it was.
             RECT screen = frame;
             // Two points convert the frame rectangle to screen coordinates for the popup.
             MapWindowPoints(d, nullptr, reinterpret_cast<POINT *>(&screen), 2);
             HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_BLACKRECT,
                                          screen.left, screen.top, screen.right - screen.left,
                                          screen.bottom - screen.top, nullptr, nullptr, nullptr, nullptr);
             UpdateWindow(cover);
             DestroyWindow(cover);
             HDC dc = GetDC(d);
             HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
             // Drawing straight on the window's DC leaves nothing the dialog remembers; only its
             // paint can restore the table.
             FillRect(dc, &frame, red);
             DeleteObject(red);
             ReleaseDC(d, dc);
             // Only the frame is invalidated, so only the kept table has to repaint the area.
             InvalidateRect(d, &frame, TRUE);
             UpdateWindow(d);
             PumpMessages();
             after = CaptureWindow(d, false);
             BusTableProbe table(d);
             EXPECT_TRUE(table.row(3, kTableBlue, "SIMDISK ", "HARD DISK 540   ", "2.01"));
         },
         [&](HWND d) { Press(d, IDOK); }});
    // Equal widths make the same x and y index the same pixel in both captures.
    ASSERT_EQ(before.width, after.width);
    int differing = 0;
    // Only pixels inside the table frame are compared, so changes elsewhere in the dialog do not
    // count.
    for (int y = frame.top; y < frame.bottom; y++)
        for (int x = frame.left; x < frame.right; x++)
            differing += before.at(x, y) != after.at(x, y);
    EXPECT_EQ(differing, 0);
}

#if DS_BUILD_X
// The compact build binds the saved transport and shows the bus at once.
TEST_F(DiagnosticDialogTest, CompactBuildShowsTheBusAtOnce)
{
    // No click is needed here: the first step already finds the rows drawn.
    PutScannerOnBus(kCrowdedBus);
    Run({[&](HWND d) {
             BusTableProbe table(d);
             EXPECT_TRUE(table.row(2, kTableBlue, "Vasp    ", kOwnProduct, "1.00"));
             EXPECT_TRUE(table.row(7, kTableBlue, nullptr, "ASPI", nullptr));
             EXPECT_TRUE(table.row(1, kTableBlack));
             EXPECT_EQ(WindowTextUtf8(d), "SCSI Diagnostic V4.12X");
             Press(d, IDCANCEL);
         }});
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}
#endif

} // namespace
