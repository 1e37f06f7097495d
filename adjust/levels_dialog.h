// The levels dialog (930, procedure Level): what its message handling and
// its drawing share while it is open.
#pragma once
#include <windows.h>
#include "adjust/levels_mapping.h"

enum {
    ID_LEVELS_OUTER = 931, ID_LEVELS_CHANNEL = 932, ID_LEVELS_IN_SHADOW = 933, ID_LEVELS_MIDTONE = 934,
    ID_LEVELS_IN_HIGHLIGHT = 935, ID_LEVELS_HISTOGRAM = 936, ID_LEVELS_OUT_SHADOW = 937,
    ID_LEVELS_OUT_HIGHLIGHT = 938, ID_LEVELS_RAMP = 939, ID_LEVELS_PREVIEW = 940,
};

// The five markers of a channel, in this order.
enum { MARK_IN_SHADOW, MARK_MIDTONE, MARK_IN_HIGHLIGHT, MARK_OUT_SHADOW, MARK_OUT_HIGHLIGHT, MARK_COUNT,
       MARK_NONE = -1, MARK_SIZE = 8, MARK_OFFSET = 3, LEVELS_WIDTH = 256 };

struct LevelsDialogState {
    RECT outer;                          // 931
    int x0, top, bottom;                 // histogram: left, top and bottom edge
    int x3, rampTop, rampBottom;         // output ramp
    LevelsValues values[4];
    RECT markers[4][MARK_COUNT];
    int heights[4][256];                 // top of each level's line
    int selected;
    int held;                            // marker being dragged, MARK_NONE when idle
    int previousX;
};
extern LevelsDialogState LevelsDialog;

// A marker's rectangle for a level, under the histogram or the ramp.
RECT InputMarker(int level);
RECT OutputMarker(int level);

void DrawLevelsHistogram(HWND dialog);
// The markers of the selected channel after its values changed: old marker
// rectangles given are filled white first.
void RedrawInputMarkers(HWND dialog, const RECT *erase, int eraseCount);
void RedrawOutputMarkers(HWND dialog, const RECT *erase, int eraseCount);
