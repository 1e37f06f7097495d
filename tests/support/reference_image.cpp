/*
 * Rebuilds the byte image a scan should produce without using the scan engine. Expected renders
 * each chart line, splits colour into its three planes, mirrors when asked, stretches across with
 * StretchLine and then repeats lines down the page. TopDownRows turns a captured bottom-up bitmap
 * into the same packed top-down layout, so the two can be compared byte for byte.
 */
#include "tests/support/reference_image.h"
#include <algorithm>
#include "ui/scan_settings.h"

namespace {

// Stretch across as documented: an extra pixel after every source pixel at
// which the accumulator reaches the denominator, the mean with the next
// pixel, or the pixel itself at the end of the line.
Bytes StretchSamples(const Bytes &in, uint32_t den, uint32_t num)
{
    Bytes out;
    uint32_t acc = 0;
    for (size_t i = 0; i < in.size(); i++) {
        acc += num;
        out.push_back(in[i]);
        // Example with den 600 and num 300 (1.5x): acc goes 300, 600→0, 300, 600→0, so every
        // second pixel gets an extra one and 4 pixels become 6.
        if (acc >= den) {
            acc -= den;
            out.push_back(i + 1 < in.size() ? uint8_t((in[i] + in[i + 1]) / 2) : in[i]);
        }
    }
    return out;
}

Bytes StretchBitsRef(const Bytes &in, uint32_t den, uint32_t num)
{
    std::vector<int> bits;
    uint32_t acc = 0;
    for (uint8_t byte : in)
        for (int b = 7; b >= 0; b--) {
            int bit = byte >> b & 1;
            acc += num;
            bits.push_back(bit);
            if (acc >= den) {
                acc -= den;
                bits.push_back(bit);
            }
        }
    // Bits past the last whole byte are dropped.
    Bytes out(bits.size() / 8);
    for (size_t i = 0; i < out.size() * 8; i++)
        out[i / 8] |= uint8_t(bits[i] << (7 - i % 8));
    return out;
}

// One line through doubling passes and the final pass, as the engine
// stretches beyond the optical resolution.
Bytes StretchLine(Bytes line, uint32_t x, uint32_t optical, bool bits)
{
    if (x <= optical)
        return line;
    // Whole doublings run while x exceeds the next doubled step, and the last pass adds the rest.
    // With optical 600 and x 2000 there is one doubling (step 1200 to 2400), then StretchSamples
    // with den 1200 and num 800, which turns every 3 pixels into 5: 2×5/3 = 2000/600.
    uint32_t step = 2 * optical;
    while (x > step) {
        line = bits ? StretchBitsRef(line, step, step) : StretchSamples(line, step, step);
        step *= 2;
    }
    return bits ? StretchBitsRef(line, step / 2, x - step / 2) : StretchSamples(line, step / 2, x - step / 2);
}

// The expected image: the scanner's lines as the chart renders them, then
// the engine's processing, line after line, repeating lines down the page.
} // namespace

Bytes Expected(const ChartWindow &w, const ChartTone &tone, int mode, bool flip, uint32_t x, uint32_t y,
               uint32_t yLimit)
{
    ChartGeometry g = ChartGeometryOf(w);
    std::vector<Bytes> lines;
    Bytes raw(g.planes * g.lineLength);
    for (uint32_t j = 0; j < g.lines; j++) {
        ChartRenderLine(w, tone, j, raw.data());
        Bytes line;
        if (mode == MODE_COLOUR) {
            std::vector<Bytes> channel(3);
            for (int c = 0; c < 3; c++) {
                channel[c].assign(raw.begin() + c * g.lineLength, raw.begin() + (c + 1) * g.lineLength);
                if (flip)
                    std::reverse(channel[c].begin(), channel[c].end());
                channel[c] = StretchLine(channel[c], x, w.optical, false);
            }
            for (size_t i = 0; i < channel[0].size(); i++)
                for (int c = 0; c < 3; c++)
                    line.push_back(channel[c][i]);
        } else {
            line = raw;
            if (flip) {
                std::reverse(line.begin(), line.end());
                // A 1-bit line is mirrored by reversing the byte order and then the bit order
                // inside each byte.
                if (mode == MODE_BW)
                    for (uint8_t &b : line) {
                        uint8_t r = 0;
                        for (int k = 0; k < 8; k++)
                            r |= uint8_t((b >> k & 1) << (7 - k));
                        b = r;
                    }
            }
            line = StretchLine(line, x, w.optical, mode == MODE_BW);
        }
        lines.push_back(line);
    }
    if (y > yLimit) {
        uint32_t step = 2 * yLimit;
        while (y > step) {
            std::vector<Bytes> doubled;
            for (auto &l : lines) {
                doubled.push_back(l);
                doubled.push_back(l);
            }
            lines.swap(doubled);
            step *= 2;
        }
        std::vector<Bytes> repeated;
        // Down the page the same scheme applies as across. With yLimit 1600 and y 3000 no doubling
        // runs, half is 1600 and acc grows by 1400 per line, so every line after the first is
        // repeated and 8 lines become 15, about 3000/1600.
        uint32_t acc = 0, half = step / 2;
        for (auto &l : lines) {
            repeated.push_back(l);
            acc += y - half;
            if (acc >= half) {
                repeated.push_back(l);
                acc -= half;
            }
        }
        lines.swap(repeated);
    }
    Bytes image;
    for (auto &l : lines)
        image.insert(image.end(), l.begin(), l.end());
    return image;
}


Bytes TopDownRows(const uint8_t *bottomUp, uint32_t rows, uint32_t bytesPerLine, uint32_t stride, bool colour)
{
    Bytes out;
    for (uint32_t r = 0; r < rows; r++) {
        const uint8_t *row = bottomUp + size_t(rows - 1 - r) * stride;
        for (uint32_t i = 0; i < bytesPerLine; i++)
            out.push_back(colour ? row[i - i % 3 + 2 - i % 3] : row[i]);
    }
    return out;
}
