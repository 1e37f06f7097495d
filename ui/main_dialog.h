// The main scanner dialog: what its pieces share. The dialog procedure is
// the export Setting; its messages, commands, lists and area computation
// live in the main_dialog_* files.
#pragma once
#include <windows.h>
#include <stdint.h>

enum {
    ID_PRODUCT = 701, ID_MODE = 702, ID_RESOLUTION_BAR = 703, ID_RESOLUTION = 704, ID_SAME_RATIO = 705,
    ID_RATIO_COLON = 711, ID_RATIO = 712, ID_RATIO_PERCENT = 713, ID_RATIO_BAR = 714,
    ID_WIDTH_LABEL = 720, ID_WIDTH_RATIO = 722, ID_WIDTH_BAR = 724,
    ID_LENGTH_LABEL = 725, ID_LENGTH_RATIO = 727, ID_LENGTH_BAR = 729,
    ID_FLIP = 730, ID_INVERT = 731,
    ID_BRIGHTNESS = 740, ID_CURVE = 741, ID_LEVELS = 742, ID_BALANCE = 743, ID_HUESAT = 744,
    ID_DEFAULT_TONE = 745, ID_AUTO_TONE = 746, ID_STATUS = 747, ID_SHOW_PRESCAN = 748,
    ID_SOURCE = 770, ID_SPEED_LABEL = 771, ID_SPEED = 773, ID_FILTER_LABEL = 774, ID_FILTER = 776,
    ID_DITHER_LABEL = 777, ID_DITHER = 779,
    ID_FREE_SPACE = 780, ID_AREA_WIDTH = 781, ID_UNIT = 782, ID_IMAGE_SIZE = 783, ID_AREA_LENGTH = 784,
    ID_SCAN = 790, ID_PRESCAN = 791, ID_ZOOM = 792, ID_SETUP = 793, ID_VERSION = 794,
    ANIMATION_TICK_MS = 100, TIMER_ID_LIMIT = 16,
};

enum { STORED_PRESCAN_NONE = 2 };

struct MainDialogState {
    int32_t lowestRatio, highestRatio;
    int timer;                 // id of the running animation timer, -1 when none
    int storedPrescanKind;     // layout of the prescan file, STORED_PRESCAN_NONE without one
    bool disabled;             // every control off for want of a scanner
    double estimateKB;         // size of the image the area gives
    uint16_t maxVertical;      // of the current source
};
extern MainDialogState Dialog;

// Set while the selection marches; the scan button clears it, the end of
// every transfer sets it again.
extern bool SelectionAnimation;

// Commands (WM_COMMAND), scroll bars and the area.
bool HandleDialogCommand(HWND dialog, int control, int notification);
void HandleScroll(HWND dialog, HWND bar, int request, int position);
void ComputeArea(HWND dialog);
// Width, length and size estimate of ScanSettings' area into 781, 784, 783.
void ShowAreaAndEstimate(HWND dialog);
void ShowFreeSpace(HWND dialog);
void ComputeScaleLimits();
// The ratios brought within the scale limits into their edits; with the
// resolution into 704 as well.
void WriteRatioFields(HWND dialog);
void WriteResolutionFields(HWND dialog);

// Lists, visibility and enabling. Entries carry their value as item data.
void SelectData(HWND dialog, int control, int data);
void FillFixedLists(HWND dialog);
void FillSourceList(HWND dialog);
void BuildModeList(HWND dialog);
void ApplyModeVisibility(HWND dialog);
void DisableAll(HWND dialog);
void EnableAll(HWND dialog);

// Preview and tone buttons; the timer. The adjustment dialogs' preview
// buttons redraw the pane without the at-default test.
void RefreshPreview(HWND dialog);
void RefreshPreviewAndTone(HWND dialog);
void StopAnimationTimer(HWND dialog);
void StartAnimationTimer(HWND dialog);
void ReturnPaneToPrescan(HWND dialog);
