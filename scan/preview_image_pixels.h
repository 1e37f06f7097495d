// The arithmetic of the preview: how source rows and pixels spread over the
// pane by nearest neighbour, the tone each mode gives a display row, and the
// linear stretch automatic tone derives from histograms. No drawing, no files.
#pragma once
#include <stdint.h>

// Down the pane: each source row is drawn display / source times, once more
// whenever the carried remainder reaches the source count.
struct RowSpread {
    uint32_t sourceRows;
    uint32_t displayRows;
    uint32_t carry;
};
// Times the next source row is drawn; 0 drops it.
uint32_t NextRowRepeats(RowSpread &spread);

// Across a row, the same rule per source pixel. emitted counts the display
// pixels written so far and never passes displayPixels.
struct PixelSpread {
    uint32_t sourcePixels;
    uint32_t displayPixels;
    uint32_t carry;
    uint32_t emitted;
};
void StartDisplayRow(PixelSpread &spread);
// Appends the display pixels of the next source pixels of the row. Colour
// comes in as red, green, blue and goes out as blue, green, red.
void SpreadColourPixels(PixelSpread &spread, const uint8_t *rgb, uint32_t pixels, uint8_t *bgrRow);
void SpreadGreyPixels(PixelSpread &spread, const uint8_t *grey, uint32_t pixels, uint8_t *row);

// The current tone tables on a display row, for "Mode" mode (anything but
// grey and black and white counts as colour). A colour file's row is blue,
// green, red; in grey and black and white its three bytes end up equal.
void ToneColourRow(uint8_t *bgrRow, uint32_t pixels, int mode);
void ToneGreyRow(uint8_t *row, uint32_t pixels, int mode);
// Hue (0 to 359), saturation and lightness (100 unchanged) on a blue,
// green, red row of any length.
void HueSatRow(uint8_t *bgrRow, uint32_t pixels, uint16_t hue, uint16_t saturation, uint16_t lightness);

// Histogram levels above this one take no part in automatic tone.
enum { AUTO_TONE_TOP_LEVEL = 240 };

// The stretch between the black and white points three histograms give
// (histogram 0 leads; 1 and 2 may be empty). False when they give none:
// no level reaches a limit, or both points fall on one level.
bool AutomaticStretch(const uint32_t histograms[3][256], bool transparency, uint8_t table[256]);
