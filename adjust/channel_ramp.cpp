/*
 * Gives the curve and levels dialogs their channel helpers. DrawChannelRamp fills a one-row bitmap
 * from BuildOneRowBitmap with three bytes per pixel and copies it onto each requested row.
 * FillChannelList loads channel names from the library's string table, and SelectedChannel maps
 * the selected text back to a channel number. ControlClientRect places controls in client
 * coordinates, and PaintReaches lets a WM_PAINT handler decide whether its area needs drawing.
 */
#include "adjust/channel_ramp.h"
#include <stdint.h>
#include <string.h>
#include "ds/source_state.h"
#include "res/resource_ids.h"
#include "scan/preview_image.h"

namespace {

const COLORREF kChannelColours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

enum { NAME_SIZE = 32 };

} // namespace

COLORREF ChannelColour(int channel)
{
    // Channels out of range fall back to black; e.g. 7 gives the colour of channel 0.
    return kChannelColours[channel >= 0 && channel < 4 ? channel : 0];
}

void DrawChannelRamp(HDC dc, int x, int firstRow, int lastRow, int channel, int pixels, float step)
{
    if (pixels <= 0 || lastRow < firstRow)
        return;
    HGLOBAL block = BuildOneRowBitmap(false, pixels);
    BITMAPINFO *info = block != nullptr ? static_cast<BITMAPINFO *>(GlobalLock(block)) : nullptr;
    if (info == nullptr) {
        if (block != nullptr)
            GlobalFree(block);
        return;
    }
    // The pixel bytes are taken to follow the header directly, with no colour table in between.
    uint8_t *row = reinterpret_cast<uint8_t *>(info) + info->bmiHeader.biSize;
    for (int j = 0; j < pixels; j++) {
        // Each level is j times step, truncated: with 510 pixels and step 0.5, pixel 100 gets
        // level 50, and pixel 509 gets 254.
        uint8_t level = uint8_t(int(double(j) * step));
        uint8_t *p = row + 3 * j;   // blue, green, red
        p[0] = channel == 0 || channel == 3 ? level : 0;
        p[1] = channel == 0 || channel == 2 ? level : 0;
        p[2] = channel == 0 || channel == 1 ? level : 0;
    }
    // The same single row is stamped once per target row, lastRow - firstRow + 1 times in total.
    for (int y = firstRow; y <= lastRow; y++)
        SetDIBitsToDevice(dc, x, y, DWORD(pixels), 1, 0, 0, 0, 1, row, info, DIB_RGB_COLORS);
    GlobalUnlock(block);
    GlobalFree(block);
    OneRowBitmap = nullptr;
}

void FillChannelList(HWND dialog, int list, bool colour)
{
    SendDlgItemMessageA(dialog, list, CB_RESETCONTENT, 0, 0);
    char name[NAME_SIZE];
    int first = colour ? IDS_CHANNEL : IDS_CHANNEL_BLACK, last = colour ? IDS_CHANNEL + 3 : IDS_CHANNEL_BLACK;
    for (int id = first; id <= last; id++) {
        LoadStringA(LibraryInstance, UINT(id), name, sizeof name);
        SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageA(dialog, list, CB_SETCURSEL, 0, 0);
    // Outside colour mode the list is disabled, so its single entry stays selected.
    EnableWindow(GetDlgItem(dialog, list), colour);
}

int SelectedChannel(HWND dialog, int list)
{
    LRESULT index = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return 0;
    char text[NAME_SIZE] = "", name[NAME_SIZE];
    // The text is fetched only when it fits NAME_SIZE with its terminator; longer text stays empty
    // and falls through to the index.
    if (SendDlgItemMessageA(dialog, list, CB_GETLBTEXTLEN, WPARAM(index), 0) < NAME_SIZE)
        SendDlgItemMessageA(dialog, list, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    for (int c = 0; c < 4; c++) {
        LoadStringA(LibraryInstance, UINT(IDS_CHANNEL + c), name, sizeof name);
        if (strcmp(name, text) == 0)
            return c;
    }
    // Used when no name matches; e.g. the entry of the black-only list has index 0 and gives
    // channel 0.
    return index >= 0 && index < 4 ? int(index) : 0;
}

RECT ControlClientRect(HWND dialog, int control)
{
    RECT r = {};
    HWND item = GetDlgItem(dialog, control);
    if (item != nullptr) {
        GetWindowRect(item, &r);
        // Treats the RECT as two POINTs and maps both corners from the screen into the dialog's
        // client area.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    }
    return r;
}

bool PaintReaches(HWND dialog, const RECT &frame)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint validate the update region even when the caller draws nothing, so
    // the WM_PAINT does not repeat; the caller then draws with a DC of its own.
    BeginPaint(dialog, &ps);
    RECT painted = ps.rcPaint, common;
    EndPaint(dialog, &ps);
    return IntersectRect(&common, &painted, &frame) != 0;
}
