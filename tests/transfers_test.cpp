// Native, file and memory transfers on the library's own code, from the
// simulated scanner: the bitmaps and strips the application receives, and
// what bad buffers and cancels give.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "adjust/tone_state.h"
#include "device/aspi_library.h"
#include "device/identify.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "ds/transfer_setup.h"
#include "ds/triplets.h"
#include "ds/work_buffers.h"
#include "scan/acquisition.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "tests/support/msgbox_capture.h"
#include "tests/support/reference_image.h"
#include "tests/support/simulator.h"
#include "ui/scan_settings.h"

namespace {

class Transfers : public ::testing::Test {
protected:
    // Attaches the library to the test executable's own module, then identifies the simulated
    // scanner with ASPI unloaded first. Tone, hue/saturation, job flags and scan settings are
    // reset so that no test inherits another's scan. Each test starts from a grey 300 dpi area of
    // width 100 and length 50, in the 1/100 inch units noted on NativeCase.
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        ASSERT_TRUE(IdentifySimulatedScanner(sim));
        ResetToneState();
        DecodeHueSatValues();
        // A default-constructed JobFlags clears Job.prepared, which the native test later expects
        // to be false after each transfer.
        Job = JobFlags();
        SourceState = 6;
        ScanSettings.Brightness = 128;
        ScanSettings.Flip = ScanSettings.Filter = 0;
        ScanSettings.Source = SOURCE_REFLECTIVE;
        Area(100, 100, 100, 50);
        Mode(MODE_GREY, 300);
    }
    // Frees any buffer the source lent during a source-owned memory transfer, so it does not
    // outlive the test, and unloads ASPI again.
    void TearDown() override
    {
        ReleaseMemoryTransferBuffer();
        AspiUnload();
        SourceState = 3;
    }
    void Area(int left, int top, int width, int length)
    {
        ScanSettings.Left = left;
        ScanSettings.Top = top;
        ScanSettings.Width = width;
        ScanSettings.Length = length;
    }
    // Resolution and both effective resolutions are kept equal, because ExpectedRows builds its
    // reference from XEffective and YEffective rather than from Resolution.
    void Mode(int mode, uint16_t resolution)
    {
        ScanSettings.Mode = mode;
        ScanSettings.Resolution = ScanSettings.XEffective = ScanSettings.YEffective = resolution;
    }
    // Builds a DG_IMAGE triplet with DAT left at 0 and calls the handler directly, so no dispatch
    // on DAT takes place. The message defaults to MSG_GET.
    static TW_UINT16 Call(TripletHandler handler, void *data, TW_UINT16 msg = MSG_GET)
    {
        TripletCall call = {nullptr, DG_IMAGE, 0, msg, data};
        return handler(call);
    }
    // The expected rows of the last scan, packed, top row first.
    Bytes ExpectedRows()
    {
        // The simulator reports the window and tone of the scan it last served. Expected then
        // rebuilds the packed rows from these, together with the current mode, flip, effective
        // resolutions and YLimit, so ScanSettings must still describe that scan when this runs.
        ChartWindow w;
        ChartTone tone;
        EXPECT_EQ(sim.lastScan(&w, &tone), 0);
        return Expected(w, tone, ScanSettings.Mode, ScanSettings.Flip != 0, ScanSettings.XEffective,
                        ScanSettings.YEffective, YLimit);
    }
    // Bottom-up rows of a bitmap with the given stride back to packed top-down
    // rows, blue and red swapped back for colour.
    static Bytes Unbitmap(const uint8_t *pixels, uint32_t rows, uint32_t bytesPerLine, uint32_t stride, bool colour)
    {
        Bytes out;
        for (uint32_t r = 0; r < rows; r++) {
            // DIB rows are stored bottom-up, so output row r reads stored row rows-1-r; with 40
            // rows, output row 0 comes from stored row 39.
            const uint8_t *row = pixels + size_t(rows - 1 - r) * stride;
            // Every byte between bytesPerLine and stride must be zero padding.
            for (uint32_t i = 0; i < stride; i++)
                EXPECT_TRUE(i < bytesPerLine || row[i] == 0) << "pad bytes are zero";
            // For colour, byte i reads row[i - k + 2 - k] with k = i % 3, which swaps the first
            // and third byte of each pixel. For example, i=3 reads 5, i=4 reads 4 and i=5 reads 3.
            for (uint32_t i = 0; i < bytesPerLine; i++)
                out.push_back(colour ? row[i - i % 3 + 2 - i % 3] : row[i]);
        }
        return out;
    }
    Simulator sim;
    MessageBoxCapture boxes;
};

