// Stopping scans: the user's cancel in the progress box, and a disk that
// runs out of room. Nothing half-made is left behind and nothing the user
// set is changed.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string>
#include "adjust/tone_state.h"
#include "device/aspi_library.h"
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "ds/transfer_setup.h"
#include "ds/triplets.h"
#include "ds/work_buffers.h"
#include "scan/acquisition.h"
#include "scan/progress_box.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "tests/support/msgbox_capture.h"
#include "tests/support/simulator.h"
#include "ui/scan_settings.h"

namespace {

// Control id of the box's message text, used to tell the progress box from any other window being
// activated.
enum { PROGRESS_MESSAGE = 801 };

// Keeps pressing "中止" or Esc in the progress box from the moment it appears:
// presses before the first progress are ignored by design, so the press that
// counts is the first one after the scan has made progress.
struct ProgressCanceller {
    // Static because the hook and timer procedures get no pointer to an object, so only one
    // canceller can be active at a time.
    static HHOOK hook;
    static bool useEscape;
    static int boxesSeen;
    // Fires on every timer tick while the box lives, so presses keep coming after the scan has
    // made progress.
    static void CALLBACK Press(HWND box, UINT, UINT_PTR, DWORD)
    {
        // Escape is sent to the cancel button as a key; the button variant posts the IDCANCEL
        // command straight to the box.
        if (useEscape)
            PostMessageA(GetDlgItem(box, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
        else
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam)
    {
        // Only the activation of a window that has the message control counts as a progress box;
        // every hook call is passed on to the next hook.
        if (code == HCBT_ACTIVATE) {
            HWND window = reinterpret_cast<HWND>(wParam);
            if (GetDlgItem(window, PROGRESS_MESSAGE) != nullptr) {
                boxesSeen++;
                // A 1 ms timer on the box itself, so it stops firing when the box is destroyed.
                SetTimer(window, 1, 1, Press);
            }
        }
        return CallNextHookEx(hook, code, wParam, lParam);
    }
    explicit ProgressCanceller(bool escape)
    {
        useEscape = escape;
        boxesSeen = 0;
        // The hook watches only the test's own thread, which is where the scan opens its box.
        hook = SetWindowsHookExA(WH_CBT, Watch, nullptr, GetCurrentThreadId());
    }
    ~ProgressCanceller() { UnhookWindowsHookEx(hook); }
};
HHOOK ProgressCanceller::hook;
bool ProgressCanceller::useEscape;
int ProgressCanceller::boxesSeen;

class StoppedScans : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        // The simulated scanner is identified with "chunk=3000" here; the prescan test identifies
        // it again with a smaller chunk.
        ASSERT_TRUE(IdentifySimulatedScanner(sim, "chunk=3000"));
        ResetToneState();
        DecodeHueSatValues();
        // Job flags are reset so that one left by an earlier test cannot pass a check such as busy
        // or prepared.
        Job = JobFlags();
        ScanSettings.Mode = MODE_GREY;
        ScanSettings.Resolution = ScanSettings.XEffective = ScanSettings.YEffective = 300;
        ScanSettings.Source = SOURCE_REFLECTIVE;
        ScanSettings.Left = ScanSettings.Top = 100;
        ScanSettings.Width = ScanSettings.Length = 300;
        // Right and Bottom are kept as Left plus Width and Top plus Length: 100 + 300 = 400.
        ScanSettings.Right = ScanSettings.Bottom = 400;
    }
    void TearDown() override { AspiUnload(); }
    bool LastCommandEndedTheScan()
    {
        std::vector<SimLogEntry> log = sim.Log();
        // An empty log means no command was sent and counts as false; otherwise only the first
        // byte of the last command is compared with 0x1B.
        return !log.empty() && log.back().cdb[0] == 0x1B;
    }
    Simulator sim;
    MessageBoxCapture boxes;
};

TEST_F(StoppedScans, CancelInTheProgressBoxDropsTheScanFile)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "button");
        ASSERT_EQ(PrepareFinalScan(), 1);
        // The canceller is built after PrepareFinalScan, so the only box it counts is the scan's
        // own.
        ProgressCanceller cancel(escape);
        EXPECT_EQ(ScanToTempFile(), TEMP_SCAN_CANCELLED);
        // Exactly one progress box per round; its timer keeps pressing until a press comes after
        // progress.
        EXPECT_EQ(ProgressCanceller::boxesSeen, 1);
        EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(LastCommandEndedTheScan());
        EXPECT_EQ(WorkBufferDepth(), 0);
        EXPECT_FALSE(Job.busy);
    }
    // Checked once, after both rounds.
    EXPECT_TRUE(boxes.boxes().empty()) << "a cancel is not an error";
}

