// DAT_CAPABILITY: the fourteen capabilities the source reports, and the few
// settings an application can change through them.
#include <string.h>
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/containers.h"
#include "ds/failure.h"
#include "ds/negotiated_values.h"
#include "ds/source_state.h"
#include "ds/triplets.h"
#include "ui/scan_settings.h"

// Set only from an ICAP_UNITS one-value MSG_SET, cast straight from the container item.
int32_t LayoutUnit;

namespace {

// Values of the inquiry record's feeder byte. FeederState returns the byte as read, and
// FeederLoaded and FeederEnabled compare it with these values.
enum { FEEDER_LOADED = 0, FEEDER_ABSENT = 2, FEEDER_BYTE = 33 + 40 };

const TW_UINT16 kPixelTypes[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
const TW_UINT16 kUnits[] = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PIXELS};
const TW_UINT16 kXferMechs[] = {TWSX_MEMORY, TWSX_NATIVE, TWSX_FILE};
const TW_UINT16 kPlanarChunky[] = {0, 1};

// The feeder byte of the inquiry record, or -1 when no scanner answers.
int FeederState()
{
    // No scanner and a failed inquiry both yield -1. FeederLoaded treats this as not loaded, and
    // FeederEnabled as disabled.
    if (!ScannerPresent())
        return -1;
    uint8_t record[INQUIRY_RECORD_SIZE];
    if (Dev_Inquiry(record) != 0)
        return -1;
    return record[FEEDER_BYTE];
}

HGLOBAL FeederLoaded()
{
    int feeder = FeederState();
    bool loaded = feeder == FEEDER_LOADED;
    // A CAP_FEEDERLOADED query also moves ScanSettings.Source. A loaded feeder selects the feeder,
    // and any other state turns a feeder source back to reflective, so this query changes the next
    // scan's source.
    if (loaded)
        ScanSettings.Source = SOURCE_FEEDER;
    else if (ScanSettings.Source == SOURCE_FEEDER)
        ScanSettings.Source = SOURCE_REFLECTIVE;
    return NewOneValue(TWTY_BOOL, loaded ? 1 : 0);
}

// The current value is the resolution the next scan uses: what the
// application set, otherwise the effective one of the saved settings.
HGLOBAL ResolutionRange(uint16_t effective)
{
    // Without a scanner the range is 1 to 1200 with default 300. With one, the identified
    // interpolated maximum and optical resolution replace those values.
    TW_UINT32 max = 1200, fallback = 300;
    if (ScannerPresent()) {
        max = Identification.maxInterpolated;
        fallback = Identification.opticalResolution;
    }
    // Effective 0 with optical 600 reports current 600, while effective 400 reports 400.
    TW_UINT32 current = effective != 0 ? effective : fallback;
    return NewRange(TWTY_FIX32, 1, max, 1, fallback, current);
}

HGLOBAL FeederEnabled()
{
    int feeder = FeederState();
    return NewOneValue(TWTY_BOOL, feeder < 0 || feeder == FEEDER_ABSENT ? 0 : 1);
}

// The answer to MSG_GET and its kin, with its container type; false for a
// capability the source does not offer.
bool Answer(TW_UINT16 cap, HGLOBAL &container, TW_UINT16 &conType)
{
    // Each of the three switches is preceded by setting conType, so a matching case returns with
    // the container type it built. A capability in none of them returns false.
    conType = TWON_ONEVALUE;
    switch (cap) {
    case CAP_XFERCOUNT:
        container = NewOneValue(TWTY_INT16, 0);
        return true;
    case ICAP_COMPRESSION:
    case ICAP_PIXELFLAVOR:
        container = NewOneValue(TWTY_UINT16, 0);
        return true;
    case CAP_FEEDERENABLED:
        container = FeederEnabled();
        return true;
    case CAP_FEEDERLOADED:
        container = FeederLoaded();
        return true;
    case ICAP_XSCALING:
    case ICAP_YSCALING:
        container = NewOneValue(TWTY_FIX32, 1);
        return true;
    }
    conType = TWON_ENUMERATION;
    switch (cap) {
    case ICAP_PIXELTYPE:
        container = NewEnumeration(TWTY_UINT16, kPixelTypes, 3);
        return true;
    case ICAP_UNITS:
        container = NewEnumeration(TWTY_UINT16, kUnits, 3);
        return true;
    case ICAP_XFERMECH:
        container = NewEnumeration(TWTY_UINT16, kXferMechs, 3);
        return true;
    case ICAP_PLANARCHUNKY:
        container = NewEnumeration(TWTY_UINT16, kPlanarChunky, 2);
        return true;
    }
    conType = TWON_RANGE;
    switch (cap) {
    // Queries change nothing: the user's tone state and the resolutions the
    // application set survive any number of them.
    case ICAP_BRIGHTNESS:
        container = NewRange(TWTY_FIX32, 1, 255, 1, 128, 128);
        return true;
    case ICAP_XRESOLUTION:
        container = ResolutionRange(ScanSettings.XEffective);
        return true;
    case ICAP_YRESOLUTION:
        container = ResolutionRange(ScanSettings.YEffective);
        return true;
    }
    return false;
}

TW_UINT16 Get(TW_CAPABILITY &capability)
{
    // If Answer leaves the container null, the caller's ConType stays as it was, yet hContainer is
    // still set to null and success is returned.
    HGLOBAL container = nullptr;
    TW_UINT16 conType;
    if (!Answer(capability.Cap, container, conType))
        return TWRC_FAILURE;
    if (container != nullptr)
        capability.ConType = conType;
    capability.hContainer = container;
    return TWRC_SUCCESS;
}

void SetPixelTypes(const ContainerView &view, TW_UINT16 conType)
{
    TW_UINT32 value;
    // A single pixel type fills slot 0, blanks the other slots and fixes the scan mode: RGB gives
    // colour, grey gives grey, and any other value gives black and white.
    if (conType == TWON_ONEVALUE && OneValueItem(view, value)) {
        for (int i = 0; i < PIXEL_TYPE_SLOTS; i++)
            PixelTypeList[i] = i == 0 ? TW_UINT16(value) : TW_UINT16(PIXEL_TYPE_NONE);
        ScanSettings.Mode = value == TWPT_RGB ? MODE_COLOUR : value == TWPT_GRAY ? MODE_GREY : MODE_BW;
        NoteNegotiated(NEGOTIATED_MODE);
    } else if (conType == TWON_ENUMERATION) {
        for (TW_UINT32 i = 0; i < PIXEL_TYPE_SLOTS; i++)
            PixelTypeList[i] = EnumerationItem(view, i, value) ? TW_UINT16(value) : TW_UINT16(PIXEL_TYPE_NONE);
    }
}

void SetFromOneValue(TW_UINT16 cap, const ContainerView &view)
{
    TW_UINT32 value;
    // A container with no readable one-value item is ignored, and Set still reports success.
    if (!OneValueItem(view, value))
        return;
    switch (cap) {
    case ICAP_UNITS:
        LayoutUnit = int32_t(value);
        break;
    case ICAP_BRIGHTNESS:
        // Stored one lower than sent, floored at 1: 128 becomes 127, and 0 or 1 become 1.
        ScanSettings.Brightness = int32_t(value) <= 1 ? 1 : int32_t(value) - 1;
        NoteNegotiated(NEGOTIATED_BRIGHTNESS);
        break;
    case ICAP_XRESOLUTION:
        // Narrowed to 16 bits. ResolutionRange reports this value as current while it is nonzero.
        ScanSettings.XEffective = uint16_t(value);
        NoteNegotiated(NEGOTIATED_X_RESOLUTION);
        break;
    case ICAP_YRESOLUTION:
        ScanSettings.YEffective = uint16_t(value);
        NoteNegotiated(NEGOTIATED_Y_RESOLUTION);
        break;
    default:
        break;   // read and ignored
    }
}

TW_UINT16 Set(const TW_CAPABILITY &capability)
{
    ContainerView view;
    // Only a container that cannot be opened fails. Unknown capabilities, and containers that are
    // not one-value apart from pixel-type enumerations, succeed without effect.
    if (!OpenContainer(static_cast<HGLOBAL>(capability.hContainer), view)) {
        ConditionCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    if (capability.Cap == ICAP_PIXELTYPE)
        SetPixelTypes(view, capability.ConType);
    else if (capability.ConType == TWON_ONEVALUE)
        SetFromOneValue(capability.Cap, view);
    // Reached on every path that opened the container, because the only early return comes before
    // it is open.
    CloseContainer(view);
    return TWRC_SUCCESS;
}

} // namespace

TW_UINT16 HandleCapability(const TripletCall &call)
{
    // Dispatch has already rejected a null pData for this triplet, and this dereference relies on
    // that.
    TW_CAPABILITY &capability = *static_cast<TW_CAPABILITY *>(call.data);
    switch (call.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
        // Plain, current and default gets all report the same container.
        return Get(capability);
    case MSG_SET:
    // MSG_RESET is handled exactly like MSG_SET and applies the container it carries.
    case MSG_RESET:
        return Set(capability);
    case MSG_GETFIRST:
    case MSG_GETNEXT:
        // Capability enumeration is refused through FailTriplet with TWCC_BADPROTOCOL.
        return FailTriplet(TWCC_BADPROTOCOL, FAIL_CAPABILITY);
    default:
        // Messages of later TWAIN generations (MSG_QUERYSUPPORT and on):
        // applications fall back to MSG_GET, so no box may stop them.
        if (call.msg >= MSG_QUERYSUPPORT) {
            ConditionCode = TWCC_BADPROTOCOL;
            return TWRC_FAILURE;
        }
        // Remaining messages below MSG_QUERYSUPPORT take the same FailTriplet path as the
        // enumeration messages.
        return FailTriplet(TWCC_BADPROTOCOL, FAIL_CAPABILITY);
    }
}
