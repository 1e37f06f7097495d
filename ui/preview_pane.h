// The picture of the scanner bed on the right of the main dialog: the pane
// the preview is drawn in, the rulers and the prescan marker around it, and
// the selection rectangle the user draws, moves and resizes with the mouse.
// All coordinates are client coordinates of the main dialog, in pixels.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "scan/scan_window.h"

enum { CONTROL_PANE_FRAME = 795, CONTROL_PANE = 796, CONTROL_MARKER_STRIP = 797,
       CONTROL_FLIP = 730, OUTER_MARGIN = 6, ZOOM_MARGIN = 8 };

enum { ZONE_INSIDE = 0, ZONE_SIDE = 1, ZONE_TOP_BOTTOM = 2, ZONE_MAIN_DIAGONAL = 3,
       ZONE_OTHER_DIAGONAL = 4, ZONE_PANE = 5, ZONE_OUTSIDE = 6 };

struct PaneState {
    RECT frame;            // control 795
    RECT pane;             // control 796
    RECT area;             // the image area: the pane, or the zoomed image's part of it
    RECT strip;            // control 797, where the prescan marker moves
    int paneWidth, paneHeight;
    int markerWidth, markerHeight;
    RECT selection;        // left, top, right, bottom as the user left them
    RECT outer;            // the selection grown by OUTER_MARGIN
    float scaleX, scaleY;  // zoom mapping: 1.0 and 0 when not zoomed
    float offsetX, offsetY;
    bool zoomed;
    int prescanRows;       // the marker's position in pane rows
    int zone;
    bool rightHalf, bottomHalf;
    bool buttonDown, selectionDrag, moveDrag, markerDrag;
    int grabX, grabY, grabWidth, grabHeight, markerGrab;
    int phase;             // of the dotted outline, 0 to 7
    int lastZone;          // for setting the cursor only on a change
};
extern PaneState Pane;

// What the pane asks of the main dialog: recompute the area after the
// selection changed, and stop or restart the animation timer around drags.
struct PaneHooks {
    void (*areaChanged)(HWND dialog);
    void (*stopTimer)(HWND dialog);
    void (*startTimer)(HWND dialog);
    bool (*scannerPresent)();
};
extern PaneHooks PaneCallbacks;

// The area of ScanSettings (1/100 inch) the selection stands for, and the
// zoom region around it in 1/100 inch and in pane pixels.
struct PaneArea {
    int32_t left, top, right, bottom, width, length;
    ZoomRegion zoom;
    int32_t zoomWidth, zoomLength;
    RECT zoomPixels;
};

// Bed width and length in 1/100 inch.
int32_t BedWidth();
int32_t BedLength();

// Initialisation: measures controls 795, 796, 797 and button 730, resets the
// zoom, places the selection from the area of ScanSettings and the marker
// from "Prescan Length".
void MeasurePane(HWND dialog);
void ResetZoom();
void PlaceSelectionFromArea();
void RenewOuterRectangle();

// The area the selection stands for.
void ComputePaneArea(PaneArea *area);

// After a zoom scan that filled w pixels by h lines, from the region of the
// area computed before it.
void ZoomIntoRegion(const PaneArea &before, int pixels, int lines);
// Back from a zoom to prescan coordinates; zoom mapping reset, the image
// area the whole pane again.
void ReturnToPrescan();

// The dotted outline of the selection, drawn in XOR: still and marching.
void DrawOutline(HWND dialog);
void AnimateOutline(HWND dialog);

// The pane cleared white with a black border; the ruler strips cleared;
// the rulers of the current unit with the marker (sets "Prescan Length").
void ClearPane(HWND dialog);
void ClearRulerStrips(HWND dialog);
void DrawRulers(HWND dialog);

// Mouse messages of the main dialog; true when the pane handled them.
bool PaneMouseMove(HWND dialog, int x, int y);
bool PaneButtonDown(HWND dialog, int x, int y);
bool PaneButtonUp(HWND dialog, int x, int y);
bool PaneDoubleClick(HWND dialog, int x, int y);