struct NativeCase {
    int mode;
    uint16_t resolution;
    // The area width for the case, which the source turns into ImageWidth at the given resolution.
    int width;            // 1/100 inch
    // colours is the expected biClrUsed (0 when there is no palette) and bits is the expected
    // biBitCount.
    uint32_t colours, bits;
};

TEST_F(Transfers, NativeBitmapsAreBottomUpWithTheirPalette)
{
    const NativeCase cases[] = {
        {MODE_COLOUR, 300, 100, 0, 24},
        {MODE_GREY, 300, 101, 256, 8},
        {MODE_BW, 300, 97, 2, 1},
        {MODE_BW, 75, 2, 2, 1},   // one pixel wide: 3 pad bytes a row
    };
    for (const NativeCase &c : cases) {
        // Mode times 1000 plus width gives each case its own number in failure traces, since every
        // width here is below 1000.
        SCOPED_TRACE(c.mode * 1000 + c.width);
        Mode(c.mode, c.resolution);
        Area(100, 100, c.width, 40);
        TW_IMAGEINFO info;
        // ImageInfo goes first, and the bitmap header's width and height must match what it
        // reported.
        ASSERT_EQ(Call(HandleImageInfo, &info), TWRC_SUCCESS);
        TW_UINT32 handle = 0;
        ASSERT_EQ(Call(HandleImageNativeXfer, &handle), TWRC_XFERDONE);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(LastTransferResult, TWRC_XFERDONE);
        // The handle comes back in a TW_UINT32 and is widened through UINT_PTR before it is used
        // as an HGLOBAL.
        HGLOBAL block = reinterpret_cast<HGLOBAL>(UINT_PTR(handle));
        // The lock count must be zero so that the application's own GlobalLock/GlobalUnlock pair
        // is balanced.
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "handed over unlocked";
        const uint8_t *dib = static_cast<const uint8_t *>(GlobalLock(block));
        BITMAPINFOHEADER h;
        memcpy(&h, dib, sizeof h);
        // 40 is the size of BITMAPINFOHEADER, so the palette begins right after it at byte 40.
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, info.ImageWidth);
        EXPECT_EQ(h.biHeight, info.ImageLength);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biClrUsed, c.colours);
        // Pixels per metre use integer division: at 300 dpi, 3000000/254 gives 11811.
        EXPECT_EQ(h.biXPelsPerMeter, LONG(c.resolution * 10000 / 254));
        // One line takes 3 bytes per pixel in colour, 1 byte per pixel in grey and 1 bit per pixel
        // in black and white.
        uint32_t bytesPerLine = c.mode == MODE_COLOUR ? 3 * info.ImageWidth
                              : c.mode == MODE_GREY   ? info.ImageWidth
                                                      : info.ImageWidth / 8;
        // Rows are padded to a multiple of 4 bytes, so a 101-byte line takes 104 and a 1-byte line
        // takes 4.
        uint32_t stride = (bytesPerLine + 3) & ~3u;
        EXPECT_EQ(h.biSizeImage, stride * h.biHeight);
        const uint8_t *palette = dib + 40;
        // Palette entries are 4 bytes each. The last entry's first byte must be 255 and the first
        // entry's fourth byte must be 0; colour has no palette at all.
        if (c.colours) {
            EXPECT_EQ(palette[4 * (c.colours - 1)], 255);
            EXPECT_EQ(palette[3], 0);
        }
        // The pixels start right after the 4*colours bytes of the palette.
        Bytes rows = Unbitmap(palette + 4 * c.colours, h.biHeight, bytesPerLine, stride, c.mode == MODE_COLOUR);
        EXPECT_TRUE(rows == ExpectedRows());
        GlobalUnlock(block);
        GlobalFree(block);
        // After each native transfer the job is no longer prepared and the temporary scan file is
        // deleted, so the next case scans anew.
        EXPECT_FALSE(Job.prepared);
        EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES) << "the scan file is gone";
    }
    // None of the cases may raise a message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Transfers, FileTransferWritesABmpFile)
{
    // The file name contains a space and lies in the user's temp directory.
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    lstrcatA(path, "transfer test.bmp");
    const struct {
        int mode;
        uint32_t offBits;
    } cases[] = {{MODE_BW, 62}, {MODE_GREY, 1078}, {MODE_COLOUR, 54}};
    for (auto &c : cases) {
        Mode(c.mode, 200);
        TW_SETUPFILEXFER setup;
        memset(&setup, 0, sizeof setup);
        lstrcpyA(setup.FileName, path);
        setup.Format = TWFF_BMP;
        TripletCall call = {nullptr, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup};
        // MSG_SET records the file name and format that the image file transfer then writes to. No
        // ImageInfo call is made before the transfer here.
        ASSERT_EQ(HandleSetupFileXfer(call), TWRC_SUCCESS);
        char dummy[4];
        // A file transfer takes no data, so a small dummy buffer is passed.
        ASSERT_EQ(Call(HandleImageFileXfer, dummy), TWRC_XFERDONE);
        HANDLE f = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD size = GetFileSize(f, nullptr), got;
        Bytes file(size);
        ReadFile(f, file.data(), size, &got, nullptr);
        CloseHandle(f);
        // The file must be longer than 54 bytes so that both headers read below lie inside it.
        ASSERT_GT(size, 54u);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        uint32_t bfSize, offBits;
        // bfSize is at byte 2 and bfOffBits at byte 10 of the 14-byte file header; the info header
        // follows at byte 14.
        memcpy(&bfSize, &file[2], 4);
        memcpy(&offBits, &file[10], 4);
        EXPECT_EQ(bfSize, size);
        EXPECT_EQ(offBits, c.offBits);
        BITMAPINFOHEADER h;
        memcpy(&h, &file[14], sizeof h);
        // ImageGeometry still describes the image just written, so its BytesPerLine gives the
        // unpadded row width.
        uint32_t bytesPerLine = ImageGeometry.BytesPerLine;
        uint32_t stride = (bytesPerLine + 3) & ~3u;
        EXPECT_EQ(size, offBits + stride * h.biHeight);
        EXPECT_TRUE(Unbitmap(&file[offBits], h.biHeight, bytesPerLine, stride, c.mode == MODE_COLOUR) ==
                    ExpectedRows());
        // The file is deleted so that each mode writes a fresh file.
        DeleteFileA(path);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Transfers, FileTransferWithoutASetUpFailsAndLeavesNothing)
{
    // Clearing the format and name stands for a session in which SETUPFILEXFER was never sent.
    FileTransferFormat = 0;
    FileTransferName[0] = 0;
    char dummy[4];
    EXPECT_EQ(Call(HandleImageFileXfer, dummy), TWRC_FAILURE);
    // The expectation is TWCC_BADCAP, one message box, and no temporary scan file left behind.
    EXPECT_EQ(ConditionCode, TWCC_BADCAP);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "General failure in response to DAT_IMAGEFILEXFER.  不適当な機能によるエラー。");
    EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Transfers, FileTransferIntoAMissingDirectoryIsADiskError)
{
    TW_SETUPFILEXFER setup;
    memset(&setup, 0, sizeof setup);
    // The setup accepts a path whose directory does not exist; the failure only appears when the
    // transfer tries to write.
    lstrcpyA(setup.FileName, "C:\\no such directory\\image.bmp");
    setup.Format = TWFF_BMP;
    TripletCall call = {nullptr, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup};
    ASSERT_EQ(HandleSetupFileXfer(call), TWRC_SUCCESS);
    char dummy[4];
    EXPECT_EQ(Call(HandleImageFileXfer, dummy), TWRC_FAILURE);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "General failure in response to DAT_IMAGEFILEXFER.  ディスクアクセスエラー。");
    EXPECT_EQ(GetFileAttributesA(TempScanFilePath), INVALID_FILE_ATTRIBUTES);
}

