// A new user's path through the built source when the scanner is not there
// at first: enabling shows the diagnostic dialog, the scanner is switched on,
// the update lists it, OK brings up the main dialog; later the setup button
// follows the scanner away and back. The interface chosen is what the
// settings file holds after the next save.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tests/support/bus_table_probe.h"
#include "tests/support/modal_script.h"
#include "tests/support/open_source_test.h"
#include "tests/support/window_probe.h"

namespace {

enum { ID_PRODUCT = 701, ID_MODE = 702, ID_SCAN = 790, ID_SETUP = 793, ID_ADDRESS = 849, ID_TABLE = 850,
       ID_UPDATE = 851, ID_ASPI_WINDOWS = 848 };

#if DS_MODEL_600
const char kOwnProduct[] = "QS71B0 SCANNER  ";
#else
const char kOwnProduct[] = "QS52D0 SCANNER  ";
#endif

std::string Saved(const char *key)
{
    char value[32] = "";
    GetPrivateProfileStringA(ProductSection(), key, "", value, sizeof value, SettingsFilePath().c_str());
    return value;
}

void Save(const char *key, const char *value)
{
    WritePrivateProfileStringA(ProductSection(), key, value, SettingsFilePath().c_str());
}

void Click(HWND dialog, int control)
{
    SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
    PumpMessages();
}

void PressOk(HWND dialog)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
}

HWND MainDialog()
{
    for (HWND window : ThreadDialogs())
        if (GetDlgItem(window, ID_PRODUCT) != nullptr)
            return window;
    return nullptr;
}

bool Enabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}

class DiagnosticSession : public OpenSourceTest {
protected:
    // The source opened with a card saved as the interface and the scanner
    // switched off.
    void OpenWithoutScanner()
    {
        ASSERT_EQ(sim.amend("present=0"), 0);
        Save("I/O ADDR", "5");
        OpenAfresh();
    }
    // Steps of one visit to the diagnostic dialog: update, look at id 2,
    // OK. The scanner is switched as given just before the update.
    std::vector<ModalScript::Step> UpdateAndAccept(bool scannerThere, bool *seen)
    {
        return {[=](HWND) { ASSERT_EQ(sim.amend(scannerThere ? "present=1" : "present=0"), 0); },
                [=](HWND d) { Click(d, ID_UPDATE); },
                [=](HWND d) {
                    BusTableProbe table(d);
                    *seen = scannerThere ? table.row(2, kTableBlue, "Vasp    ", kOwnProduct, "1.00")
                                         : table.row(2, kTableBlack);
                    EXPECT_TRUE(table.row(7, kTableBlue, nullptr, "ASPI", nullptr));
                    PressOk(d);
                }};
    }
};

TEST_F(DiagnosticSession, ScannerSwitchedOnWhileTheDialogShowsIsFoundAndUsed)
{
    OpenWithoutScanner();
    bool offered = false, listed = false;
    std::vector<ModalScript::Step> steps = UpdateAndAccept(true, &listed);
    steps.insert(steps.begin(), [&](HWND d) {
        // The saved card could not be bound: ASPI for Windows is offered.
        offered = WindowTextUtf8(GetDlgItem(d, ID_ADDRESS)) == " ASPI (Windows)" &&
                  IsDlgButtonChecked(d, ID_ASPI_WINDOWS) == BST_CHECKED;
    });
    {
        ModalScript script(ID_TABLE, steps);
        SourceSession::sent.clear();
        EXPECT_EQ(session->enable(1), TWRC_SUCCESS);
        EXPECT_EQ(script.opened(), 1);
        EXPECT_FALSE(script.forced());
    }
    EXPECT_TRUE(offered);
    EXPECT_TRUE(listed) << "the update lists the scanner at id 2";
    EXPECT_TRUE(SourceSession::sent.empty()) << "no close request";
    PumpMessages();
    HWND main = MainDialog();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowTextUtf8(GetDlgItem(main, ID_PRODUCT)), ProductSection());
    EXPECT_TRUE(Enabled(main, ID_MODE) && Enabled(main, ID_SCAN));
    EXPECT_EQ(SendDlgItemMessageA(main, ID_MODE, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Saved("I/O ADDR"), "25") << "enabling saved the interface OK chose";

    // The setup button: the scanner goes away, then comes back.
    for (bool there : {false, true}) {
        SCOPED_TRACE(there ? "back" : "away");
        bool seen = false;
        ModalScript script(ID_TABLE, UpdateAndAccept(there, &seen));
        Click(main, ID_SETUP);
        EXPECT_EQ(script.opened(), 1);
        EXPECT_TRUE(seen);
        EXPECT_EQ(Enabled(main, ID_MODE), there);
        EXPECT_EQ(Enabled(main, ID_SCAN), there);
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(main, ID_PRODUCT)), there ? ProductSection() : "");
    }
    EXPECT_EQ(SendDlgItemMessageA(main, ID_MODE, CB_GETCOUNT, 0, 0), 3) << "the lists are back";

    // The scan button saves the settings again, with the interface in use.
    Save("I/O ADDR", "7");
    SourceSession::sent.clear();
    Click(main, ID_SCAN);
    ASSERT_EQ(SourceSession::sent.size(), 1u);
    EXPECT_EQ(SourceSession::sent[0].msg, MSG_XFERREADY);
    EXPECT_EQ(Saved("I/O ADDR"), "25");
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_EQ(session->disable(), TWRC_SUCCESS);
}

// Cancelled with the scanner still away: the application is asked to close
// the source, and nothing is saved.
TEST_F(DiagnosticSession, CancelWithoutAScannerAsksTheApplicationToClose)
{
    OpenWithoutScanner();
    ModalScript script(ID_TABLE, {[](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
    SourceSession::sent.clear();
    EXPECT_EQ(session->enable(1), TWRC_FAILURE);
    EXPECT_EQ(script.opened(), 1);
    ASSERT_EQ(SourceSession::sent.size(), 1u);
    EXPECT_EQ(SourceSession::sent[0].msg, MSG_CLOSEDSREQ);
    EXPECT_EQ(Saved("I/O ADDR"), "5");
    EXPECT_EQ(MainDialog(), nullptr);
}

} // namespace
