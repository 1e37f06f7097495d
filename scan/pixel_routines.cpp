// Layout, mirror, noise filter, lookup, histogram and padding routines.
#include "scan/pixel_routines.h"
#include <string.h>

// MirrorBits uses this table to turn each byte's pixel order around once the bytes of a line have
// been mirrored.
const uint8_t BitReversal[256] = {
    0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0,
    0x08, 0x88, 0x48, 0xC8, 0x28, 0xA8, 0x68, 0xE8, 0x18, 0x98, 0x58, 0xD8, 0x38, 0xB8, 0x78, 0xF8,
    0x04, 0x84, 0x44, 0xC4, 0x24, 0xA4, 0x64, 0xE4, 0x14, 0x94, 0x54, 0xD4, 0x34, 0xB4, 0x74, 0xF4,
    0x0C, 0x8C, 0x4C, 0xCC, 0x2C, 0xAC, 0x6C, 0xEC, 0x1C, 0x9C, 0x5C, 0xDC, 0x3C, 0xBC, 0x7C, 0xFC,
    0x02, 0x82, 0x42, 0xC2, 0x22, 0xA2, 0x62, 0xE2, 0x12, 0x92, 0x52, 0xD2, 0x32, 0xB2, 0x72, 0xF2,
    0x0A, 0x8A, 0x4A, 0xCA, 0x2A, 0xAA, 0x6A, 0xEA, 0x1A, 0x9A, 0x5A, 0xDA, 0x3A, 0xBA, 0x7A, 0xFA,
    0x06, 0x86, 0x46, 0xC6, 0x26, 0xA6, 0x66, 0xE6, 0x16, 0x96, 0x56, 0xD6, 0x36, 0xB6, 0x76, 0xF6,
    0x0E, 0x8E, 0x4E, 0xCE, 0x2E, 0xAE, 0x6E, 0xEE, 0x1E, 0x9E, 0x5E, 0xDE, 0x3E, 0xBE, 0x7E, 0xFE,
    0x01, 0x81, 0x41, 0xC1, 0x21, 0xA1, 0x61, 0xE1, 0x11, 0x91, 0x51, 0xD1, 0x31, 0xB1, 0x71, 0xF1,
    0x09, 0x89, 0x49, 0xC9, 0x29, 0xA9, 0x69, 0xE9, 0x19, 0x99, 0x59, 0xD9, 0x39, 0xB9, 0x79, 0xF9,
    0x05, 0x85, 0x45, 0xC5, 0x25, 0xA5, 0x65, 0xE5, 0x15, 0x95, 0x55, 0xD5, 0x35, 0xB5, 0x75, 0xF5,
    0x0D, 0x8D, 0x4D, 0xCD, 0x2D, 0xAD, 0x6D, 0xED, 0x1D, 0x9D, 0x5D, 0xDD, 0x3D, 0xBD, 0x7D, 0xFD,
    0x03, 0x83, 0x43, 0xC3, 0x23, 0xA3, 0x63, 0xE3, 0x13, 0x93, 0x53, 0xD3, 0x33, 0xB3, 0x73, 0xF3,
    0x0B, 0x8B, 0x4B, 0xCB, 0x2B, 0xAB, 0x6B, 0xEB, 0x1B, 0x9B, 0x5B, 0xDB, 0x3B, 0xBB, 0x7B, 0xFB,
    0x07, 0x87, 0x47, 0xC7, 0x27, 0xA7, 0x67, 0xE7, 0x17, 0x97, 0x57, 0xD7, 0x37, 0xB7, 0x77, 0xF7,
    0x0F, 0x8F, 0x4F, 0xCF, 0x2F, 0xAF, 0x6F, 0xEF, 0x1F, 0x9F, 0x5F, 0xDF, 0x3F, 0xBF, 0x7F, 0xFF,
};

void InterleavePlanes(uint8_t *destination, const uint8_t *source, uint16_t width, uint16_t lines)
{
    const size_t lineBytes = size_t(3) * width;
    // Input and output lines are the same size, 3 x width bytes, so line k of the output sits at
    // the same offset as line k of the input.
    for (size_t line = 0; line < lines; line++) {
        const uint8_t *red = source + line * lineBytes;
        const uint8_t *green = red + width;
        const uint8_t *blue = green + width;
        uint8_t *out = destination + line * lineBytes;
        for (size_t i = 0; i < width; i++) {
            out[0] = red[i];
            out[1] = green[i];
            out[2] = blue[i];
            out += 3;
        }
    }
}

// Green, the middle byte of each pixel, is left in place.
void SwapRedBlue(uint8_t *buffer, uint16_t pixels)
{
    for (size_t i = 0; i < pixels; i++, buffer += 3) {
        uint8_t red = buffer[0];
        buffer[0] = buffer[2];
        buffer[2] = red;
    }
}