// A whole image through memory strips, with the buffer the test names.
struct MemoryRun {
    Bytes rows;             // packed, top-down
    // Rows reported by each strip, in call order.
    std::vector<uint32_t> stripRows;
    // Return code of the last call, the one that ended the loop.
    TW_UINT16 last;
};

// Adds a loop that drains one image through repeated memory transfers, plus a Prepare that issues
// ImageInfo first.
class MemoryTransfers : public Transfers {
protected:
    // Calls HandleImageMemXfer until it returns something other than TWRC_SUCCESS, with a guard of
    // 10000 strips. From each strip it keeps BytesPerLine bytes out of every BytesPerRow-wide row.
    MemoryRun Run(TW_UINT32 flags, uint32_t length, bool handleBuffer)
    {
        MemoryRun run;
        // A movable block is allocated only for the application-handle case; in every other case
        // TheMem points at pointerBuffer.
        HGLOBAL owned = handleBuffer ? GlobalAlloc(GMEM_MOVEABLE, length) : nullptr;
        // The buffer gets 16 spare bytes filled with 0xEE, and the byte at index length must stay
        // 0xEE after each application-pointer strip.
        Bytes pointerBuffer(length + 16, 0xEE);
        uint32_t stride = (ImageGeometry.BytesPerLine + 3) & ~3u;
        uint32_t expectedOffset = 0;
        for (int guard = 0; guard < 10000; guard++) {
            TW_IMAGEMEMXFER xfer;
            memset(&xfer, 0, sizeof xfer);
            xfer.Memory.Flags = flags;
            xfer.Memory.Length = length;
            xfer.Memory.TheMem = handleBuffer ? static_cast<void *>(owned) : pointerBuffer.data();
            run.last = Call(HandleImageMemXfer, &xfer);
            stride = xfer.BytesPerRow;
            // YOffset must equal the sum of the rows already received: strips of 13 rows give
            // offsets 0, 13 and 26.
            EXPECT_EQ(xfer.YOffset, expectedOffset);
            expectedOffset += xfer.Rows;
            run.stripRows.push_back(xfer.Rows);
            const uint8_t *data = nullptr;
            // A source-owned strip arrives in the pointer or handle the source put into TheMem. An
            // application-owned strip arrives in the test's own buffer.
            if (flags & TWMF_DSOWNS)
                data = flags & TWMF_POINTER ? static_cast<uint8_t *>(xfer.Memory.TheMem)
                                            : static_cast<uint8_t *>(GlobalLock(xfer.Memory.TheMem));
            else
                data = handleBuffer ? static_cast<uint8_t *>(GlobalLock(owned)) : pointerBuffer.data();
            // BytesWritten counts whole padded rows.
            EXPECT_EQ(xfer.BytesWritten, xfer.Rows * stride);
            for (uint32_t r = 0; r < xfer.Rows; r++)
                run.rows.insert(run.rows.end(), data + r * stride, data + r * stride + ImageGeometry.BytesPerLine);
            if (!(flags & TWMF_DSOWNS) && !handleBuffer) {
                EXPECT_EQ(pointerBuffer[length], 0xEE) << "wrote past the application's buffer";
            }
            // Unlocks exactly what was locked above: the application's handle, or the source's
            // handle.
            if (handleBuffer || ((flags & TWMF_DSOWNS) && !(flags & TWMF_POINTER)))
                GlobalUnlock(handleBuffer ? owned : xfer.Memory.TheMem);
            if (run.last != TWRC_SUCCESS)
                break;
        }
        if (owned)
            GlobalFree(owned);
        return run;
    }
    void Prepare()
    {
        TW_IMAGEINFO info;
        ASSERT_EQ(Call(HandleImageInfo, &info), TWRC_SUCCESS);
    }
};

