// The histogram of the levels dialog from the preview file the main dialog
// shows, read in pieces that fit one buffer.
#pragma once
#include <stdint.h>
#include "adjust/levels_histogram.h"

// Heights of every level for the shown channels (four in colour mode, one
// otherwise) between top and bottom, as the backup's tables map the zoom
// file (zoomed) or the prescan file. No file, a feeder source, a file that
// does not suit the mode or fewer than 128 pixels give an empty histogram.
// buffer: LEVELS_READ_BUFFER bytes.
void PreviewLevelsHeights(bool zoomed, int mode, bool feeder, const uint8_t *backup, uint8_t *buffer, int top,
                          int bottom, int heights[4][256]);
