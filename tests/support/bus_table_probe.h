// Reads the SCSI bus table of the diagnostic dialog from the dialog's
// pixels. Its geometry is worked out here from the frame control alone:
// nine rows of h/9, columns at 4/41, 15/41 and 33/41 of the width; texts at
// a column's start + 2 (the id digit at + 8) and the row's top + 2.
#pragma once
#include <windows.h>
#include <string.h>
#include <string>
#include "tests/support/window_probe.h"

const COLORREF kTableBlue = RGB(0, 0, 255);
const COLORREF kTableWhite = RGB(255, 255, 255);
const COLORREF kTableBlack = RGB(0, 0, 0);

struct BusTableProbe {
    HWND dialog;
    RECT frame;            // control 850, client coordinates
    WindowPixels shot;     // the dialog's client area

    explicit BusTableProbe(HWND d) : dialog(d)
    {
        frame = ChildRect(GetDlgItem(d, 850));
        shot = CaptureWindow(d, false);
    }
    int columnX(int column) const
    {
        static const int starts[] = {0, 4, 15, 33, 41};
        return frame.left + (frame.right - frame.left) * starts[column] / 41;
    }
    int rowY(int row) const { return frame.top + (frame.bottom - frame.top) * row / 9; }
    // Inside the grid lines and the frame.
    RECT cell(int row, int column) const
    {
        RECT r = {columnX(column) + 1, rowY(row) + 1, columnX(column + 1), rowY(row + 1)};
        if (column == 3)
            r.right = frame.right - 1;
        if (row == 8)
            r.bottom = frame.bottom - 1;
        return r;
    }
    int count(const RECT &r, COLORREF colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                n += shot.at(x, y) == colour;
        return n;
    }
    int area(const RECT &r) const { return (r.right - r.left) * (r.bottom - r.top); }
    bool plain(int row, int column, COLORREF colour) const
    {
        RECT r = cell(row, column);
        return count(r, colour) == area(r);
    }
    // Whether the cell shows exactly this text, drawn the way GDI draws it
    // with the dialog's font at the place the table's layout gives.
    bool shows(int row, int column, const std::string &ansi, COLORREF ink, COLORREF paper) const
    {
        RECT r = cell(row, column);
        int w = r.right - r.left, h = r.bottom - r.top;
        int x = (column == 0 && ansi.size() == 1 && row > 0 ? frame.left + 8 : columnX(column) + 2) - r.left;
        int y = rowY(row) + 2 - r.top;
        HDC screen = GetDC(dialog);
        HDC dc = CreateCompatibleDC(screen);
        void *bits = nullptr;
        HBITMAP bitmap = TopDownBitmap(screen, w, h, &bits);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        HBRUSH brush = CreateSolidBrush(paper);
        RECT all = {0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SetTextColor(dc, ink);
        SetBkColor(dc, paper);
        TextOutA(dc, x, y, ansi.data(), int(ansi.size()));
        GdiFlush();
        const uint32_t *p = static_cast<const uint32_t *>(bits);
        int differing = 0;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++)
                differing += (p[j * w + i] & 0xFFFFFF) != (shot.bgr[size_t(r.top + j) * shot.width + r.left + i] & 0xFFFFFF);
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(dialog, screen);
        return differing == 0;
    }
    // Header: blue cells with white texts.
    bool header() const
    {
        static const char *const utf8[] = {"ID", "供給元", "製品", "バージョン"};
        for (int column = 0; column < 4; column++)
            if (!shows(0, column, Utf8ToAnsi(utf8[column]), kTableWhite, kTableBlue))
                return false;
        return true;
    }
    // An id's row: the digit in blue or black; nothing else unless given.
    bool row(int id, COLORREF digit, const char *vendor = nullptr, const char *product = nullptr,
             const char *revision = nullptr) const
    {
        const char *texts[] = {vendor, product, revision};
        if (!shows(id + 1, 0, std::string(1, char('0' + id)), digit, kTableWhite))
            return false;
        for (int column = 1; column < 4; column++) {
            bool ok = texts[column - 1] ? shows(id + 1, column, texts[column - 1], kTableBlack, kTableWhite)
                                        : plain(id + 1, column, kTableWhite);
            if (!ok)
                return false;
        }
        return true;
    }
    bool emptyRow(int id) const
    {
        for (int column = 0; column < 4; column++)
            if (!plain(id + 1, column, kTableWhite))
                return false;
        return true;
    }
    // A black grid line runs between the rows and columns.
    bool grid() const
    {
        for (int row = 1; row < 9; row++)
            if (shot.at((columnX(1) + columnX(2)) / 2, rowY(row)) != kTableBlack)
                return false;
        for (int column = 1; column < 4; column++)
            if (shot.at(columnX(column), (rowY(4) + rowY(5)) / 2) != kTableBlack)
                return false;
        return true;
    }

    static std::string Utf8ToAnsi(const char *utf8)
    {
        wchar_t wide[64];
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 64);
        char ansi[128];
        WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr);
        return ansi;
    }
};
