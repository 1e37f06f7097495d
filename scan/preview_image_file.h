// Reading a preview file for drawing and for automatic tone: the header,
// then the drawn rows top to bottom in chunks of at most 50000 bytes read
// into one work buffer.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "scan/preview_image.h"

enum { PREVIEW_CHUNK_BYTES = 50000, PREVIEW_WORK_BUFFER_BYTES = 65535 };

// Opens the zoom file (zoomed) or the prescan file and reads its header.
// INVALID_HANDLE_VALUE, with nothing left open, when the file is missing,
// shorter than its header, of an unknown layout or empty.
HANDLE OpenPreviewFile(bool zoomed, PreviewFileHeader *header);

// The rows of an open preview file. Normally a chunk holds whole rows; a row
// longer than a chunk is read in several segments of whole pixels.
struct PreviewRows {
    HANDLE file;
    uint8_t *buffer;           // the work buffer
    uint32_t pixelBytes;       // 3 colour, 1 grey
    uint32_t pixels;           // per row
    uint32_t rowsPerChunk;     // 0: rows come in segments
    uint32_t rowsLeft;         // drawn rows not yet read
    const uint8_t *next;       // next row of the current chunk
    uint32_t chunkRowsLeft;
    uint32_t rowPixelsDone;    // of the row being read in segments
};

// Consecutive pixels of one row.
struct PreviewSegment {
    const uint8_t *bytes;
    uint32_t pixels;
    bool rowStart, rowEnd;
};

void BeginPreviewRows(PreviewRows *rows, HANDLE file, const PreviewFileHeader &header, uint8_t *buffer);
// False at the end of the drawn rows or where the file ends early; a row the
// file ends inside is never completed.
bool NextPreviewSegment(PreviewRows *rows, PreviewSegment *segment);
