/*
 * Draws the shown prescan or zoom file into the dialog's pane. DrawPreviewImage clears the pane,
 * may recompute automatic tone, opens the file and takes a work buffer. PaintImage then builds a
 * one-row DIB, and PaintRows pulls segments from NextPreviewSegment, spreads them across the
 * display width and blits each finished row once per display line it is owed. The bitmap is
 * published in OneRowBitmap while it exists and is freed, with the global cleared, before
 * PaintImage returns.
 */
#include "scan/preview_image.h"
#include "adjust/tone_state.h"
#include "device/identify.h"
#include "ds/library_strings.h"
#include "ds/work_buffers.h"
#include "res/resource_ids.h"
#include "scan/preview_image_file.h"
#include "scan/preview_image_pixels.h"
#include "scan/scan_window.h"
#include "ui/scan_settings.h"

HGLOBAL OneRowBitmap;

namespace {

// The image starts two pixels in, one past the one-pixel frame; the bitmap header at the block's
// start has to fit in BITMAP_SLACK, since only the row and palette are counted separately.
enum { IMAGE_LEFT = 2, IMAGE_TOP = 2, FRAME_INSET = 1, PALETTE_BYTES = 256 * sizeof(RGBQUAD),
       BITMAP_SLACK = 136, STATUS_SIZE = 64 };
const char kBlankStatus[] = "                         ";   // 25 blanks

void SetStatus(const PreviewTarget &target, int stringId)
{
    char text[STATUS_SIZE];
    LoadLibraryString(stringId, text, sizeof text);
    SetDlgItemTextA(target.dialog, CONTROL_PREVIEW_STATUS, text);
}

// White with a black border, inside the control's outermost pixels.
void ClearPreviewPane(const PreviewTarget &target)
{
    HDC dc = GetDC(target.pane);
    if (dc == nullptr)
        return;
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, FRAME_INSET, FRAME_INSET, target.paneWidth - FRAME_INSET, target.paneHeight - FRAME_INSET);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    ReleaseDC(target.pane, dc);
}

bool ColourModeShown()
{
    return ScanSettings.Mode != MODE_GREY && ScanSettings.Mode != MODE_BW;
}

// Entry 0 of the hue record, when a scanner is there to have set it.
bool HueSatInForce()
{
    return ScannerPresent() &&
           (HueSatValues.Hue[0] != 0 || HueSatValues.Saturation[0] != 0 || HueSatValues.Lightness[0] != 0);
}

// One display row on its way to the pane.
struct RowPainter {
    HDC dc;
    const BITMAPINFO *info;
    uint8_t *row;              // the pixels of the one-row bitmap
    bool greyFile;
    int mode;
    bool hueSat;
    int line;                  // where the next row goes
    int lastLine;              // the display height, or the pane's last inner row
};

void ToneDisplayRow(const RowPainter &p, uint32_t pixels)
{
    if (p.greyFile) {
        ToneGreyRow(p.row, pixels, p.mode);
        return;
    }
    ToneColourRow(p.row, pixels, p.mode);
    // Hue is wrapped into 0 to 359, so -30 becomes 330; saturation and lightness are shifted by
    // 100, so a stored 0 means unchanged.
    if (p.hueSat)
        HueSatRow(p.row, pixels, uint16_t((HueSatValues.Hue[0] % 360 + 360) % 360),
                  uint16_t(HueSatValues.Saturation[0] + 100), uint16_t(HueSatValues.Lightness[0] + 100));
}

// Draws the row at the next display lines; false once the last is drawn.
bool PaintRepeats(RowPainter &p, uint32_t width, uint32_t repeats)
{
    for (uint32_t r = 0; r < repeats; r++) {
        SetDIBitsToDevice(p.dc, IMAGE_LEFT, p.line, width, 1, 0, 0, 0, 1, p.row, p.info, DIB_RGB_COLORS);
        if (p.line >= p.lastLine)
            return false;
        p.line++;
    }
    return true;
}

