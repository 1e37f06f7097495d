/*
 * Reads a preview file strictly in order. OpenPreviewFile finds the temp path of the zoom or
 * prescan name, decodes the 7-byte little-endian header and leaves the handle just past it.
 * BeginPreviewRows then sets up PreviewRows, and each NextPreviewSegment call returns either the
 * next whole row from a buffered chunk or, when one row is longer than a chunk, the next part of
 * that row. Nothing else may move the file position between calls.
 */
#include "scan/preview_image_file.h"
#include "device/identify.h"
#include "scan/temp_files.h"

namespace {

uint32_t Little16(const uint8_t *at)
{
    return uint32_t(at[0] | at[1] << 8);
}

bool ReadExactly(HANDLE file, uint8_t *buffer, uint32_t size)
{
    DWORD got = 0;
    return ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

// The next chunk of whole rows; false when the file holds none of them.
bool ReadChunk(PreviewRows *rows)
{
    // Rows of 300 colour pixels are 900 bytes, so a chunk asks for 50000 / 900 = 55 rows, 49500
    // bytes, or fewer near the end.
    uint32_t want = rows->rowsLeft < rows->rowsPerChunk ? rows->rowsLeft : rows->rowsPerChunk;
    uint32_t rowBytes = rows->pixels * rows->pixelBytes;
    DWORD got = 0;
    if (!ReadFile(rows->file, rows->buffer, want * rowBytes, &got, nullptr))
        got = 0;
    // A partly read trailing row is dropped.
    uint32_t whole = got / rowBytes;
    // A file shorter than its header says ends the image after its last
    // whole row.
    rows->rowsLeft = whole < want ? whole : rows->rowsLeft;
    rows->chunkRowsLeft = whole;
    rows->next = rows->buffer;
    return whole > 0;
}

bool NextWholeRow(PreviewRows *rows, PreviewSegment *segment)
{
    if (rows->chunkRowsLeft == 0 && !ReadChunk(rows))
        return false;
    segment->bytes = rows->next;
    segment->pixels = rows->pixels;
    segment->rowStart = segment->rowEnd = true;
    rows->next += size_t(rows->pixels) * rows->pixelBytes;
    rows->chunkRowsLeft--;
    rows->rowsLeft--;
    return true;
}

bool NextRowPart(PreviewRows *rows, PreviewSegment *segment)
{
    // A 20000-pixel colour row, 60000 bytes, comes as 16666 pixels and then 3334.
    uint32_t most = PREVIEW_CHUNK_BYTES / rows->pixelBytes;
    uint32_t remaining = rows->pixels - rows->rowPixelsDone;
    uint32_t part = remaining < most ? remaining : most;
    // A short read ends the image; the row it fell in is never finished.
    if (!ReadExactly(rows->file, rows->buffer, part * rows->pixelBytes)) {
        rows->rowsLeft = 0;
        return false;
    }
    segment->bytes = rows->buffer;
    segment->pixels = part;
    segment->rowStart = rows->rowPixelsDone == 0;
    rows->rowPixelsDone += part;
    segment->rowEnd = rows->rowPixelsDone == rows->pixels;
    if (segment->rowEnd) {
        rows->rowPixelsDone = 0;
        rows->rowsLeft--;
    }
    return true;
}

} // namespace

HANDLE OpenPreviewFile(bool zoomed, PreviewFileHeader *header)
{
    const char *name = zoomed ? Identification.zoomFile : Identification.prescanFile;
    char path[TEMP_PATH_SIZE];
    if (name[0] == 0 || !TempFilePath(name, path, sizeof path))
        return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    // Zeroed so that a short header still decodes to defined values before the read result is
    // checked.
    uint8_t bytes[PREVIEW_HEADER_BYTES] = {};
    bool read = ReadExactly(file, bytes, sizeof bytes);
    // Lines are cut to a multiple of 3: 100 becomes 99, and 1 or 2 become 0, which is rejected
    // below.
    header->lines = Little16(bytes) / 3 * 3;
    header->pixels = Little16(bytes + 2);
    header->layout = bytes[4];
    header->displayLength = Little16(bytes + 5);
    // Layout values from 2 upward, PREVIEW_LAYOUT_NONE included, are refused.
    if (!read || header->lines == 0 || header->pixels == 0 || header->layout > PREVIEW_LAYOUT_GREY) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool ReadPreviewHeader(bool zoomed, PreviewFileHeader *header)
{
    HANDLE file = OpenPreviewFile(zoomed, header);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void BeginPreviewRows(PreviewRows *rows, HANDLE file, const PreviewFileHeader &header, uint8_t *buffer)
{
    rows->file = file;
    rows->buffer = buffer;
    rows->pixelBytes = header.layout == PREVIEW_LAYOUT_GREY ? 1 : 3;
    rows->pixels = header.pixels;
    // A colour chunk of c units, c rounded down to a multiple of 3, is
    // c / 3 whole rows: both come to 50000 / row bytes rows.
    rows->rowsPerChunk = PREVIEW_CHUNK_BYTES / (header.pixels * rows->pixelBytes);
    rows->rowsLeft = header.lines;
    rows->next = buffer;
    rows->chunkRowsLeft = 0;
    rows->rowPixelsDone = 0;
}

bool NextPreviewSegment(PreviewRows *rows, PreviewSegment *segment)
{
    if (rows->rowsLeft == 0)
        return false;
    return rows->rowsPerChunk > 0 ? NextWholeRow(rows, segment) : NextRowPart(rows, segment);
}
