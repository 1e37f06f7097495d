/*
 * Computes the padded row stride, image size and palette length of a device-independent bitmap
 * from the shared ImageGeometry record. WriteBitmapInfo takes the layout that ImageBitmapLayout
 * returns and writes a BITMAPINFOHEADER followed by a grey palette into the caller's buffer.
 */
#include "ds/bitmap_header.h"
#include <string.h>
#include "scan/scan_window.h"

BitmapLayout ImageBitmapLayout()
{
    const ImageGeometryRecord &g = ImageGeometry;
    BitmapLayout layout;
    // Rows are padded to a multiple of four bytes, so 10 bytes per line round up to 12.
    layout.stride = (g.BytesPerLine + 3) & ~3u;
    layout.imageSize = uint64_t(layout.stride) * g.ImageLength;
    layout.colours = g.Kind == KIND_BW ? 2 : g.Kind == KIND_GREY ? 256 : 0;
    layout.paletteBytes = 4 * layout.colours;
    return layout;
}

void WriteBitmapInfo(uint8_t *at, const BitmapLayout &layout)
{
    const ImageGeometryRecord &g = ImageGeometry;
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = LONG(g.ImageWidth);
    header.biHeight = LONG(g.ImageLength);
    header.biPlanes = 1;
    header.biBitCount = WORD(g.BitsPerPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(layout.imageSize);
    // Dots per inch become dots per metre here: 300 gives 3000000 / 254 = 11811.
    header.biXPelsPerMeter = LONG(g.XResolution * 10000 / 254);
    header.biYPelsPerMeter = LONG(g.YResolution * 10000 / 254);
    header.biClrUsed = layout.colours;
    memcpy(at, &header, sizeof header);
    uint8_t *palette = at + sizeof header;
    for (uint32_t i = 0; i < layout.colours; i++) {
        // Black and white gets two entries, 0 and 255. Grey gets 256 entries from 0 to 255.
        uint8_t level = uint8_t(layout.colours == 2 ? i * 255 : i);
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = level;
        palette[4 * i + 3] = 0;
    }
}
