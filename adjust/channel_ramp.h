// What the curve and levels dialogs share: a channel's colour, a ramp of
// that channel's levels from a one-row bitmap, the channel list, and where
// their controls lie.
#pragma once
#include <windows.h>

// Pen and fill of channel 0 (all, black), 1 red, 2 green, 3 blue.
COLORREF ChannelColour(int channel);

// A ramp `pixels` wide at x, into every row from firstRow to lastRow: pixel j
// has level trunc(j x step), in the channel's component alone (channels 1
// to 3) or in all three (channel 0).
void DrawChannelRamp(HDC dc, int x, int firstRow, int lastRow, int channel, int pixels, float step);

// Loads the channel names into a list: red, green and blue after "RGB" in
// colour mode; "黒(K)" alone, and the list disabled, otherwise. Item 0 selected.
void FillChannelList(HWND dialog, int list, bool colour);
// The channel of the list's selected text (0 to 3): the name it matches,
// else the selection index.
int SelectedChannel(HWND dialog, int list);

// A control's rectangle in its dialog's client coordinates; empty when the
// dialog lacks it.
RECT ControlClientRect(HWND dialog, int control);
// WM_PAINT: validates the update region and tells whether it reached frame.
bool PaintReaches(HWND dialog, const RECT &frame);
