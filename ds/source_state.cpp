/*
 * Defines the process-wide source state that source_state.h declares, and the helpers that pick a
 * scan mode from the pixel types on offer. ResetPixelTypeList fills PixelTypeList. ModeOffered and
 * OfferedMode only read it, so whether a mode is offered follows whatever list is current.
 */
#include "ds/source_state.h"
#include "ui/scan_settings.h"

TW_IDENTITY SourceIdentity;
TW_IDENTITY AppIdentity;
// TWAIN state 3 means no source is open yet, and the triplet handlers check this value before
// acting.
int SourceState = 3;
TW_UINT16 ConditionCode = TWCC_SUCCESS;
TW_UINT16 LastTransferResult = TWRC_SUCCESS;
bool SampleAppMode;
TW_UINT16 PixelTypeList[PIXEL_TYPE_SLOTS];

HINSTANCE LibraryInstance;
HWND MainDialog;
// Without a scanner the dialog's job is not ended on close.
bool MainDialogWithoutScanner;
bool SettingInstalled;
HWND OwnerWindow;

char ProductName[PRODUCT_NAME_SIZE + 1];
char SettingsKeys[SETTINGS_KEY_COUNT][30];
HCURSOR WaitCursor, ArrowCursor, PaneCursors[3];
int ScreenWidth, ScreenHeight;

void ResetPixelTypeList()
{
    static const TW_UINT16 offered[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
    for (int i = 0; i < PIXEL_TYPE_SLOTS; i++)
        PixelTypeList[i] = i < 3 ? offered[i] : TW_UINT16(PIXEL_TYPE_NONE);
}

bool ModeOffered(int mode, bool colourAllowed)
{
    // Indexed by mode, so the entries follow the modes from MODE_COLOUR to MODE_BW.
    static const TW_UINT16 kModePixelType[] = {TWPT_RGB, TWPT_GRAY, TWPT_BW};
    if (mode < MODE_COLOUR || mode > MODE_BW || (mode == MODE_COLOUR && !colourAllowed))
        return false;
    for (TW_UINT16 type : PixelTypeList)
        if (type == kModePixelType[mode])
            return true;
    return false;
}

int OfferedMode(int mode, bool colourAllowed)
{
    int chosen = mode < MODE_COLOUR || mode > MODE_BW ? MODE_COLOUR : mode;
    // Searches downward from the requested mode. For example, grey with only black and white
    // offered gives MODE_BW, and colour with colour not allowed starts at grey.
    while (chosen <= MODE_BW && !ModeOffered(chosen, colourAllowed))
        chosen++;
    if (chosen <= MODE_BW)
        return chosen;
    // Reached when nothing from the mode down to MODE_BW is offered. For example, MODE_BW asked
    // with only grey offered returns MODE_GREY.
    for (int m = MODE_COLOUR; m <= MODE_BW; m++)
        if (ModeOffered(m, colourAllowed))
            return m;
    return mode;
}
