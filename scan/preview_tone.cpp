// Automatic tone: a linear stretch of the shown preview file between its
// black and white points, written into the current mode's table.
#include <string.h>
#include "adjust/tone_state.h"
#include "ds/work_buffers.h"
#include "scan/pixel_routines.h"
#include "scan/preview_image.h"
#include "scan/preview_image_file.h"
#include "scan/preview_image_pixels.h"
#include "ui/scan_settings.h"

namespace {

enum { HISTOGRAM_NONE = -1 };

void WriteModeTable(const uint8_t table[CHANNEL_TABLE_SIZE])
{
    uint8_t *mode = ModeTable(ScanSettings.Mode);
    for (int channel = 0; channel < CHANNEL_TABLE_COUNT; channel++)
        memcpy(mode + channel * CHANNEL_TABLE_SIZE, table, CHANNEL_TABLE_SIZE);
}

void WriteIdentity()
{
    uint8_t identity[CHANNEL_TABLE_SIZE];
    for (int i = 0; i < CHANNEL_TABLE_SIZE; i++)
        identity[i] = uint8_t(i);
    WriteModeTable(identity);
}

// Which samples of a pixel go into which histogram: the first histogram's
// byte offset in the pixel, and how many consecutive bytes are counted.
struct CountPlan {
    int firstOffset;
    int channels;
};

CountPlan PlanFor(int mode, bool greyFile)
{
    // A mode outside the three counts as colour, as its tables do.
    bool colour = mode != MODE_GREY && mode != MODE_BW;
    if (colour && !greyFile)
        return {0, 3};
    if (mode == MODE_GREY)
        return {greyFile ? 0 : 1, 1};
    return {HISTOGRAM_NONE, 0};
}

void CountRows(PreviewRows &rows, const CountPlan &plan, uint32_t histograms[3][256])
{
    uint16_t stride = uint16_t(rows.pixelBytes);
    PreviewSegment segment;
    // Segments are at most 50000 bytes, so their pixel counts fit 16 bits.
    while (NextPreviewSegment(&rows, &segment))
        for (int k = 0; k < plan.channels; k++)
            CountHistogram(segment.bytes + plan.firstOffset + k, histograms[k], uint16_t(segment.pixels), stride);
}

} // namespace

void AutomaticTone(bool zoomed)
{
    PreviewFileHeader header;
    HANDLE file = OpenPreviewFile(zoomed, &header);
    if (file == INVALID_HANDLE_VALUE) {
        WriteIdentity();
        return;
    }
    uint8_t *buffer = PushWorkBuffer(PREVIEW_WORK_BUFFER_BYTES, false);
    if (buffer == nullptr) {
        CloseHandle(file);
        WriteIdentity();
        return;
    }
    SetAllHueSat(0, 15, 0);

    uint32_t histograms[3][256] = {};
    CountPlan plan = PlanFor(ScanSettings.Mode, header.layout == PREVIEW_LAYOUT_GREY);
    if (plan.channels > 0) {
        PreviewRows rows;
        BeginPreviewRows(&rows, file, header, buffer);
        CountRows(rows, plan, histograms);
    }
    uint8_t table[CHANNEL_TABLE_SIZE];
    if (AutomaticStretch(histograms, ScanSettings.Source == SOURCE_TRANSPARENCY, table))
        WriteModeTable(table);
    else
        WriteIdentity();

    PopWorkBuffer(false);
    CloseHandle(file);
}
