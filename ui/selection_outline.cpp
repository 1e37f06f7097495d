// The dotted outline of the selection, drawn in XOR so that drawing it again
// takes it away. The moving pattern is the difference between the still
// pattern at one phase and at the next, so each tick of the animation turns
// the still outline of the current phase into that of the next: the dots
// march, and the still pattern at the current phase always erases them.
#include <stdint.h>
#include "ds/exported_procs.h"
#include "ui/pane_shared.h"
#include "ui/preview_pane.h"

namespace {

const uint8_t kStillPattern[8] = {0x0F, 0x87, 0xC3, 0xE1, 0xF0, 0x78, 0x3C, 0x1E};
const uint8_t kMovingPattern[8] = {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE};

// Which bit of the pattern byte the next pixel takes, 128 down to 1.
uint8_t PatternBit = 128;

// Black leaves an XOR picture as it is, white inverts it.
void PlotPatternPixel(int x, int y, LPARAM context, uint8_t pattern)
{
    SetPixel(reinterpret_cast<HDC>(context), x, y, (pattern & PatternBit) ? RGB(0, 0, 0) : RGB(255, 255, 255));
    PatternBit = PatternBit == 1 ? 128 : PatternBit >> 1;
}

void WalkOutline(HWND dialog, LINEDDAPROC plot)
{
    HDC dc = GetDC(dialog);
    if (dc == nullptr)
        return;
    const RECT r = OrderedSelection();
    const int previousMix = SetROP2(dc, R2_XORPEN);
    const LPARAM context = reinterpret_cast<LPARAM>(dc);
    PatternBit = 128;
    LineDDA(r.left, r.top, r.right - 1, r.top, plot, context);
    LineDDA(r.right - 1, r.top, r.right - 1, r.bottom - 2, plot, context);
    PatternBit = 128;
    LineDDA(r.left, r.top + 1, r.left, r.bottom - 1, plot, context);
    LineDDA(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, plot, context);
    SetROP2(dc, previousMix);
    ReleaseDC(dialog, dc);
}

} // namespace

extern "C" void CALLBACK LineProc(int x, int y, LPARAM context)
{
    PlotPatternPixel(x, y, context, kStillPattern[Pane.phase & 7]);
}

extern "C" void CALLBACK LineFunc(int x, int y, LPARAM context)
{
    PlotPatternPixel(x, y, context, kMovingPattern[Pane.phase & 7]);
}

void DrawOutline(HWND dialog)
{
    WalkOutline(dialog, LineProc);
}

void AnimateOutline(HWND dialog)
{
    WalkOutline(dialog, LineFunc);
    Pane.phase = (Pane.phase + 1) % 8;
}