// Presses Esc or clicks "中止" from another thread once the scan has run a
// while, and notes when: the scan's thread looks at its queue only now and
// then, and must still stop soon after the press.
struct LatePress {
    bool escape = false;
    LARGE_INTEGER pressed = {};
    HANDLE thread = nullptr;
    static DWORD WINAPI Run(void *param)
    {
        LatePress &p = *static_cast<LatePress *>(param);
        // Waits up to about 5000 one-millisecond sleeps for the box, then 300 ms more so the scan
        // is well under way before the press.
        for (int i = 0; i < 5000 && ProgressWindow() == nullptr; i++)
            Sleep(1);
        Sleep(300);
        HWND box = ProgressWindow();
        // If the box is already gone no press is made and pressed stays zero, which
        // MillisecondsSince reports as -1.
        if (box == nullptr)
            return 0;
        HWND button = GetDlgItem(box, IDCANCEL);
        // The time is noted just before posting, so the latency includes the wait in the queue.
        QueryPerformanceCounter(&p.pressed);
        if (p.escape) {
            PostMessageA(button, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        } else {
            PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        return 0;
    }
    // The thread starts with a pointer to this object, so the object must outlive it; the
    // destructor joins the thread before the object goes.
    explicit LatePress(bool esc) : escape(esc) { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
    ~LatePress()
    {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // Milliseconds from the press to now; negative when there was none.
    double MillisecondsSince() const
    {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        // A zero counter means no press happened, since the thread writes it only just before
        // posting.
        return pressed.QuadPart == 0 ? -1 : double(now.QuadPart - pressed.QuadPart) * 1000 / frequency.QuadPart;
    }
};

TEST_F(StoppedScans, ACancelStopsALongScanWithinATenthOfASecond)
{
    // Ten inches of the bed's width in colour, with the scanner's data
    // trickling in, so that the loop also waits for data between bands.
    ScanSettings.Mode = MODE_COLOUR;
    // 600 dpi when DS_MODEL_600 holds, 400 otherwise.
    ScanSettings.Resolution = ScanSettings.XEffective = ScanSettings.YEffective = DS_MODEL_600 ? 600 : 400;
    ScanSettings.Left = ScanSettings.Top = 0;
    ScanSettings.Width = ScanSettings.Right = 826;
    ScanSettings.Length = ScanSettings.Bottom = 1000;
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "button");
        ASSERT_EQ(PrepareFinalScan(), 1);
        double latency;
        {
            LatePress press(escape);
            EXPECT_EQ(ScanToTempFile(), TEMP_SCAN_CANCELLED);
            latency = press.MillisecondsSince();
        }
        // A negative latency means the press thread found no box, so the scan finished before any
        // press.
        EXPECT_GE(latency, 0) << "the scan ended before the press";
        EXPECT_LT(latency, 100);
        EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(StoppedScans, ACancelledPrescanKeepsThePreviewAndTheSettings)
{
    char path[MAX_PATH];
    // A preview file is written first so the test can see that a cancelled prescan leaves it as it
    // was.
    ASSERT_TRUE(TempFilePath(Identification.prescanFile, path, sizeof path));
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    // 15 is the length of "earlier preview" without its terminator.
    WriteFile(f, "earlier preview", 15, &written, nullptr);
    CloseHandle(f);
    // Data trickling in keeps the short prescan going past the canceller's
    // first timer tick.
    ASSERT_TRUE(IdentifySimulatedScanner(sim, "chunk=100"));
    // A byte copy of the settings, compared with memcmp once the prescan is cancelled.
    ScanSettingsRecord before = ScanSettings;
    ProgressCanceller cancel(false);
    PreviewRequest request = {SCAN_PRESCAN, 180, 255, 255, {}};
    EXPECT_EQ(PrescanOrZoom(nullptr, request), 0);
    EXPECT_EQ(memcmp(&before, &ScanSettings, sizeof before), 0);
    // The buffer starts zeroed and at most 31 bytes are read into it, so kept is always terminated
    // for EXPECT_STREQ.
    char kept[32] = "";
    f = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ReadFile(f, kept, sizeof kept - 1, &written, nullptr);
    CloseHandle(f);
    EXPECT_STREQ(kept, "earlier preview");
    EXPECT_FALSE(Job.prescan);
}

// Runs only where the test script could give it a small disk (QS_SMALL_DISK
// names its drive, e.g. "T:\").
class SmallDisk : public StoppedScans {
protected:
    void SetUp() override
    {
        const char *disk = getenv("QS_SMALL_DISK");
        // An unset or empty variable skips the test before the base SetUp runs.
        if (disk == nullptr || *disk == 0)
            GTEST_SKIP() << "no small disk prepared";
        drive = disk;
        StoppedScans::SetUp();
        // TMP and TEMP point at the small disk only after the base SetUp, so temporary files made
        // from then on go there.
        SetEnvironmentVariableA("TMP", disk);
        SetEnvironmentVariableA("TEMP", disk);
    }
    std::string drive;
};

TEST_F(SmallDisk, NotEnoughRoomIsToldBeforeScanning)
{
    ScanSettings.Width = ScanSettings.Length = 600;   // 3 MB of grey, on a 256 KB disk
    ASSERT_EQ(PrepareFinalScan(), 1);
    sim.Mark();
    EXPECT_EQ(ScanToTempFile(), TEMP_SCAN_FAILED);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The message begins with the drive letter from QS_SMALL_DISK followed by a colon.
    EXPECT_EQ(boxes.boxes()[0].text, std::string(1, drive[0]) + ": 読み取るのに必要な空き容量がありません !");
    // Every logged command is checked; none may have 0x28 as its first byte.
    for (const SimLogEntry &e : sim.Log())
        EXPECT_NE(e.cdb[0], 0x28) << "nothing was read from the scanner";
}

TEST_F(SmallDisk, ADiskThatFillsUpStopsTheScanWithOneMessage)
{
    ScanSettings.Width = ScanSettings.Length = 600;
    ASSERT_EQ(PrepareFinalScan(), 1);
    // ScanToTempFile is not used here: the scan is started on the device directly and RunScanLoop
    // writes into a file on the small disk.
    ASSERT_EQ(Dev_StartScan(ScanBlock), 0);
    std::string path = drive + "filling.tmp";
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunScanLoop(SCAN_FINAL, out), LOOP_STOPPED);
    // The file is closed and deleted before the ASSERT below, so a failure leaves nothing behind
    // on the small disk.
    CloseHandle(out);
    DeleteFileA(path.c_str());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "ディスクアクセスエラー。");
    EXPECT_TRUE(LastCommandEndedTheScan());
    EXPECT_EQ(WorkBufferDepth(), 0);
}

} // namespace

namespace {

// A cancel in the progress box during each transfer mechanism: the
// application gets TWRC_CANCEL and nothing half-made.
class CancelledTransfers : public StoppedScans {
protected:
    void SetUp() override
    {
        StoppedScans::SetUp();
        // State 6 is set before the image info request, and TearDown puts it back to 3.
        SourceState = 6;
        TW_IMAGEINFO info;
        TripletCall call = {nullptr, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info};
        ASSERT_EQ(HandleImageInfo(call), TWRC_SUCCESS);
    }
    void TearDown() override
    {
        SourceState = 3;
        StoppedScans::TearDown();
    }
    static TW_UINT16 Call(TripletHandler handler, void *data)
    {
        TripletCall call = {nullptr, DG_IMAGE, 0, MSG_GET, data};
        return handler(call);
    }
    static TW_UINT16 PendingAfter()
    {
        // Count starts at 7 so that a structure left untouched could not pass as 0.
        TW_PENDINGXFERS pending = {7, 0};
        TripletCall call = {nullptr, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending};
        HandlePendingXfers(call);
        return pending.Count;
    }
};

TEST_F(CancelledTransfers, NativeGivesNoHandle)
{
    ProgressCanceller cancel(false);
    // Seeded with a nonzero value so the test can see the handler clear it to 0.
    TW_UINT32 handle = 0xDEAD;
    EXPECT_EQ(Call(HandleImageNativeXfer, &handle), TWRC_CANCEL);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(LastTransferResult, TWRC_CANCEL);
    EXPECT_EQ(PendingAfter(), 0);
    EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CancelledTransfers, FileLeavesNoFile)
{
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    lstrcatA(path, "cancelled.bmp");
    TW_SETUPFILEXFER setup;
    memset(&setup, 0, sizeof setup);
    // The target is cancelled.bmp in the temporary directory, in BMP format.
    lstrcpyA(setup.FileName, path);
    setup.Format = TWFF_BMP;
    TripletCall call = {nullptr, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup};
    ASSERT_EQ(HandleSetupFileXfer(call), TWRC_SUCCESS);
    // Escape is used here; the other two transfer tests use the button.
    ProgressCanceller cancel(true);
    EXPECT_EQ(Call(HandleImageFileXfer, nullptr), TWRC_CANCEL);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(PendingAfter(), 0);
}

TEST_F(CancelledTransfers, MemoryEndsTheImage)
{
    ProgressCanceller cancel(false);
    std::vector<uint8_t> buffer(4096);
    TW_UINT16 rc = TWRC_SUCCESS;
    TW_IMAGEMEMXFER xfer;
    // Strips are requested until the result is no longer TWRC_SUCCESS, at most 10000, each into
    // the same 4096-byte buffer that the application owns.
    for (int strip = 0; strip < 10000 && rc == TWRC_SUCCESS; strip++) {
        memset(&xfer, 0, sizeof xfer);
        xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, uint32_t(buffer.size()), buffer.data()};
        rc = Call(HandleImageMemXfer, &xfer);
    }
    EXPECT_EQ(rc, TWRC_CANCEL);
    EXPECT_EQ(PendingAfter(), 0);
    EXPECT_TRUE(LastCommandEndedTheScan());
    // After the cancel the job is neither prepared nor busy, so nothing is left over for a further
    // transfer.
    EXPECT_FALSE(Job.prepared);
    EXPECT_FALSE(Job.busy);
}

} // namespace
