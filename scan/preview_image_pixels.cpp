#include "scan/preview_image_pixels.h"
#include <string.h>
#include "adjust/tone_state.h"
#include "scan/pixel_routines.h"
#include "ui/scan_settings.h"

namespace {

// The pixel routines count in 16 bits; a display row may be longer.
const uint32_t kMaxRoutinePixels = 65535;
const uint32_t kMaxHueSatPixels = 65535 / 3;
const uint8_t kThreshold = 128;

void ApplyTableWide(uint8_t *buffer, const uint8_t *table, uint32_t count, uint16_t stride)
{
    while (count > 0) {
        uint32_t part = count < kMaxRoutinePixels ? count : kMaxRoutinePixels;
        ApplyTable(buffer, table, uint16_t(part), stride);
        buffer += size_t(part) * stride;
        count -= part;
    }
}

const uint8_t *ChannelTable(int mode, int channel)
{
    return ModeTable(mode) + channel * CHANNEL_TABLE_SIZE;
}

// How often the next source element is shown when `source` of them spread
// over `display` places; the carry keeps the remainder between elements.
uint32_t SpreadStep(uint32_t &carry, uint32_t display, uint32_t source)
{
    carry += display % source;
    uint32_t repeats = display / source;
    if (carry >= source) {
        carry -= source;
        repeats++;
    }
    return repeats;
}

// Display pixels owed to one source pixel.
uint32_t PixelRepeats(PixelSpread &s)
{
    uint32_t repeats = SpreadStep(s.carry, s.displayPixels, s.sourcePixels);
    uint32_t room = s.displayPixels - s.emitted;
    return repeats < room ? repeats : room;
}

// Running sums of the three histograms at one level, in their fixed order of
// tests: true as soon as one of them reaches its limit.
bool LevelReachesLimit(const uint32_t histograms[3][256], int level, const uint64_t limits[3], uint64_t sums[3])
{
    for (int k = 0; k < 3; k++) {
        sums[k] += histograms[k][level];
        if (sums[k] >= limits[k])
            return true;
    }
    return false;
}

// Limits as a share (in 1/10000) of the counts up to the top level; wide,
// so a large image cannot wrap the product.
void Limits(const uint32_t histograms[3][256], uint32_t share, uint64_t limits[3])
{
    for (int k = 0; k < 3; k++) {
        uint64_t sum = 0;
        for (int i = 0; i <= AUTO_TONE_TOP_LEVEL; i++)
            sum += histograms[k][i];
        limits[k] = sum * share / 10000;
    }
    for (int k = 1; k < 3; k++)
        if (limits[k] == 0)
            limits[k] = limits[0];
}

} // namespace

uint32_t NextRowRepeats(RowSpread &s)
{
    return SpreadStep(s.carry, s.displayRows, s.sourceRows);
}

void StartDisplayRow(PixelSpread &spread)
{
    spread.carry = 0;
    spread.emitted = 0;
}

void SpreadColourPixels(PixelSpread &spread, const uint8_t *rgb, uint32_t pixels, uint8_t *bgrRow)
{
    for (uint32_t i = 0; i < pixels; i++, rgb += 3) {
        uint32_t repeats = PixelRepeats(spread);
        uint8_t *out = bgrRow + size_t(spread.emitted) * 3;
        for (uint32_t r = 0; r < repeats; r++, out += 3) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
        spread.emitted += repeats;
    }
}

void SpreadGreyPixels(PixelSpread &spread, const uint8_t *grey, uint32_t pixels, uint8_t *row)
{
    for (uint32_t i = 0; i < pixels; i++) {
        uint32_t repeats = PixelRepeats(spread);
        memset(row + spread.emitted, grey[i], repeats);
        spread.emitted += repeats;
    }
}

void ToneColourRow(uint8_t *bgrRow, uint32_t pixels, int mode)
{
    if (mode != MODE_GREY && mode != MODE_BW) {
        ApplyTableWide(bgrRow + 2, ChannelTable(MODE_COLOUR, CHANNEL_RED), pixels, 3);
        ApplyTableWide(bgrRow + 1, ChannelTable(MODE_COLOUR, CHANNEL_GREEN), pixels, 3);
        ApplyTableWide(bgrRow, ChannelTable(MODE_COLOUR, CHANNEL_BLUE), pixels, 3);
        return;
    }
    ApplyTableWide(bgrRow + 1, ChannelTable(mode, 0), pixels, 3);
    for (uint32_t i = 0; i < pixels; i++) {
        uint8_t *p = bgrRow + size_t(i) * 3;
        uint8_t v = p[1];
        if (mode == MODE_BW)
            v = v < kThreshold ? 0 : 255;
        p[0] = p[1] = p[2] = v;
    }
}

void ToneGreyRow(uint8_t *row, uint32_t pixels, int mode)
{
    int table = mode == MODE_BW ? MODE_BW : MODE_GREY;
    ApplyTableWide(row, ChannelTable(table, 0), pixels, 1);
    if (mode != MODE_BW)
        return;
    for (uint32_t i = 0; i < pixels; i++)
        row[i] = row[i] < kThreshold ? 0 : 255;
}

void HueSatRow(uint8_t *bgrRow, uint32_t pixels, uint16_t hue, uint16_t saturation, uint16_t lightness)
{
    while (pixels > 0) {
        uint32_t part = pixels < kMaxHueSatPixels ? pixels : kMaxHueSatPixels;
        AdjustHueSat(bgrRow, uint16_t(part * 3), 1, hue, saturation, lightness, BYTE_ORDER_BGR);
        bgrRow += size_t(part) * 3;
        pixels -= part;
    }
}

bool AutomaticStretch(const uint32_t histograms[3][256], bool transparency, uint8_t table[256])
{
    uint64_t limits[3], sums[3] = {0, 0, 0};
    Limits(histograms, 175, limits);
    int white = -1;
    for (int i = AUTO_TONE_TOP_LEVEL; i >= 1 && white < 0; i--)
        if (LevelReachesLimit(histograms, i, limits, sums))
            white = i;

    Limits(histograms, transparency ? 400 : 200, limits);
    memset(sums, 0, sizeof sums);
    int black = -1;
    for (int i = 0; i < AUTO_TONE_TOP_LEVEL && black < 0; i++)
        if (LevelReachesLimit(histograms, i, limits, sums))
            black = i;

    // Nearly everything at level 0 or at the top finds no point, and an
    // image of one level puts both on it: neither gives a stretch, so the
    // caller keeps the identity.
    if (white < 0 || black < 0 || white <= black)
        return false;

    // The stretch is defined in single precision. The x87 unit would keep
    // more, so every step goes through a float in memory to round it.
    volatile float scale = 255.0f / float(white - black);
    volatile float offset = float(black) * scale;
    for (int i = 0; i < 256; i++) {
        volatile float product = float(i) * scale;
        volatile float value = product - offset;
        int v = int(value);
        table[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return true;
}