// A source row may arrive in several segments; repeats is fixed at its first segment and kept
// until its last, where the finished display row is toned and drawn that many times.
void PaintRows(RowPainter &p, PreviewRows &rows, uint32_t sourceRows, uint32_t width, uint32_t height)
{
    RowSpread down = {sourceRows, height, 0};
    PixelSpread across = {rows.pixels, width, 0, 0};
    uint32_t repeats = 0;
    PreviewSegment segment;
    while (NextPreviewSegment(&rows, &segment)) {
        if (segment.rowStart) {
            // With 3 source rows over 2 display rows the carry gives 0, 1 and 1 repeats, so the
            // first row is dropped.
            repeats = NextRowRepeats(down);
            StartDisplayRow(across);
        }
        // A dropped row's segments are still read so the file stays in step, but nothing is
        // spread.
        if (repeats == 0)
            continue;
        if (p.greyFile)
            SpreadGreyPixels(across, segment.bytes, segment.pixels, p.row);
        else
            SpreadColourPixels(across, segment.bytes, segment.pixels, p.row);
        if (!segment.rowEnd)
            continue;
        ToneDisplayRow(p, width);
        // Once the last pane line is drawn, the rest of the file is left unread.
        if (!PaintRepeats(p, width, repeats))
            return;
    }
}

void SetImageStatus(const PreviewTarget &target, bool greyFile)
{
    if (target.zoomed)
        SetStatus(target, greyFile ? IDS_STATUS_GRAY_ZOOM : IDS_STATUS_COLOR_ZOOM);
    else
        SetStatus(target, greyFile ? IDS_STATUS_GRAY_PRESCAN : IDS_STATUS_COLOR_PRESCAN);
}

// Undoes the lock PaintImage took and clears the global so it never names a freed block.
void FreeRowBitmap(HGLOBAL bitmap)
{
    GlobalUnlock(bitmap);
    GlobalFree(bitmap);
    OneRowBitmap = nullptr;
}

// The image itself, drawn with the file open and the work buffer taken.
void PaintImage(const PreviewTarget &target, HANDLE file, const PreviewFileHeader &header, uint8_t *buffer)
{
    HDC dc = GetDC(target.pane);
    if (dc == nullptr)
        return;
    int width, height;
    // Width or height can come out 0 or negative for a small pane or image; painting is then
    // skipped below, but the status text is still set.
    PreviewDisplaySize(target, header, &width, &height);
    bool greyFile = header.layout == PREVIEW_LAYOUT_GREY;
    // An image too small to show still gets a bitmap, so its status text
    // says what the file is.
    HGLOBAL bitmap = BuildOneRowBitmap(greyFile, width > 0 ? width : 1);
    BITMAPINFO *info = bitmap != nullptr ? static_cast<BITMAPINFO *>(GlobalLock(bitmap)) : nullptr;
    if (info == nullptr) {
        if (bitmap != nullptr)
            FreeRowBitmap(bitmap);
        ReleaseDC(target.pane, dc);
        return;
    }
    SetImageStatus(target, greyFile);

    // Nothing strays onto the frame or beyond the pane, whatever the header
    // claims the image covers.
    IntersectClipRect(dc, IMAGE_LEFT, IMAGE_TOP, target.paneWidth - IMAGE_LEFT, target.paneHeight - IMAGE_TOP);
    // The clip rectangle excludes its bottom edge, so in a 100-pixel pane the last drawable row is
    // 97.
    int lastInnerLine = target.paneHeight - IMAGE_TOP - 1;
    RowPainter painter;
    painter.dc = dc;
    painter.info = info;
    // Pixels follow the 40-byte header and, for grey, the 1024-byte palette, the layout
    // BuildOneRowBitmap fills.
    painter.row = reinterpret_cast<uint8_t *>(info) + info->bmiHeader.biSize + (greyFile ? PALETTE_BYTES : 0);
    painter.greyFile = greyFile;
    painter.mode = ScanSettings.Mode;
    painter.hueSat = !greyFile && ColourModeShown() && HueSatInForce();
    painter.line = IMAGE_TOP;
    painter.lastLine = height < lastInnerLine ? height : lastInnerLine;
    if (width > 0 && painter.lastLine >= IMAGE_TOP) {
        PreviewRows rows;
        BeginPreviewRows(&rows, file, header, buffer);
        PaintRows(painter, rows, header.lines, uint32_t(width), uint32_t(height));
    }
    FreeRowBitmap(bitmap);
    ReleaseDC(target.pane, dc);
}

} // namespace

