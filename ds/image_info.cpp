// DAT_IMAGEINFO and DAT_IMAGELAYOUT.
#include <math.h>
#include <string.h>
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/failure.h"
#include "ds/negotiated_values.h"
#include "ds/source_state.h"
#include "ds/transfer_setup.h"
#include "ds/triplets.h"
#include "scan/scan_window.h"
#include "ui/scan_settings.h"

namespace {

enum { FEEDER_BYTE = 33 + 40, FEEDER_LOADED = 0 };
const double kFixOne = 65536.0;
const double kFixPerCentimetre = 166461.44;   // 65536 x 2.54

// Prepares the scan the next transfer delivers. Information about an image
// no transfer would deliver is never given: without a prepared scan the
// triplet fails (the preparation has shown why), and the next transfer
// triplet prepares again.
bool PrepareImage()
{
    if (!ScannerPresent() || (!Job.prepared && !PrepareFinalScan()))
        return false;
    Job.imageInformation = true;
    return true;
}

void FillImageInfo(TW_IMAGEINFO &info)
{
    const ImageGeometryRecord &g = ImageGeometry;
    memset(&info, 0, sizeof info);
    info.XResolution.Whole = TW_INT16(g.XResolution);
    info.YResolution.Whole = TW_INT16(g.YResolution);
    info.ImageWidth = TW_INT32(g.ImageWidth);
    info.ImageLength = TW_INT32(g.ImageLength);
    info.BitsPerPixel = TW_INT16(g.BitsPerPixel);
    switch (g.Kind) {
    case KIND_BW:
        info.SamplesPerPixel = 1;
        info.BitsPerSample[0] = 1;
        info.PixelType = TWPT_BW;
        break;
    case KIND_COLOUR:
        info.SamplesPerPixel = 3;
        info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = 8;
        info.PixelType = TWPT_RGB;
        break;
    default:
        info.SamplesPerPixel = 1;
        info.BitsPerSample[0] = 8;
        info.PixelType = TWPT_GRAY;
        break;
    }
}

TW_FIX32 Fix(double value)
{
    uint32_t v = uint32_t(long(value));
    return TW_FIX32{TW_INT16(v >> 16), TW_UINT16(v & 0xFFFF)};
}

TW_FIX32 Whole(long value)
{
    return TW_FIX32{TW_INT16(value), 0};
}

bool InPixels()
{
    return LayoutUnit != TWUN_INCHES && LayoutUnit != TWUN_CENTIMETERS;
}

// An edge of the scan area (1/100 inch) in the layout unit; pixels are
// counted at the resolution the scan uses, as a set measures them.
TW_FIX32 AreaEdge(int32_t hundredths, uint16_t resolution)
{
    if (LayoutUnit == TWUN_INCHES)
        return Fix(hundredths / 100.0 * kFixOne + 0.5);
    if (LayoutUnit == TWUN_CENTIMETERS)
        return Fix(hundredths / 100.0 * kFixPerCentimetre + 0.5);
    if (resolution == 0)
        resolution = Identification.opticalResolution;
    return Whole(long(hundredths) * resolution / 100);
}

// The whole bed in the layout unit; the bed is measured a little generously,
// as the scanner's own travel is.
void BedFrame(TW_FRAME &frame)
{
    double width = Identification.areaWidthLimit / 100.0 + 0.01;
    double length = Identification.areaLengthLimit / 100.0 + 0.03;
    frame.Left = frame.Top = Whole(0);
    if (LayoutUnit == TWUN_INCHES || LayoutUnit == TWUN_CENTIMETERS) {
        double factor = LayoutUnit == TWUN_INCHES ? kFixOne : kFixPerCentimetre;
        frame.Right = Fix(width * factor + 0.5);
        frame.Bottom = Fix(length * factor + 0.5);
    } else {
        frame.Right = Whole(long(width) * Identification.opticalResolution);
        frame.Bottom = Whole(long(length) * Identification.opticalResolution);
    }
}

// The frame the next scan takes: the application's, otherwise the saved
// area; the whole bed while there is no area at all.
void CurrentFrame(TW_FRAME &frame)
{
    const ScanSettingsRecord &s = ScanSettings;
    if (s.Right <= s.Left || s.Bottom <= s.Top) {
        BedFrame(frame);
        return;
    }
    frame.Left = AreaEdge(s.Left, s.XEffective);
    frame.Top = AreaEdge(s.Top, s.YEffective);
    frame.Right = AreaEdge(s.Right, s.XEffective);
    frame.Bottom = AreaEdge(s.Bottom, s.YEffective);
}

double Edge(const TW_FIX32 &fix)
{
    return fix.Whole + fix.Frac / kFixOne;
}

// An edge in 1/100 inch, kept in 16 bits. Inches and centimetres go to the
// nearest hundredth: the fixed-point value nearest to 2.54 cm lies just
// below it, and truncating would move the edge a hundredth off.
uint16_t Hundredths(const TW_FIX32 &fix, uint16_t resolution)
{
    if (LayoutUnit == TWUN_INCHES)
        return uint16_t(long(Edge(fix) * 100 + 0.5));
    if (LayoutUnit == TWUN_CENTIMETERS)
        return uint16_t(long(Edge(fix) / 2.54 * 100 + 0.5));
    return uint16_t(long(fix.Whole) * 100 / resolution);
}

void TakeFeederState()
{
    uint8_t record[INQUIRY_RECORD_SIZE];
    if (!ScannerPresent() || Dev_Inquiry(record) != 0)
        return;
    if (record[FEEDER_BYTE] == FEEDER_LOADED)
        ScanSettings.Source = SOURCE_FEEDER;
    else if (ScanSettings.Source == SOURCE_FEEDER)
        ScanSettings.Source = SOURCE_REFLECTIVE;
}

// A frame reaching beyond the bed is cut at its edges, its left and top
// kept, and the application is told to look (TWRC_CHECKSTATUS). A frame
// with nothing left inside the bed changes nothing.
TW_UINT16 SetArea(const TW_FRAME &frame)
{
    ScanSettingsRecord &s = ScanSettings;
    if (InPixels() && (s.XEffective == 0 || s.YEffective == 0)) {
        ConditionCode = TWCC_BADVALUE;   // pixels, but no resolution to measure them by
        return TWRC_FAILURE;
    }
    uint16_t left = Hundredths(frame.Left, s.XEffective), top = Hundredths(frame.Top, s.YEffective);
    uint16_t right = Hundredths(frame.Right, s.XEffective), bottom = Hundredths(frame.Bottom, s.YEffective);
    uint16_t widthLimit = ThisModel.a4Family ? 826 : 850;
    uint16_t lengthLimit = ThisModel.a4Family ? 1167 : 1400;
    bool clipped = right > widthLimit || bottom > lengthLimit;
    if (right > widthLimit)
        right = widthLimit;
    if (bottom > lengthLimit)
        bottom = lengthLimit;
    if (left >= right || top >= bottom) {
        ConditionCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    TakeFeederState();
    s.Left = left;
    s.Top = top;
    s.Right = right;
    s.Bottom = bottom;
    s.Width = s.Right - s.Left;
    s.Length = s.Bottom - s.Top;
    NoteNegotiated(NEGOTIATED_AREA);
    return clipped ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
}

} // namespace

TW_UINT16 HandleImageInfo(const TripletCall &call)
{
    if (SourceState != 6 && SourceState != 7)
        return FailTriplet(TWCC_SEQERROR, FAIL_IMAGEINFO);
    if (call.msg != MSG_GET)
        return FailTriplet(TWCC_BADPROTOCOL, FAIL_IMAGEINFO);
    if (!PrepareImage()) {
        ConditionCode = TWCC_BUMMER;
        return TWRC_FAILURE;
    }
    FillImageInfo(*static_cast<TW_IMAGEINFO *>(call.data));
    return TWRC_SUCCESS;
}

TW_UINT16 HandleImageLayout(const TripletCall &call)
{
    TW_IMAGELAYOUT &layout = *static_cast<TW_IMAGELAYOUT *>(call.data);
    switch (call.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
        if (call.msg == MSG_GETDEFAULT)
            BedFrame(layout.Frame);
        else
            CurrentFrame(layout.Frame);
        layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 0;
        return TWRC_SUCCESS;
    case MSG_SET:
    case MSG_RESET:
        return SetArea(layout.Frame);
    default:
        return FailTriplet(TWCC_BADPROTOCOL, FAIL_IMAGELAYOUT);
    }
}