// Every buffer kind is run in all three modes. The source-handle case asks for 65535 bytes and
// leaves handle false, because the source supplies that handle itself.
TEST_F(MemoryTransfers, StripsOfEveryBufferKindMakeTheImage)
{
    const struct {
        const char *name;
        TW_UINT32 flags;
        uint32_t length;
        bool handle;
    } cases[] = {
        {"application pointer", TWMF_APPOWNS | TWMF_POINTER, 4000, false},
        {"application handle", TWMF_APPOWNS | TWMF_HANDLE, 2500, true},
        {"source pointer", TWMF_DSOWNS | TWMF_POINTER, 3000, false},
        {"source handle", TWMF_DSOWNS | TWMF_HANDLE, 65535, false},
    };
    for (auto &c : cases) {
        for (int mode : {MODE_COLOUR, MODE_GREY, MODE_BW}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            Mode(mode, 150);
            Area(100, 100, 97, 60);
            Prepare();
            uint32_t stride = (ImageGeometry.BytesPerLine + 3) & ~3u;
            MemoryRun run = Run(c.flags, c.length, c.handle);
            EXPECT_EQ(run.last, TWRC_XFERDONE);
            // Capacity is the number of whole padded rows the requested length holds; for example,
            // 2500 bytes with a 300-byte stride holds 8.
            uint32_t capacity = c.length / stride;
            for (uint32_t rows : run.stripRows) {
                // Each strip must carry at least one row and never more than fit.
                EXPECT_GE(rows, 1u);
                EXPECT_LE(rows, capacity);
            }
            EXPECT_TRUE(run.rows == ExpectedRows());
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MemoryTransfers, BuffersThatCannotHoldALineAreRefused)
{
    Mode(MODE_GREY, 300);
    Prepare();
    // Lengths 0, 1 and BytesPerLine are each expected to be refused with TWRC_CANCEL, zero rows
    // and one message box.
    for (uint32_t length : {0u, 1u, ImageGeometry.BytesPerLine}) {
        SCOPED_TRACE(length);
        // The captured boxes are cleared so that each length is checked for exactly one box.
        boxes.clear();
        Bytes buffer(16);
        TW_IMAGEMEMXFER xfer;
        memset(&xfer, 0, sizeof xfer);
        xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, length, buffer.data()};
        EXPECT_EQ(Call(HandleImageMemXfer, &xfer), TWRC_CANCEL);
        EXPECT_EQ(xfer.Rows, 0u);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "メモリが足りません");
        // A fresh ImageInfo runs before the next length is tried.
        Prepare();
    }
}

