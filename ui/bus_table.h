// The SCSI bus table of the diagnostic dialog, drawn inside the frame
// control: nine rows (a header, then SCSI ids 0 to 7) and four columns (id,
// vendor, product, revision).
#pragma once
#include <windows.h>
#include <stdint.h>

enum { BUS_IDS = 8, BUS_ROWS = 9, BUS_COLUMNS = 4 };
// What a device said about itself: INQUIRY bytes 8 to 37.
enum { BUS_TEXT_FIRST = 8, BUS_TEXT_BYTES = 30 };

struct BusDevice {
    bool present;
    uint8_t texts[BUS_TEXT_BYTES];
};

// Rectangle of a cell inside the grid lines; row 0 is the header, row
// id + 1 belongs to an id.
RECT BusCell(const RECT &table, int row, int column);

// Each routine draws with the font selected into dc.
// White table with its grid and the header (header texts from the string
// table).
void DrawEmptyBusTable(HDC dc, const RECT &table);
// The host adapter's own id in blue, and its name in the product column of
// the last row.
void DrawAdapter(HDC dc, const RECT &table, int adapterId, const char *name);
// An id's row: a blue digit with the device's texts when it is present, a
// black digit alone otherwise.
void DrawBusDevice(HDC dc, const RECT &table, int id, const BusDevice &device);