void PreviewDisplaySize(const PreviewTarget &target, const PreviewFileHeader &header, int *width, int *height)
{
    *width = target.zoomed ? int(header.pixels) - 4 : target.paneWidth - 4;
    // A bed length of 0 gives height 0 instead of dividing by zero; otherwise pane 300,
    // displayLength 1100 and bed 1400 give 235, less 3 is 232.
    uint16_t bed = Identification.areaLengthLimit;
    *height = bed == 0 ? 0 : int(double(target.paneHeight) * header.displayLength / bed) - 3;
}

int DrawPreviewImage(const PreviewTarget &target)
{
    if (Job.busy)
        return 0;
    SetDlgItemTextA(target.dialog, CONTROL_PREVIEW_STATUS, kBlankStatus);
    // Automatic tone runs before the pane check, so the tables are recomputed even without a pane,
    // and inversion acts on the freshly written tables.
    if (ScanSettings.Automatic == 0) {
        AutomaticTone(target.zoomed);
        if (ScanSettings.Invert == 1)
            InvertToneTables();
    }
    // GetDC of no window would be the whole screen's.
    if (target.pane == nullptr)
        return 1;
    ClearPreviewPane(target);
    if (ScanSettings.Source == SOURCE_FEEDER)
        return 1;

    PreviewFileHeader header;
    HANDLE file = OpenPreviewFile(target.zoomed, &header);
    if (file == INVALID_HANDLE_VALUE) {
        SetStatus(target, target.zoomed ? IDS_STATUS_NO_ZOOM : IDS_STATUS_NO_PRESCAN);
        return 1;
    }
    // A grey file cannot show a colour mode, so only a status text explains the empty pane.
    if (header.layout == PREVIEW_LAYOUT_GREY && ColourModeShown()) {
        SetStatus(target, target.zoomed ? IDS_STATUS_NO_COLOR_ZOOM : IDS_STATUS_NO_COLOR_PRESCAN);
        CloseHandle(file);
        return 1;
    }
    // The 65535-byte buffer holds a 50000-byte chunk; if none is free, the pane stays cleared. The
    // pop matches this push.
    uint8_t *buffer = PushWorkBuffer(PREVIEW_WORK_BUFFER_BYTES, false);
    if (buffer != nullptr) {
        PaintImage(target, file, header, buffer);
        PopWorkBuffer(false);
    }
    CloseHandle(file);
    return 1;
}

HGLOBAL BuildOneRowBitmap(bool grey, int pixels)
{
    // Cleared first, so any failure below leaves OneRowBitmap null.
    OneRowBitmap = nullptr;
    if (pixels <= 0)
        return nullptr;
    // DIB rows are padded to four bytes: 101 colour pixels are 303 bytes, rounded to 304.
    // Sixty-four bits keep a huge count from wrapping before the size check.
    uint64_t rowBytes = (uint64_t(pixels) * (grey ? 1 : 3) + 3) & ~uint64_t(3);
    uint64_t paletteBytes = grey ? PALETTE_BYTES : 0;
    uint64_t size = rowBytes + paletteBytes + BITMAP_SLACK;
    if (size > 0x7FFFFFFF)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(size));
    if (block == nullptr)
        return nullptr;
    BITMAPINFO *info = static_cast<BITMAPINFO *>(GlobalLock(block));
    if (info == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER &h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = pixels;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = grey ? 8 : 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(rowBytes);
    h.biXPelsPerMeter = 10;
    h.biYPelsPerMeter = 10;
    h.biClrUsed = grey ? 256 : 0;
    h.biClrImportant = 0;
    if (grey) {
        RGBQUAD *palette = info->bmiColors;
        for (int i = 0; i < 256; i++)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    // Returned unlocked; a caller locks it for as long as it uses the pointer.
    GlobalUnlock(block);
    OneRowBitmap = block;
    return block;
}
