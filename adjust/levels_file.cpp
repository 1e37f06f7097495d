#include "adjust/levels_file.h"
#include <windows.h>
#include "scan/preview_image_file.h"

namespace {

// Counts the drawn lines of an open file; false when it ends early.
bool CountFile(HANDLE file, const PreviewFileHeader &header, int mode, const uint8_t *backup, uint8_t *buffer,
               LevelsCounts *counts)
{
    bool colourFile = header.layout == PREVIEW_LAYOUT_COLOUR;
    uint32_t units = LevelsPieceUnits(header.pixels, colourFile);
    if (units == 0)
        return false;
    uint64_t left = uint64_t(header.lines) * header.pixels * (colourFile ? 3 : 1);
    uint32_t piece = units * header.pixels;
    while (left > 0) {
        DWORD want = DWORD(left < piece ? left : piece), got = 0;
        if (!ReadFile(file, buffer, want, &got, nullptr) || got == 0)
            return false;
        uint32_t whole = colourFile ? got / 3 * 3 : got;
        CountLevelsPiece(buffer, whole, mode, colourFile, backup, counts);
        if (got < want)
            return false;
        left -= got;
    }
    return true;
}

} // namespace

void PreviewLevelsHeights(bool zoomed, int mode, bool feeder, const uint8_t *backup, uint8_t *buffer, int top,
                          int bottom, int heights[4][256])
{
    EmptyLevelsHeights(bottom, heights);
    PreviewFileHeader header;
    HANDLE file = OpenPreviewFile(zoomed, &header);
    if (file == INVALID_HANDLE_VALUE)
        return;
    bool colourFile = header.layout == PREVIEW_LAYOUT_COLOUR;
    if (feeder || !LevelsFileCounts(mode, colourFile)) {
        CloseHandle(file);
        return;
    }
    static LevelsCounts counts;
    counts = LevelsCounts();
    CountFile(file, header, mode, backup, buffer, &counts);
    CloseHandle(file);
    if (mode == LEVELS_MODE_COLOUR)
        AverageColourCounts(&counts);
    LevelsHeights(counts, header.lines * header.pixels, mode == LEVELS_MODE_COLOUR ? 4 : 1, top, bottom, heights);
}
