// An application's whole session with the built source, through DS_Entry:
// open, enable without the dialog, negotiate, read the image information
// and take the image by each transfer mechanism, compared with the chart the
// simulated scanner rendered.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <memory>
#include <string>
#include "tests/support/open_source_test.h"
#include "tests/support/reference_image.h"

namespace {

// The five transfers are a native DIB handle, memory into an application buffer by pointer or by
// handle, memory in a source-owned buffer, and a BMP file.
enum Mechanism { NATIVE, MEMORY_POINTER, MEMORY_HANDLE, SOURCE_BUFFER, FILE_BMP };

class Application : public OpenSourceTest {
protected:
    // With the dialog suppressed, enabling must make the source post exactly one message,
    // MSG_XFERREADY.
    void SetUp() override
    {
        OpenSourceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(session->enable(0), TWRC_SUCCESS);
        ASSERT_EQ(session->sent.size(), 1u);
        ASSERT_EQ(session->sent[0].msg, MSG_XFERREADY);
    }
    void TearDown() override
    {
        if (session)
            session->disable();
        OpenSourceTest::TearDown();
    }
    // Mode, resolution and a frame in inches, negotiated while enabled.
    void Negotiate(TW_UINT16 pixelType, TW_UINT32 dpi, TW_INT16 left, TW_INT16 top, TW_INT16 right, TW_INT16 bottom)
    {
        // Both resolutions are FIX32 values and the frame uses whole inches. For example, a frame
        // of 1,1 to 3,2 at 100 dpi gives the 200 by 100 pixels the info checks expect.
        ASSERT_EQ(session->setOne(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), TWRC_SUCCESS);
        ASSERT_EQ(session->setOne(ICAP_XRESOLUTION, TWTY_FIX32, dpi), TWRC_SUCCESS);
        ASSERT_EQ(session->setOne(ICAP_YRESOLUTION, TWTY_FIX32, dpi), TWRC_SUCCESS);
        ASSERT_EQ(session->setOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES), TWRC_SUCCESS);
        TW_IMAGELAYOUT layout = {{{left, 0}, {top, 0}, {right, 0}, {bottom, 0}}, 0, 0, 0};
        ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_SUCCESS);
    }
    // The simulator renders the chart at the same dpi in both directions.
    Bytes Reference(int mode, uint32_t dpi) { return sim.Reference(mode, dpi, dpi); }
    Bytes TakeNative(const TW_IMAGEINFO &info, uint32_t bytesPerLine, bool colour);
    Bytes TakeMemory(Mechanism how, uint32_t bytesPerLine, bool colour);
    Bytes TakeFile(const TW_IMAGEINFO &info, uint32_t bytesPerLine, bool colour);
};