TEST_F(MemoryTransfers, LengthsBeyond16BitsAreUsedUpTo65535)
{
    Mode(MODE_GREY, 300);
    Area(100, 100, 200, 200);
    Prepare();
    uint32_t stride = (ImageGeometry.BytesPerLine + 3) & ~3u;
    // The requested length exceeds 16 bits. The first strip must be sized from 65535: with a
    // 600-byte stride that gives 109 rows, not the 113 that 65536+2400 bytes would hold.
    MemoryRun run = Run(TWMF_APPOWNS | TWMF_POINTER, 65536 + 4 * stride, false);
    EXPECT_EQ(run.last, TWRC_XFERDONE);
    EXPECT_EQ(run.stripRows[0], 65535 / stride);
    EXPECT_TRUE(run.rows == ExpectedRows());
}

TEST_F(MemoryTransfers, BadBuffersFailWithoutTouchingMemory)
{
    Mode(MODE_GREY, 300);
    Prepare();
    TW_IMAGEMEMXFER xfer;
    memset(&xfer, 0, sizeof xfer);
    // An application handle flag with a null handle must fail.
    xfer.Memory = {TWMF_APPOWNS | TWMF_HANDLE, 4000, nullptr};
    EXPECT_EQ(Call(HandleImageMemXfer, &xfer), TWRC_FAILURE) << "null handle";
    Prepare();
    // Flags that name neither a pointer nor a handle must fail, and so must the same call sent as
    // MSG_SET.
    xfer.Memory = {TWMF_APPOWNS, 4000, nullptr};
    EXPECT_EQ(Call(HandleImageMemXfer, &xfer), TWRC_FAILURE) << "neither pointer nor handle";
    EXPECT_EQ(Call(HandleImageMemXfer, &xfer, MSG_SET), TWRC_FAILURE);
    // These three failures together leave exactly one message box, carrying the protocol-error
    // text.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "General failure in response to DAT_IMAGEMEMXFER.  プロトコルエラー。");
}

