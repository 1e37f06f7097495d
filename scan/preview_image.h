// The preview image: the last prescan or zoom file drawn into the main
// dialog's pane with the current tone tables and hue settings applied in
// software, the automatic tone computed from it, and the one-row bitmap the
// adjustment dialogs draw their own small previews with.
#pragma once
#include <windows.h>
#include <stdint.h>

enum { PREVIEW_HEADER_BYTES = 7,
       PREVIEW_LAYOUT_COLOUR = 0, PREVIEW_LAYOUT_GREY = 1, PREVIEW_LAYOUT_NONE = 2,
       CONTROL_PREVIEW_STATUS = 747 };

// The 7-byte header of a preview file, as drawn: lines cut down to a
// multiple of 3.
struct PreviewFileHeader {
    uint32_t lines;          // drawn rows, (lines / 3) * 3
    uint32_t pixels;         // pixels per line
    uint32_t layout;         // PREVIEW_LAYOUT_COLOUR or _GREY
    uint32_t displayLength;  // 1/100 inch of the bed the image covers
};

// Reads the header of the zoom file (zoomed) or of the prescan file. False
// when the file is missing, short, of an unknown layout, or either count is 0.
bool ReadPreviewHeader(bool zoomed, PreviewFileHeader *header);

// Where the preview goes: the main dialog (for the status text 747), its
// pane control and the pane's size in pixels.
struct PreviewTarget {
    HWND dialog;
    HWND pane;
    int paneWidth, paneHeight;
    bool zoomed;
};

// Size in pixels the image of a header is drawn at in the pane.
void PreviewDisplaySize(const PreviewTarget &target, const PreviewFileHeader &header, int *width, int *height);

// Redraws the pane: clears it, sets the status text and draws the image.
// Returns 0 and does nothing while a scan is set up or running; 1 otherwise,
// after which the caller draws the selection and updates its controls.
int DrawPreviewImage(const PreviewTarget &target);

// A one-row bitmap header block (movable, zero-filled global memory) with
// room for a row of the given pixel count; 0 when no memory. Also kept in
// OneRowBitmap.
HGLOBAL BuildOneRowBitmap(bool grey, int pixels);
extern HGLOBAL OneRowBitmap;

// Recomputes the current mode's table from the preview file shown.
void AutomaticTone(bool zoomed);
