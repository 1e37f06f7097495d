// The numbers of the main dialog: resolution and ratio limits, the area the
// selection stands for, the size estimate and the free space.
#include <stdio.h>
#include <stdlib.h>
#include "adjust/number_entry.h"
#include "device/identify.h"
#include "scan/acquisition.h"
#include "ui/main_dialog.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"

namespace {

enum { KB_SHOWN_AS_MB = 102400, FREE_KB_SHOWN_AS_MB = 1024000, PAGE_STEP = 10 };

int32_t Within(int32_t value, int32_t lowest, int32_t highest)
{
    return value < lowest ? lowest : value > highest ? highest : value;
}

void WriteNumber(HWND dialog, int control, int32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%ld", long(value));
    SetDlgItemTextA(dialog, control, text);
}

// Width or length as the unit shows it: inches, or centimetres.
void WriteLength(HWND dialog, int control, int32_t hundredths)
{
    char text[HUNDREDTHS_TEXT_SIZE];
    FormatHundredths(text, ScanSettings.Unit == 1 ? hundredths * 254 / 100 : hundredths);
    SetDlgItemTextA(dialog, control, text);
}

// A size in KB, or in MB above the threshold.
void ShowKilobytes(HWND dialog, int control, double kb, double threshold)
{
    char text[32];
    if (kb > threshold)
        snprintf(text, sizeof text, "%ld MB", long(kb / 1024));
    else
        snprintf(text, sizeof text, "%ld KB", long(kb));
    SetDlgItemTextA(dialog, control, text);
}

struct ScrollTarget {
    int bar, edit;
    int32_t value, lowest, highest;
};

bool TargetOf(HWND dialog, HWND bar, ScrollTarget *t)
{
    int id = GetDlgCtrlID(bar);
    const ScanSettingsRecord &s = ScanSettings;
    if (id == ID_RESOLUTION_BAR)
        *t = {id, ID_RESOLUTION, s.Resolution, 1, Identification.maxInterpolated};
    else if (id == ID_WIDTH_BAR)
        *t = {id, ID_WIDTH_RATIO, s.XScaling, Dialog.lowestRatio, Dialog.highestRatio};
    else if (id == ID_LENGTH_BAR)
        *t = {id, ID_LENGTH_RATIO, s.YScaling, Dialog.lowestRatio, Dialog.highestRatio};
    else
        return false;
    (void)dialog;
    return true;
}

bool Scrolled(int request, int position, ScrollTarget *t)
{
    switch (request) {
    case SB_LINELEFT: t->value -= 1; break;
    case SB_LINERIGHT: t->value += 1; break;
    case SB_PAGELEFT: t->value -= PAGE_STEP; break;
    case SB_PAGERIGHT: t->value += PAGE_STEP; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: t->value = position; break;
    case SB_LEFT: t->value = t->lowest; break;
    case SB_RIGHT: t->value = t->highest; break;
    default: return false;
    }
    t->value = Within(t->value, t->lowest, t->highest);
    return true;
}

} // namespace

void ComputeScaleLimits()
{
    int32_t r = ScanSettings.Resolution < 1 ? 1 : ScanSettings.Resolution;
    int32_t m = Identification.maxInterpolated;
    Dialog.highestRatio = r >= 100 ? m * 100 / r : m;
    Dialog.lowestRatio = r <= 100 ? 100 / r : 1;
}

void WriteRatioFields(HWND dialog)
{
    ScanSettingsRecord &s = ScanSettings;
    s.XScaling = uint16_t(Within(s.XScaling, Dialog.lowestRatio, Dialog.highestRatio));
    s.YScaling = uint16_t(Within(s.YScaling, Dialog.lowestRatio, Dialog.highestRatio));
    uint16_t x = s.XScaling, y = s.YScaling;
    WriteNumber(dialog, ID_WIDTH_RATIO, x);
    if (s.Scaling == 0)
        WriteNumber(dialog, ID_RATIO, x);
    WriteNumber(dialog, ID_LENGTH_RATIO, y);
}

void WriteResolutionFields(HWND dialog)
{
    ScanSettingsRecord &s = ScanSettings;
    s.Resolution = uint16_t(Within(s.Resolution, 1, Identification.maxInterpolated));
    ComputeScaleLimits();
    WriteNumber(dialog, ID_RESOLUTION, s.Resolution);
    WriteRatioFields(dialog);
}

void HandleScroll(HWND dialog, HWND bar, int request, int position)
{
    if (GetDlgCtrlID(bar) == ID_RATIO_BAR) {
        PostMessageA(dialog, WM_HSCROLL, MAKEWPARAM(request, position),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, ID_WIDTH_BAR)));
        return;
    }
    ScrollTarget t;
    if (!TargetOf(dialog, bar, &t) || !Scrolled(request, position, &t))
        return;
    WriteNumber(dialog, t.edit, t.value);
    if (t.bar == ID_WIDTH_BAR && ScanSettings.Scaling == 0)
        WriteNumber(dialog, ID_RATIO, t.value);
}

void ShowAreaAndEstimate(HWND dialog)
{
    const ScanSettingsRecord &s = ScanSettings;
    double pixels = (s.XEffective * double(s.Width) / 100) * (s.YEffective * double(s.Length) / 100);
    double kb = s.Mode == MODE_COLOUR ? (3 * pixels + 1023) / 1024
              : s.Mode == MODE_GREY   ? (pixels + 1023) / 1024
                                      : (pixels / 8 + 1023) / 1024;
    Dialog.estimateKB = kb;
    ShowKilobytes(dialog, ID_IMAGE_SIZE, kb, KB_SHOWN_AS_MB);
    WriteLength(dialog, ID_AREA_WIDTH, s.Width);
    WriteLength(dialog, ID_AREA_LENGTH, s.Length);
}

void ComputeArea(HWND dialog)
{
    PaneArea a;
    ComputePaneArea(&a);
    ScanSettingsRecord &s = ScanSettings;
    s.Left = a.left;
    s.Top = a.top;
    s.Right = a.right;
    s.Bottom = a.bottom;
    s.Width = a.width;
    s.Length = a.length;
    DeriveEffectiveResolutions(s);
    ShowAreaAndEstimate(dialog);
}

void ShowFreeSpace(HWND dialog)
{
    ShowKilobytes(dialog, ID_FREE_SPACE, TempDriveFreeKB(), FREE_KB_SHOWN_AS_MB);
}