// The handle comes back in a TW_UINT32. Pixels follow the 40-byte header and biClrUsed 4-byte
// palette entries, and each row is padded to 4 bytes, e.g. 25 BW bytes become 28, before
// TopDownRows reorders them.
Bytes Application::TakeNative(const TW_IMAGEINFO &info, uint32_t bytesPerLine, bool colour)
{
    TW_UINT32 handle = 0;
    EXPECT_EQ(session->call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    if (handle == 0)
        return Bytes();
    HGLOBAL block = reinterpret_cast<HGLOBAL>(UINT_PTR(handle));
    const uint8_t *dib = static_cast<const uint8_t *>(GlobalLock(block));
    BITMAPINFOHEADER h;
    memcpy(&h, dib, sizeof h);
    EXPECT_EQ(h.biWidth, info.ImageWidth);
    EXPECT_EQ(h.biHeight, info.ImageLength);
    Bytes image = TopDownRows(dib + 40 + 4 * h.biClrUsed, h.biHeight, bytesPerLine, (bytesPerLine + 3) & ~3u, colour);
    GlobalUnlock(block);
    GlobalFree(block);
    return image;
}

Bytes Application::TakeMemory(Mechanism how, uint32_t bytesPerLine, bool colour)
{
    (void)colour;
    TW_SETUPMEMXFER setup;
    EXPECT_EQ(session->call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // The buffer is three times the minimum size. Only bytesPerLine of each BytesPerRow is kept,
    // dropping row padding.
    uint32_t length = setup.MinBufSize * 3;
    HGLOBAL owned = GlobalAlloc(GMEM_MOVEABLE, length);
    Bytes buffer(length), image;
    TW_UINT16 rc = TWRC_SUCCESS;
    // The loop runs while the source returns success; the last block returns XFERDONE. guard caps
    // a source that never finishes at 100000 calls.
    for (int guard = 0; guard < 100000 && rc == TWRC_SUCCESS; guard++) {
        TW_IMAGEMEMXFER xfer;
        memset(&xfer, 0, sizeof xfer);
        TW_UINT32 flags = how == SOURCE_BUFFER ? TWMF_DSOWNS | TWMF_POINTER
                        : how == MEMORY_HANDLE ? TWMF_APPOWNS | TWMF_HANDLE
                                               : TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory = {flags, length, how == MEMORY_HANDLE ? static_cast<void *>(owned) : buffer.data()};
        rc = session->call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        // For the handle case the rows are read by locking the application's block. Otherwise they
        // are read from TheMem, which the source fills in when it owns the buffer.
        const uint8_t *data = how == MEMORY_HANDLE ? static_cast<uint8_t *>(GlobalLock(owned))
                                                   : static_cast<uint8_t *>(xfer.Memory.TheMem);
        for (uint32_t r = 0; r < xfer.Rows; r++)
            image.insert(image.end(), data + r * xfer.BytesPerRow, data + r * xfer.BytesPerRow + bytesPerLine);
        if (how == MEMORY_HANDLE)
            GlobalUnlock(owned);
    }
    EXPECT_EQ(rc, TWRC_XFERDONE);
    GlobalFree(owned);
    return image;
}

// The file name sits in the temporary directory. The file is deleted once read, and a file shorter
// than the 54 bytes of BMP headers yields empty Bytes.
Bytes Application::TakeFile(const TW_IMAGEINFO &info, uint32_t bytesPerLine, bool colour)
{
    TW_SETUPFILEXFER setup;
    memset(&setup, 0, sizeof setup);
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    lstrcatA(path, "application test.bmp");
    lstrcpyA(setup.FileName, path);
    setup.Format = TWFF_BMP;
    EXPECT_EQ(session->call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    EXPECT_EQ(session->call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE)
        << "the file transfer passes no data";
    std::string file = ReadWholeFile(path);
    DeleteFileA(path);
    if (file.size() < 54)
        return Bytes();
    uint32_t offBits;
    // Byte 10 of a BMP file holds the offset of the pixel data. The size must equal that offset
    // plus padded rows times image length.
    memcpy(&offBits, &file[10], 4);
    EXPECT_EQ(file.size(), offBits + size_t((bytesPerLine + 3) & ~3u) * info.ImageLength);
    return TopDownRows(reinterpret_cast<const uint8_t *>(file.data()) + offBits, info.ImageLength, bytesPerLine,
                   (bytesPerLine + 3) & ~3u, colour);
}

// Three pixel types by five mechanisms make 15 transfers from one open session, each ended with
// ENDXFER.
TEST_F(Application, EveryModeByEveryMechanismIsTheScannedChart)
{
    const struct {
        TW_UINT16 pixelType;
        int mode;
        int bitsPerPixel;
    } modes[] = {{TWPT_RGB, 0, 24}, {TWPT_GRAY, 1, 8}, {TWPT_BW, 2, 1}};
    const Mechanism mechanisms[] = {NATIVE, MEMORY_POINTER, MEMORY_HANDLE, SOURCE_BUFFER, FILE_BMP};
    for (auto &m : modes)
        for (Mechanism how : mechanisms) {
            SCOPED_TRACE(testing::Message() << "pixel type " << m.pixelType << " mechanism " << how);
            Negotiate(m.pixelType, 100, 1, 1, 3, 2);
            TW_IMAGEINFO info;
            ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
            EXPECT_EQ(info.ImageWidth, 200);
            EXPECT_EQ(info.ImageLength, 100);
            EXPECT_EQ(info.BitsPerPixel, m.bitsPerPixel);
            // For example, 200 pixels give 600 bytes in RGB, 200 in grey and 25 in BW.
            uint32_t bytesPerLine = (info.ImageWidth * m.bitsPerPixel + 7) / 8;
            bool colour = m.mode == 0;
            Bytes got = how == NATIVE     ? TakeNative(info, bytesPerLine, colour)
                      : how == FILE_BMP   ? TakeFile(info, bytesPerLine, colour)
                                          : TakeMemory(how, bytesPerLine, colour);
            EXPECT_TRUE(got == Reference(m.mode, 100));
            // The count starts at 9, so 0 proves the source wrote it.
            TW_PENDINGXFERS pending = {9, 0};
            EXPECT_EQ(session->call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
            EXPECT_EQ(pending.Count, 0);
        }
    EXPECT_TRUE(boxes.boxes().empty());
}

// Nothing of a scan prepared in one session reaches the next: after a
// disable, or a close and a new open (even one closed with no structure at
// all), the image information and the image are those of what the
// application negotiated afresh.
TEST_F(Application, APreparedScanDoesNotOutliveItsSession)
{
    // Each ending follows an RGB 2 by 1 inch negotiation. The grey 1 by 2 inch scan afterwards
    // must give 100 by 200 pixels and the grey reference, with differing bytes counted.
    const struct {
        const char *how;
        bool reopen;
        bool nullData;
    } endings[] = {{"disable", false, false}, {"close", true, false}, {"close without data", true, true}};
    for (auto &e : endings) {
        SCOPED_TRACE(e.how);
        Negotiate(TWPT_RGB, 100, 1, 1, 3, 2);
        TW_IMAGEINFO info;
        ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        EXPECT_EQ(info.PixelType, TWPT_RGB);
        void *data = nullptr;
        // ShowUI and ModalUI are 0. In the null case DISABLEDS, and CLOSEDS after it, get no
        // structure at all.
        TW_USERINTERFACE ui = {0, 0, session->parent};
        if (!e.nullData)
            data = &ui;
        ASSERT_EQ(session->call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, data), TWRC_SUCCESS);
        if (e.reopen) {
            ASSERT_EQ(e.nullData ? session->call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr) : session->close(),
                      TWRC_SUCCESS);
            ASSERT_EQ(session->open(), TWRC_SUCCESS);
        }
        session->sent.clear();
        ASSERT_EQ(session->enable(0), TWRC_SUCCESS);
        Negotiate(TWPT_GRAY, 100, 1, 1, 2, 3);
        ASSERT_EQ(session->call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        EXPECT_EQ(info.PixelType, TWPT_GRAY);
        EXPECT_EQ(info.ImageWidth, 100);
        EXPECT_EQ(info.ImageLength, 200);
        // Grey at 100 pixels wide is 100 bytes a line.
        Bytes got = TakeNative(info, 100, false), want = Reference(1, 100);
        EXPECT_EQ(got.size(), want.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.size() && i < want.size(); i++)
            differ += got[i] != want[i];
        EXPECT_EQ(differ, 0u);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
