// The histogram of the levels dialog, without any window or file: pieces of
// the preview file's pixel data mapped through the tables the dialog opened
// with and counted per channel, then turned into the heights of the lines
// drawn. Platform-free.
#pragma once
#include <stdint.h>

enum { LEVELS_READ_BUFFER = 65535, LEVELS_CAP_DIVISOR = 128 };

struct LevelsCounts {
    uint32_t count[4][256];   // channel index 0 all, 1 red, 2 green, 3 blue
};

// Row units (pixels-per-line bytes) read at a time: whole pixels that fit
// the read buffer. 0 when not even one colour pixel per row unit fits.
uint32_t LevelsPieceUnits(uint32_t pixelsPerLine, bool colourFile);

// Scan modes as ScanSettings.Mode holds them.
enum { LEVELS_MODE_COLOUR = 0, LEVELS_MODE_GREY = 1 };

// Which files are counted in a mode: colour files in colour mode count red,
// green and blue; in grey mode a grey file counts its bytes and a colour
// file its green bytes; any other pairing counts nothing.
bool LevelsFileCounts(int mode, bool colourFile);

// Maps one piece in place through channel tables of the backup (1024 bytes)
// and counts it: bytes holds whole pixels.
void CountLevelsPiece(uint8_t *piece, uint32_t bytes, int mode, bool colourFile, const uint8_t *backup,
                      LevelsCounts *counts);
// After a colour file in colour mode: index 0 is the mean of the three.
void AverageColourCounts(LevelsCounts *counts);

// Height (the y of the line's top) of every level of the shown channels,
// between top and bottom: a level holding 1/128 of the pixels fills the
// whole height. Fewer than 128 pixels, or none, give an empty histogram.
void LevelsHeights(const LevelsCounts &counts, uint32_t pixels, int channels, int top, int bottom,
                   int heights[4][256]);
void EmptyLevelsHeights(int bottom, int heights[4][256]);
