// The scans the rest of the source starts: the final scan into the
// temporary scan file, and the prescan and zoom into the preview files.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/library_strings.h"
#include "ds/source_state.h"
#include "scan/acquisition.h"
#include "scan/show_message.h"
#include "scan/temp_files.h"
#include "ui/scan_settings.h"
#include "ui/version_dialogs.h"

// Handle of the scan file in the temp directory; INVALID_HANDLE_VALUE whenever no file is open.
HANDLE TempScanFile = INVALID_HANDLE_VALUE;
// Set only after a finished scan, when the file has been reopened for reading; CloseTempScanFile
// clears it.
bool TempScanFileOpen;
// While set, PrescanOrZoom returns 0 without scanning.
bool TransferInProgress;

namespace {

enum { MSG_SCANNER_NOT_FOUND = 101, MSG_SETUP_ERROR = 107, MSG_NOTHING_TO_SCAN = 111,
       MSG_NO_ROOM = 131, MSG_NO_MEMORY = 205 };
// The preview is scanned into this working file and copied over the preview file only on success,
// so a failed or cancelled scan keeps the old preview.
const char kWorkingFile[] = "~VASP.TMP";
// Lines (2 bytes), pixels (2), a zero byte and the display length (2), as PreviewHeader writes
// them.
enum { PREVIEW_HEADER_SIZE = 7 };

// A stretched line must fit a band; a band of zero lines cannot be read.
bool BandFits()
{
    return BandLines(ImageGeometry.BytesPerLine, ImageGeometry.YEffective, YLimit) >= 1;
}

bool CreateTempScanFile()
{
    char directory[MAX_PATH];
    // A result at least the buffer's size means the path did not fit, and the length returned is
    // the size needed.
    DWORD len = GetTempPathA(sizeof directory, directory);
    if (len == 0 || len >= sizeof directory)
        return false;
    // With 0 as the unique number the call picks a free name and creates the file; CREATE_ALWAYS
    // below then truncates it.
    if (GetTempFileNameA(directory, "VAS", 0, TempScanFilePath) == 0)
        return false;
    // Share mode 0: no other handle can open the file while this one is held.
    TempScanFile = CreateFileA(TempScanFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    return TempScanFile != INVALID_HANDLE_VALUE;
}

void CloseTempScanFile()
{
    if (TempScanFile != INVALID_HANDLE_VALUE)
        CloseHandle(TempScanFile);
    TempScanFile = INVALID_HANDLE_VALUE;
    TempScanFileOpen = false;
}

bool StartWithWaitNotice(HWND owner, uint8_t *block, bool setWindowFirst)
{
    HWND notice = ShowWaitNotice(owner);
    // Short-circuit: when the window must be set first, a failure there skips the start. The
    // notice is removed in every case.
    bool started = (!setWindowFirst || Dev_SetWindow(block) == 0) && Dev_StartScan(block) == 0;
    RemoveWaitNotice(notice);
    return started;
}

} // namespace

double TempDriveFreeKB()
{
    char directory[TEMP_PATH_SIZE];
    if (!TempDirectory(directory, sizeof directory))
        return 0;
    // The root of the temp directory's drive, built from its first character.
    char root[4] = {directory[0], ':', '\\', 0};
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return 0;
    // Multiplied in double, since the byte count passes 32 bits: 1,000,000 free clusters of 8
    // sectors of 512 bytes give 4,096,000,000 bytes, or 4,000,000 KB.
    return double(freeClusters) * sectorsPerCluster * bytesPerSector / 1024.0;
}

int CheckFreeSpace(double imageKB)
{
    // Returns 0 when there is room, 1 once the user has been told there is not.
    if (TempDriveFreeKB() >= imageKB)
        return 0;
    char directory[TEMP_PATH_SIZE] = "C";
    TempDirectory(directory, sizeof directory);
    char text[128];
    // The string's first character is replaced by the temp drive's letter.
    if (LoadLibraryString(MSG_NO_ROOM, text, sizeof text) > 0)
        text[0] = directory[0];
    MessageBoxA(GetActiveWindow(), text, ProductName, MB_OK);
    return 1;
}

int ScanToTempFile()
{
    if (!BandFits()) {
        ShowMessage(GetActiveWindow(), MSG_NO_MEMORY);
        return TEMP_SCAN_FAILED;
    }
    // For example, 3000 bytes per line over 4000 lines is 12,000,000 bytes, about 11,719 KB.
    double imageKB = double(ImageGeometry.BytesPerLine) * ImageGeometry.ImageLength / 1024.0;
    if (CheckFreeSpace(imageKB))
        return TEMP_SCAN_FAILED;
    // Any file left from an earlier scan is closed before a new one is made.
    CloseTempScanFile();
    if (!CreateTempScanFile())
        return TEMP_SCAN_FAILED;
    // A scan that fails leaves no file behind: nobody would delete it.
    if (!StartWithWaitNotice(GetActiveWindow(), ScanBlock, false)) {
        Dev_EndScan();
        CloseTempScanFile();
        DeleteFileA(TempScanFilePath);
        ShowMessage(GetActiveWindow(), MSG_SETUP_ERROR);
        return TEMP_SCAN_FAILED;
    }
    int result = RunScanLoop(SCAN_FINAL, TempScanFile);
    CloseTempScanFile();
    // Any loop result other than LOOP_DONE, stopped or failed, removes the partial file.
    if (result != LOOP_DONE)
        DeleteFileA(TempScanFilePath);
    if (result == LOOP_STOPPED)
        return TEMP_SCAN_CANCELLED;
    if (result != LOOP_DONE)
        return TEMP_SCAN_FAILED;
    // Reopened read-only, so the finished image can be read back through TempScanFile.
    TempScanFile = CreateFileA(TempScanFilePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (TempScanFile == INVALID_HANDLE_VALUE)
        return TEMP_SCAN_FAILED;
    TempScanFileOpen = true;
    return TEMP_SCAN_OK;
}

namespace {

// The display length field: v rows of the pane as 1/100 inch of the bed.
uint16_t DisplayLength(uint32_t v, int paneHeight)
{
    // A pane of no height gives 0 rather than dividing by zero.
    if (paneHeight <= 0)
        return 0;
    // For example, v = 200 rows of a 400-row pane with an area length limit of 1400 gives 700.
    return uint16_t(long(double(v) / paneHeight * Identification.areaLengthLimit));
}

void PutLittle16(uint8_t *at, uint32_t value)
{
    // Low byte first; bits above 16 are dropped.
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// The header of the preview file; lines and pixels after the stretching a
// zoom does, prescans are never stretched.
void PreviewHeader(const PreviewRequest &request, uint8_t header[PREVIEW_HEADER_SIZE])
{
    const ImageGeometryRecord &g = ImageGeometry;
    uint32_t optical = Identification.opticalResolution;
    // Stretching happens only past the optical resolution across or past YLimit down.
    bool stretchX = ScanSettings.XEffective > optical, stretchY = ScanSettings.YEffective > YLimit;
    uint32_t pixels = request.kind == SCAN_ZOOM && stretchX ? g.BytesPerLine : g.DeviceLineLength;
    uint32_t lines = request.kind == SCAN_ZOOM && stretchY ? g.ImageLength : g.DeviceLines;
    // A prescan's display length follows the requested rows rather than the lines scanned.
    uint32_t v = request.kind == SCAN_PRESCAN ? uint32_t(request.prescanRows) : lines;
    PutLittle16(header, lines);
    PutLittle16(header + 2, pixels);
    header[4] = 0;
    PutLittle16(header + 5, DisplayLength(v, request.paneHeight));
}

// Steps 3 to 8 of a preview scan: 1 when the working file holds the image.
int ScanPreviewFile(HWND owner, const PreviewRequest &request, const char *workingPath)
{
    // The wait cursor is set back to the arrow on every way out below.
    SetCursor(WaitCursor);
    HANDLE file = CreateFileA(workingPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetCursor(ArrowCursor);
        ShowMessage(GetActiveWindow(), MSG_NO_MEMORY);
        return 0;
    }
    BuildScanBlock();
    if (!StartWithWaitNotice(owner, ScanBlock, true)) {
        Dev_EndScan();
        SetCursor(ArrowCursor);
        CloseHandle(file);
        ShowMessage(GetActiveWindow(), MSG_SETUP_ERROR);
        return 0;
    }
    Job.busy = true;
    TakeStretchedGeometry();
    if (ImageGeometry.DeviceLines == 0 || ImageGeometry.DeviceLineLength == 0) {
        Dev_EndScan();
        SetCursor(ArrowCursor);
        CloseHandle(file);
        ShowMessage(GetActiveWindow(), MSG_NOTHING_TO_SCAN);
        return 0;
    }
    uint8_t header[PREVIEW_HEADER_SIZE];
    PreviewHeader(request, header);
    DWORD written = 0;
    WriteFile(file, header, sizeof header, &written, nullptr);
    // The header above was written before this, so its pixel count holds the untripled value.
    ImageGeometry.BytesPerLine *= 3;
    int result = RunScanLoop(request.kind, file);
    CloseHandle(file);
    SetCursor(ArrowCursor);
    // 1 only when the loop ran to LOOP_DONE.
    return result == LOOP_DONE ? 1 : 0;
}

} // namespace

int PrescanOrZoom(HWND owner, const PreviewRequest &request)
{
    if (TransferInProgress)
        return 0;
    if (!ScannerStillThere()) {
        Dev_EndScan();
        SetCursor(ArrowCursor);
        // The message shown depends on the transport: its number is added to the base id.
        ShowMessage(GetActiveWindow(), MSG_SCANNER_NOT_FOUND + Identification.transportNumber);
        return 0;
    }
    // The job fields changed for the prescan or zoom are restored below whatever the outcome.
    SavedJobFields saved = SaveJobFields();
    if (request.kind == SCAN_PRESCAN)
        ApplyPrescanJob(request.prescanRows, request.paneHeight);
    else
        ApplyZoomJob(request.region, request.paneWidth, request.paneHeight);
    char working[TEMP_PATH_SIZE], preview[TEMP_PATH_SIZE];
    const char *previewName = request.kind == SCAN_PRESCAN ? Identification.prescanFile : Identification.zoomFile;
    int replaced = 0;
    // Short-circuit: the scan runs only when both temp paths could be built.
    if (TempFilePath(kWorkingFile, working, sizeof working) && TempFilePath(previewName, preview, sizeof preview) &&
        ScanPreviewFile(owner, request, working)) {
        DeleteFileA(preview);
        // 1 only when the copy succeeds; the old preview is already deleted by then.
        replaced = CopyFileA(working, preview, FALSE) ? 1 : 0;
    }
    Job.prescan = false;
    RestoreJobFields(saved);
    Job.busy = false;
    return replaced;
}
