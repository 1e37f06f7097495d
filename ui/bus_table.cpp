#include "ui/bus_table.h"
#include <string.h>
#include "ds/library_strings.h"

namespace {

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const int kTextInset = 2;
const int kDigitInset = 8;
const int kHeaderStrings = 864;   // "ID", vendor, product, revision

// Column boundaries in 41ths of the width: id, vendor, product, revision.
const int kColumnStarts[BUS_COLUMNS + 1] = {0, 4, 15, 33, 41};

// Where each text of a device sits: column and bytes within BusDevice::texts.
struct TextField {
    int column, offset, length;
};
const TextField kDeviceFields[] = {{1, 0, 8}, {2, 8, 16}, {3, 24, 4}};

int ColumnX(const RECT &table, int column)
{
    return table.left + (table.right - table.left) * kColumnStarts[column] / 41;
}

int RowY(const RECT &table, int row)
{
    return table.top + (table.bottom - table.top) * row / BUS_ROWS;
}

// Text at the cell's start, clipped to the cell; the blank that stands
// behind the glyphs is the cell's own colour.
void CellText(HDC dc, const RECT &table, int row, int column, int x, const char *text, int length,
              COLORREF ink, COLORREF paper)
{
    RECT cell = BusCell(table, row, column);
    SetTextColor(dc, ink);
    SetBkColor(dc, paper);
    SetBkMode(dc, OPAQUE);
    ExtTextOutA(dc, x, RowY(table, row) + kTextInset, ETO_CLIPPED, &cell, text, UINT(length), nullptr);
}

// The device's bytes up to the field's length or the first zero byte.
int FieldLength(const uint8_t *bytes, int length)
{
    int n = 0;
    while (n < length && bytes[n] != 0)
        n++;
    return n;
}

void Digit(HDC dc, const RECT &table, int id, COLORREF ink)
{
    char digit = char('0' + id);
    CellText(dc, table, id + 1, 0, table.left + kDigitInset, &digit, 1, ink, kWhite);
}

void Fill(HDC dc, const RECT &area, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void Grid(HDC dc, const RECT &table)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_COPYPEN);
    // The lines stop inside the frame, whose border its control draws.
    for (int row = 1; row < BUS_ROWS; row++) {
        MoveToEx(dc, table.left + 1, RowY(table, row), nullptr);
        LineTo(dc, table.right - 1, RowY(table, row));
    }
    for (int column = 1; column < BUS_COLUMNS; column++) {
        MoveToEx(dc, ColumnX(table, column), table.top + 1, nullptr);
        LineTo(dc, ColumnX(table, column), table.bottom - 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Header(HDC dc, const RECT &table)
{
    for (int column = 0; column < BUS_COLUMNS; column++) {
        Fill(dc, BusCell(table, 0, column), kBlue);
        char text[32];
        int length = LoadLibraryString(kHeaderStrings + column, text, sizeof text);
        CellText(dc, table, 0, column, ColumnX(table, column) + kTextInset, text, length, kWhite, kBlue);
    }
}

} // namespace

RECT BusCell(const RECT &table, int row, int column)
{
    // The first row and column begin inside the frame, the others after
    // their grid line; the last ones end before the frame.
    RECT cell = {ColumnX(table, column) + 1, RowY(table, row) + 1, ColumnX(table, column + 1),
                 RowY(table, row + 1)};
    if (column == BUS_COLUMNS - 1)
        cell.right = table.right - 1;
    if (row == BUS_ROWS - 1)
        cell.bottom = table.bottom - 1;
    return cell;
}

void DrawEmptyBusTable(HDC dc, const RECT &table)
{
    // Inset by a pixel at the left and top and drawn without an outline,
    // the white leaves the frame control's own border standing.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, table.left + 1, table.top + 1, table.right, table.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    Grid(dc, table);
    Header(dc, table);
}

void DrawAdapter(HDC dc, const RECT &table, int adapterId, const char *name)
{
    if (adapterId >= 0 && adapterId < BUS_IDS)
        Digit(dc, table, adapterId, kBlue);
    CellText(dc, table, BUS_IDS, 2, ColumnX(table, 2) + kTextInset, name, int(strlen(name)), kBlack, kWhite);
}

void DrawBusDevice(HDC dc, const RECT &table, int id, const BusDevice &device)
{
    Digit(dc, table, id, device.present ? kBlue : kBlack);
    if (!device.present)
        return;
    for (const TextField &f : kDeviceFields) {
        const char *text = reinterpret_cast<const char *>(device.texts + f.offset);
        CellText(dc, table, id + 1, f.column, ColumnX(table, f.column) + kTextInset, text,
                 FieldLength(device.texts + f.offset, f.length), kBlack, kWhite);
    }
}