void CopySwappingRedBlue(const uint8_t *from, uint8_t *to, uint16_t pixels)
{
    for (size_t i = 0; i < pixels; i++, from += 3, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

void MirrorRgb(uint8_t *buffer, uint16_t width, uint16_t lines)
{
    const size_t lineBytes = size_t(3) * width;
    for (size_t line = 0; line < lines; line++) {
        uint8_t *pixels = buffer + line * lineBytes;
        // Whole 3-byte pixels are exchanged, so channel order within a pixel is kept. With width
        // 5, pixels 0 and 4 and pixels 1 and 3 swap, and pixel 2 stays.
        for (size_t i = 0; i < width / 2u; i++) {
            uint8_t *left = pixels + 3 * i, *right = pixels + 3 * (width - 1 - i);
            for (int k = 0; k < 3; k++) {
                const uint8_t t = left[k];
                left[k] = right[k];
                right[k] = t;
            }
        }
    }
}

void MirrorGrey(uint8_t *buffer, uint16_t width, uint16_t lines)
{
    for (size_t line = 0; line < lines; line++) {
        uint8_t *pixels = buffer + line * width;
        for (size_t i = 0; i < width / 2u; i++) {
            const uint8_t t = pixels[i];
            pixels[i] = pixels[width - 1 - i];
            pixels[width - 1 - i] = t;
        }
    }
}

void MirrorBits(uint8_t *buffer, uint16_t width, uint16_t lines)
{
    // Width counts bytes here. For example, the bytes 0x80 0x00 become 0x00 0x80 and then 0x00
    // 0x01, so the leftmost pixel becomes the rightmost.
    MirrorGrey(buffer, width, lines);
    const size_t total = size_t(width) * lines;
    for (size_t k = 0; k < total; k++)
        buffer[k] = BitReversal[buffer[k]];
}

namespace {

// What a column showed at the previous line: the state byte of the filter.
enum { BUMP_NONE = 0, BUMP_DIP = 1, BUMP_PEAK = 2, BUMP_FLAT = 3 };
enum { DESPECKLE_LIMIT = 6 };

// A peak or dip (kind) of at most the limit on both sides is smoothed only
// if its column was flat or showed the same kind in the line before; a
// larger one clears the column's state.
inline uint8_t Bump(uint8_t previous, uint8_t kind, int rise, int otherRise, uint8_t *middle, int a, int c)
{
    // A difference over 6 on either side rules out smoothing and clears the column's state.
    if (rise > DESPECKLE_LIMIT || otherRise > DESPECKLE_LIMIT)
        return BUMP_NONE;
    // With a = 100, b = 104, c = 102 and a column that was flat or a peak, b becomes 101.
    if (previous == kind || previous == BUMP_FLAT)
        *middle = uint8_t((a + c) / 2);
    return kind;
}

template <size_t step>
void DespeckleStrided(uint8_t *buffer, uint16_t lines, uint16_t width, uint8_t *state)
{
    if (width < 4)
        return;                       // the first pixel and the last two are never changed
    // Each position i looks at samples i, i + 1 and i + 2 and can change only the middle one, so
    // state[i] follows column i + 1.
    const size_t positions = size_t(width) - 3;
    for (size_t line = 0; line < lines; line++) {
        uint8_t *p = buffer + line * width * step;
        for (size_t i = 0; i < positions; i++, p += step) {
            // a is read after the previous position may have smoothed it, so smoothing carries
            // forward along the line.
            const int a = p[0], b = p[step], c = p[2 * step];
            uint8_t s = state[i];
            // Three equal samples mark the column flat, which lets a bump in the next line be
            // smoothed.
            if (b == a && b == c)
                s = BUMP_FLAT;
            else if (b >= a && b >= c)
                s = Bump(s, BUMP_PEAK, b - a, b - c, p + step, a, c);
            else if (b <= a && b <= c)
                s = Bump(s, BUMP_DIP, a - b, c - b, p + step, a, c);
            else
                s = BUMP_NONE;        // rising or falling
            state[i] = s;
        }
    }
}

} // namespace

void DespeckleGrey(uint8_t *buffer, uint16_t lines, uint16_t width, uint8_t *state)
{
    DespeckleStrided<1>(buffer, lines, width, state);
}

void DespeckleRgbChannel(uint8_t *buffer, uint16_t lines, uint16_t width, uint8_t *state)
{
    DespeckleStrided<3>(buffer, lines, width, state);
}

void ApplyTable(uint8_t *buffer, const uint8_t *table, uint16_t count, uint16_t stride)
{
    // Offsets are counted in size_t, so count x stride beyond 65535 still lands in place. Stride 1
    // covers grey lines; stride 3 from a channel's first byte covers one colour channel.
    for (size_t k = 0, at = 0; k < count; k++, at += stride)
        buffer[at] = table[buffer[at]];
}

void CountHistogram(const uint8_t *buffer, uint32_t *counters, uint16_t count, uint16_t stride)
{
    // Each sample is a byte, so counters must hold 256 entries.
    for (size_t k = 0, at = 0; k < count; k++, at += stride)
        counters[buffer[at]]++;
}

void PadRows(uint8_t *buffer, uint16_t rowBytes, uint16_t padBytes, uint16_t rows)
{
    // Offsets in full width: a caller whose rows exceed 64 KB in all gets
    // them where they belong rather than wrapped into the start of the buffer.
    const size_t wide = size_t(rowBytes) + padBytes;
    // Working from the last row back means the pad written for a row never covers a row still
    // waiting to move. For example, with 5-byte rows, 3 pad bytes and 2 rows, row 1 moves from 5
    // to 8, its pad fills bytes 13 to 15, and row 0 stays at 0 with its pad at 5 to 7.
    for (size_t row = rows; row-- > 0;) {
        uint8_t *target = buffer + row * wide;
        memset(target + rowBytes, 0, padBytes);
        // memmove because a row's old and new places can overlap.
        memmove(target, buffer + row * rowBytes, rowBytes);
    }
}
