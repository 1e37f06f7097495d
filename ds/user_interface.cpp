// DAT_USERINTERFACE: enable and disable the source.
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/app_notify.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/failure.h"
#include "ds/negotiated_values.h"
#include "ds/source_state.h"
#include "ds/triplets.h"
#include "scan/progress_box.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "ui/scan_settings.h"
#include "ui/settings_store.h"

namespace {

// A fixed procedure for the modal dialog that FindScannerWithUserHelp shows when no scanner
// answers.
const DLGPROC kDiagnosticProcedure = Diagnostic;
const DLGPROC kMainProcedure = Setting;

// The result comes from a second Identify after the user has had the diagnostic dialog, so a
// scanner switched on meanwhile is found.
bool FindScannerWithUserHelp(HWND owner)
{
    Identify(owner);
    if (ScannerPresent())
        return true;
    RunModalDialog(DIALOG_DIAGNOSTIC, owner, kDiagnosticProcedure);
    Identify(owner);
    return ScannerPresent();
}

TW_UINT16 ShowMainDialog()
{
    // Called before the dialog exists, so the dialog starts from the user's settings and images
    // report the nominal resolution.
    DialogOwnsSettings();
    // Set before the dialog is created and cleared again if creation fails, so no window is left
    // marked as in use.
    SettingInstalled = true;
    MainDialog = CreateModelessDialog(DIALOG_MAIN, OwnerWindow, kMainProcedure);
    if (MainDialog == nullptr) {
        SettingInstalled = false;
        return FailTriplet(TWCC_LOWMEMORY, FAIL_ENABLEDS);
    }
    ShowWindow(MainDialog, SW_SHOW);
    // Reaching state 5 only after the window exists keeps a failed creation in state 4.
    SourceState = 5;
    return TWRC_SUCCESS;
}

TW_UINT16 EnableWithoutDialog(const ScanSettingsRecord &negotiated)
{
    // A fixed brightness goes in first, and KeepNegotiated then restores a negotiated brightness
    // over it.
    ScanSettings.Brightness = 128;
    KeepNegotiated(negotiated);
    DeleteRecordedTempScanFile();
    SignalXferReady();
    return TWRC_SUCCESS;
}

TW_UINT16 EnableSource(const TW_USERINTERFACE &ui)
{
    if (SourceState != 4)
        return FailTriplet(TWCC_SEQERROR, FAIL_ENABLEDS);
    OwnerWindow = static_cast<HWND>(ui.hParent);
    // Copied before ReadSettings replaces ScanSettings with the saved values; the copy is what the
    // dialog-free path restores from.
    ScanSettingsRecord negotiated = ScanSettings;
    ReadSettings();
    if (!FindScannerWithUserHelp(OwnerWindow)) {
        SourceState = 5;
        RequestClose();
        return TWRC_FAILURE;
    }
    // Written before any negotiated value is applied, so only the user's own settings reach the
    // settings file.
    WriteSettings();
    return ui.ShowUI ? ShowMainDialog() : EnableWithoutDialog(negotiated);
}

// Without a structure the dialog is simply ended, as with ShowUI set.
TW_UINT16 DisableSource(const TW_USERINTERFACE *ui)
{
    if (SourceState < 5 || SourceState > 7)
        return FailTriplet(TWCC_SEQERROR, FAIL_DISABLEDS);
    // The window is hidden only when the structure asks for no interface; EndDialogSession
    // destroys it either way.
    if (ui != nullptr && ui->ShowUI == 0 && MainDialog != nullptr)
        ShowWindow(MainDialog, SW_HIDE);
    EndDialogSession();
    SourceState = 4;
    return TWRC_SUCCESS;
}

} // namespace

void EndDialogSession()
{
    // Transfers without the dialog show a progress box too.
    ProgressEnd();
    // A scan prepared or half read now belongs to nobody: the next enable
    // prepares afresh, with the settings it then finds.
    AbandonMemoryImage();
    Job.prepared = false;
    Job.busy = false;
    Job.imageInformation = false;
    if (MainDialog != nullptr) {
        // The scanner's job is ended only when a scanner answers and the dialog was running with
        // it.
        if (ScannerPresent() && !MainDialogWithoutScanner)
            Dev_EndScan();
        DestroyWindow(MainDialog);
        MainDialog = nullptr;
    }
    SettingInstalled = false;
}

TW_UINT16 HandleUserInterface(const TripletCall &call)
{
    const TW_USERINTERFACE *ui = static_cast<const TW_USERINTERFACE *>(call.data);
    switch (call.msg) {
    case MSG_ENABLEDS:
        // The structure is dereferenced here, so MSG_ENABLEDS needs data; MSG_DISABLEDS passes the
        // pointer on for its null check.
        return EnableSource(*ui);
    case MSG_DISABLEDS:
        return DisableSource(ui);
    default:
        return FailTriplet(TWCC_BADPROTOCOL, FAIL_USERINTERFACE);
    }
}
