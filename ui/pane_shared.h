// What the preview pane's own files share: the main dialog uses only
// preview_pane.h.
#pragma once
#include <windows.h>

// The marker bitmaps' own size; they are stretched to the marker size.
enum { MARKER_BITMAP_WIDTH = 32, MARKER_BITMAP_HEIGHT = 16 };

// The selection with left <= right and top <= bottom; while the user drags a
// corner past the opposite one the stored rectangle is inside out.
RECT OrderedSelection();

// Rows from the pane top that one inch of the bed covers: the highest the
// prescan marker may go.
int OneInchRows();

// round(v) of the pane's conversions: trunc(v + 0.5), towards zero.
int RoundPane(double v);

// Fills the track of the prescan marker white between two marker positions
// (pane rows), left of the pane, before the marker is drawn elsewhere.
void ClearMarkerTrack(HWND dialog, int fromRow, int toRow);
