// The main dialog after a prescan of the simulated scanner, from which the
// curve and levels dialog tests open their dialogs with its own buttons and
// play a user inside them.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include <memory>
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
#include "tests/support/import_patch.h"
#include "tests/support/modal_script.h"
#include "tests/support/dialog_defaults.h"
#include "tests/support/simulator.h"
#include "tests/support/window_probe.h"
#include "ui/main_dialog.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"

class ToneDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        RemovePreviewFiles();
        ResetToneState();
        ResetPixelTypeList();
        Job = JobFlags();
        ScanSettings = DialogTestSettings();
        owner = CreateWindowA("STATIC", "application", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
        SourceState = 5;
        ASSERT_TRUE(IdentifySimulatedScanner(sim));
        clipRecorder.reset(new ClipRecorder);
        ASSERT_TRUE(clipRecorder->active());
    }
    void TearDown() override
    {
        ClipCursor(nullptr);
        clipRecorder.reset();
        if (main != nullptr)
            DestroyWindow(main);
        DestroyWindow(owner);
        ::MainDialog = nullptr;
        RemovePreviewFiles();
        AspiUnload();
        WriteProfileStringA("intl", "sDecimal", nullptr);
        ResetToneState();
    }
    // The main dialog in a mode, with a prescan in its pane.
    void OpenMain(int mode = MODE_COLOUR, bool prescan = true)
    {
        ScanSettings.Mode = mode;
        main = CreateModelessDialog(DIALOG_MAIN, owner, Setting);
        ASSERT_NE(main, nullptr);
        // Away from where the adjustment dialogs place themselves, so that
        // the pane's pixels can be read while one is open.
        SetWindowPos(main, nullptr, 680, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(main, SW_SHOW);
        SetActiveWindow(main);
        PumpMessages();
        if (prescan) {
            SendMessageA(GetDlgItem(main, ID_PRESCAN), BM_CLICK, 0, 0);
            PumpMessages();
        }
    }
    // Presses the main dialog's button and runs the script in the dialog it opens.
    HWND Run(int button, int control, const std::function<void(HWND)> &script)
    {
        return RunModalScript(control, [&] { SendMessageA(GetDlgItem(main, button), BM_CLICK, 0, 0); }, script);
    }
    WindowPixels PanePixels() { return CaptureWindow(GetDlgItem(main, CONTROL_PANE), false); }
    std::vector<uint8_t> ModeBytes(int mode) const
    {
        const uint8_t *t = ModeTable(mode);
        return std::vector<uint8_t>(t, t + MODE_TABLE_SIZE);
    }
    std::string BoxTexts() const
    {
        std::string all;
        for (const CapturedBox &box : boxes.boxes())
            all += box.text + "|";
        return all;
    }

    HWND owner = nullptr, main = nullptr;
    std::unique_ptr<ClipRecorder> clipRecorder;
    Simulator sim;
    MessageBoxCapture boxes;
};

// A control's rectangle in its dialog's client coordinates.
inline RECT InDialog(HWND dialog, int control)
{
    return ChildRect(GetDlgItem(dialog, control));
}

inline void Mouse(HWND dialog, UINT message, int x, int y)
{
    SendMessageA(dialog, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

// A left-button drag in steps, as the mouse reports it.
inline void DragMouse(HWND dialog, int x0, int y0, int x1, int y1, int steps = 8)
{
    Mouse(dialog, WM_LBUTTONDOWN, x0, y0);
    for (int i = 1; i <= steps; i++)
        Mouse(dialog, WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    Mouse(dialog, WM_LBUTTONUP, x1, y1);
    PumpMessages();
}

// Typing into a field: a key at a time, each a character message to the
// edit as the keyboard gives it, after the old text is selected.
inline void TypeKeys(HWND dialog, int control, const char *text)
{
    HWND edit = GetDlgItem(dialog, control);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, WM_CHAR, VK_BACK, 0);
    for (const char *c = text; *c != 0; c++)
        SendMessageA(edit, WM_CHAR, WPARAM(uint8_t(*c)), 1);
    PumpMessages();
}

inline void Press(HWND dialog, int control)
{
    SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
    PumpMessages();
}

inline void Select(HWND dialog, int control, int index)
{
    SendDlgItemMessageA(dialog, control, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
    PumpMessages();
}

// Mean change of the green level of the pixels that were middle greys.
inline int MidtoneChange(const WindowPixels &before, const WindowPixels &after)
{
    long long sum = 0, n = 0;
    for (size_t i = 0; i < before.bgr.size() && i < after.bgr.size(); i++) {
        int was = (before.bgr[i] >> 8) & 255;
        if (was < 64 || was > 160)
            continue;
        sum += int((after.bgr[i] >> 8) & 255) - was;
        n++;
    }
    return n > 0 ? int(sum / n) : 0;
}

inline int Brightness(const WindowPixels &p)
{
    long long sum = 0;
    for (uint32_t v : p.bgr)
        sum += ((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255);
    return int(sum / (p.bgr.empty() ? 1 : (long long)p.bgr.size()));
}


