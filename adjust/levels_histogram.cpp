#include "adjust/levels_histogram.h"
#include "adjust/single_precision.h"
#include "scan/pixel_routines.h"

uint32_t LevelsPieceUnits(uint32_t pixelsPerLine, bool colourFile)
{
    if (pixelsPerLine == 0)
        return 0;
    uint32_t units = LEVELS_READ_BUFFER / pixelsPerLine;
    return colourFile ? units / 3 * 3 : units;
}

bool LevelsFileCounts(int mode, bool colourFile)
{
    return mode == LEVELS_MODE_GREY || (mode == LEVELS_MODE_COLOUR && colourFile);
}

void CountLevelsPiece(uint8_t *piece, uint32_t bytes, int mode, bool colourFile, const uint8_t *backup,
                      LevelsCounts *counts)
{
    if (!LevelsFileCounts(mode, colourFile))
        return;
    if (!colourFile) {
        uint16_t n = uint16_t(bytes);
        ApplyTable(piece, backup, n, 1);
        CountHistogram(piece, counts->count[0], n, 1);
        return;
    }
    uint16_t pixels = uint16_t(bytes / 3);
    if (mode == LEVELS_MODE_GREY) {
        ApplyTable(piece + 1, backup, pixels, 3);
        CountHistogram(piece + 1, counts->count[0], pixels, 3);
        return;
    }
    for (int c = 0; c < 3; c++) {
        ApplyTable(piece + c, backup + c * 256, pixels, 3);
        CountHistogram(piece + c, counts->count[c + 1], pixels, 3);
    }
}

void AverageColourCounts(LevelsCounts *counts)
{
    for (int v = 0; v < 256; v++)
        counts->count[0][v] = uint32_t((uint64_t(counts->count[1][v]) + counts->count[2][v] + counts->count[3][v]) / 3);
}

void EmptyLevelsHeights(int bottom, int heights[4][256])
{
    for (int c = 0; c < 4; c++)
        for (int v = 0; v < 256; v++)
            heights[c][v] = bottom;
}

void LevelsHeights(const LevelsCounts &counts, uint32_t pixels, int channels, int top, int bottom,
                   int heights[4][256])
{
    EmptyLevelsHeights(bottom, heights);
    uint32_t cap = pixels / LEVELS_CAP_DIVISOR;
    if (cap == 0)
        return;
    float f = Single(double(bottom - top + 1) / cap);
    for (int c = 0; c < channels && c < 4; c++)
        for (int v = 0; v < 256; v++) {
            uint32_t n = counts.count[c][v] < cap ? counts.count[c][v] : cap;
            heights[c][v] = bottom - int(double(n) * f + 0.5);
        }
}