TEST_F(Transfers, NoScannerGivesFailureForNativeAndCancelForMemory)
{
    // Unloading ASPI and identifying with null leaves no scanner present.
    AspiUnload();
    Identify(nullptr);
    ASSERT_FALSE(ScannerPresent());
    TW_IMAGEINFO info;
    ASSERT_EQ(Call(HandleImageInfo, &info), TWRC_FAILURE) << "no image to describe";
    TW_UINT32 handle = 0xDEAD;
    EXPECT_EQ(Call(HandleImageNativeXfer, &handle), TWRC_FAILURE);
    TW_IMAGEMEMXFER xfer;
    memset(&xfer, 0, sizeof xfer);
    Bytes buffer(4000);
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, 4000, buffer.data()};
    // With no scanner, a memory transfer ends in TWRC_CANCEL with zero rows, while native and info
    // calls fail.
    EXPECT_EQ(Call(HandleImageMemXfer, &xfer), TWRC_CANCEL);
    EXPECT_EQ(xfer.Rows, 0u);
    SourceState = 5;
    // The native call also fails with SourceState at 5. The single box expected carries the native
    // transfer's out-of-sequence text.
    EXPECT_EQ(Call(HandleImageNativeXfer, &handle), TWRC_FAILURE);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "General failure in response to DAT_IMAGENATIVEXFER.  DG DAT MSG is out of expected sequence.");
}

// A buffer the source lends is allocated for the first strip's Length; a
// later strip asking for more gets what the buffer holds, never more.
TEST_F(MemoryTransfers, ALentBufferIsNeverOverrun)
{
    // Runs once with a source-lent pointer and once with a source-lent handle.
    for (TW_UINT32 kind : {TW_UINT32(TWMF_POINTER), TW_UINT32(TWMF_HANDLE)}) {
        SCOPED_TRACE(kind);
        Mode(MODE_COLOUR, 150);
        Area(100, 100, 200, 150);
        Prepare();
        uint32_t stride = (ImageGeometry.BytesPerLine + 3) & ~3u;
        // The first strip asks for two padded rows plus 5 bytes. The later strips ask for more, up
        // to 0xFFFFFFFF, which is reused for every strip from the fifth on.
        const uint32_t lengths[] = {2 * stride + 5, 65535, 70000, 40000, 0xFFFFFFFFu};
        Bytes rows;
        TW_UINT16 rc = TWRC_SUCCESS;
        for (int strip = 0; rc == TWRC_SUCCESS && strip < 1000; strip++) {
            TW_IMAGEMEMXFER xfer;
            memset(&xfer, 0, sizeof xfer);
            xfer.Memory.Flags = TWMF_DSOWNS | kind;
            xfer.Memory.Length = lengths[strip < 4 ? strip : 4];
            rc = Call(HandleImageMemXfer, &xfer);
            // Since the lent buffer was sized for the first request, no strip may carry more than
            // the 2 whole rows it holds.
            EXPECT_LE(xfer.Rows, 2u) << "strip " << strip;
            // The process heap is checked after each strip to detect any write past the lent
            // block.
            ASSERT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr)) << "strip " << strip;
            const uint8_t *data = static_cast<const uint8_t *>(
                kind == TWMF_POINTER ? xfer.Memory.TheMem : GlobalLock(xfer.Memory.TheMem));
            for (uint32_t r = 0; r < xfer.Rows; r++)
                rows.insert(rows.end(), data + r * stride, data + r * stride + ImageGeometry.BytesPerLine);
            if (kind == TWMF_HANDLE)
                GlobalUnlock(xfer.Memory.TheMem);
        }
        EXPECT_EQ(rc, TWRC_XFERDONE);
        EXPECT_TRUE(rows == ExpectedRows());
    }
}

// The image being read keeps its shape whatever changes between its strips:
// the pixel type and resolutions an application sets, a prescan the dialog
// asks for. The application's buffer is never written outside its bounds.
TEST_F(MemoryTransfers, AnImageKeepsItsShapeBetweenStrips)
{
    Mode(MODE_COLOUR, 150);
    Area(100, 100, 200, 150);
    Prepare();
    // The application buffer holds exactly three padded rows.
    const uint32_t stride = (ImageGeometry.BytesPerLine + 3) & ~3u, length = 3 * stride;
    // Filling with 0xEE puts 32 guard bytes on each side of the buffer.
    Bytes guarded(length + 64, 0xEE), rows;
    uint8_t *buffer = guarded.data() + 32;
    TW_UINT16 rc = TWRC_SUCCESS;
    Bytes expected;
    for (int strip = 0; rc == TWRC_SUCCESS && strip < 1000; strip++) {
        TW_IMAGEMEMXFER xfer;
        memset(&xfer, 0, sizeof xfer);
        xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, length, buffer};
        rc = Call(HandleImageMemXfer, &xfer);
        for (uint32_t r = 0; r < xfer.Rows; r++)
            rows.insert(rows.end(), buffer + r * stride, buffer + r * stride + ImageGeometry.BytesPerLine);
        if (strip == 0) {
            // The reference is taken before the settings change, because ExpectedRows reads the
            // current mode and effective resolutions.
            expected = ExpectedRows();
            Mode(MODE_GREY, 300);
            PreviewRequest prescan = {SCAN_PRESCAN, 240, 350, 350, {}};
            // A prescan requested while the image is being read must return 0.
            EXPECT_EQ(PrescanOrZoom(nullptr, prescan), 0) << "no prescan while an image is read";
        }
        // Both guard bands are checked after every strip, not only at the end.
        for (int i = 0; i < 32; i++) {
            ASSERT_EQ(guarded[i], 0xEE) << "written before the buffer, strip " << strip;
            ASSERT_EQ(guarded[32 + length + i], 0xEE) << "written past the buffer, strip " << strip;
        }
    }
    EXPECT_EQ(rc, TWRC_XFERDONE);
    // Rows read after the change must still match the colour, 150 dpi reference.
    EXPECT_TRUE(rows == expected);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A native transfer in the middle of a memory transfer's image ends that
// image; the next memory transfer starts a new one from its first row.
TEST_F(MemoryTransfers, ANativeTransferEndsAHalfReadImage)
{
    Mode(MODE_GREY, 150);
    Area(100, 100, 200, 150);
    Prepare();
    const uint32_t stride = (ImageGeometry.BytesPerLine + 3) & ~3u;
    Bytes buffer(4 * stride);
    TW_IMAGEMEMXFER xfer;
    memset(&xfer, 0, sizeof xfer);
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, 4 * stride, buffer.data()};
    // One strip of four rows leaves the image half read.
    ASSERT_EQ(Call(HandleImageMemXfer, &xfer), TWRC_SUCCESS);
    TW_UINT32 handle = 0;
    // The native transfer succeeds in the middle of that image.
    ASSERT_EQ(Call(HandleImageNativeXfer, &handle), TWRC_XFERDONE);
    // The test owns the returned bitmap and frees it.
    GlobalFree(reinterpret_cast<HGLOBAL>(UINT_PTR(handle)));
    Prepare();
    // Run checks that the first YOffset is 0, so this confirms the new image starts from its first
    // row.
    MemoryRun run = Run(TWMF_APPOWNS | TWMF_POINTER, 4 * stride, false);
    EXPECT_EQ(run.last, TWRC_XFERDONE);
    EXPECT_TRUE(run.rows == ExpectedRows());
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
