// TWAIN values and structures as this source exchanges them with the source
// manager and the application. Build 4.12 uses natural 4-byte alignment
// (TW_IDENTITY is 160 bytes); build 4.12X uses the packed layout of the TWAIN
// definition (156 bytes). DS_PACKED (by default DS_BUILD_X) selects the latter; every structure here
// is declared once and the compiler lays it out for the build.
#pragma once
#include <stdint.h>

#if !defined(DS_PACKED) && defined(DS_BUILD_X)
// DS_BUILD_X decides the layout only when DS_PACKED was not given, and leaving both undefined
// gives the 4-byte aligned layout.
#define DS_PACKED DS_BUILD_X
#endif
#ifndef DS_PACKED
#define DS_PACKED 0
#endif

typedef uint8_t TW_UINT8;
typedef int8_t TW_INT8;
typedef uint16_t TW_UINT16;
typedef int16_t TW_INT16;
typedef uint32_t TW_UINT32;
typedef int32_t TW_INT32;
typedef TW_UINT16 TW_BOOL;
// Each of these strings is 34 bytes, and the three in TW_IDENTITY take 102 bytes of it.
typedef char TW_STR32[34];
typedef char TW_STR255[256];
typedef void *TW_MEMREF;
typedef void *TW_HANDLE;

#if DS_PACKED
#pragma pack(push, 2)
#endif

struct TW_VERSION {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
};

// Natural layout: Id 0, Version 4 (42 bytes), ProtocolMajor 46, ProtocolMinor 48, 2 pad bytes,
// SupportedGroups 52, strings from 56 to 158, then 2 tail bytes to 160. Packed: SupportedGroups
// sits at 50 and the strings end at 156.
struct TW_IDENTITY {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
};

// The value is Whole plus Frac / 65536. For example, 300.5 is Whole 300 and Frac 32768.
struct TW_FIX32 {
    TW_INT16 Whole;
    TW_UINT16 Frac;
};

struct TW_FRAME {
    TW_FIX32 Left, Top, Right, Bottom;
};

// hParent carries the application's window handle, and the source keeps it as the owner of its
// dialogs.
struct TW_USERINTERFACE {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
};

struct TW_EVENT {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
};

struct TW_STATUS {
    TW_UINT16 ConditionCode;
    TW_UINT16 Reserved;
};

struct TW_CAPABILITY {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
};

// Item sits at offset 2 in the packed layout and at offset 4 in the natural one, so a container
// built for one build is misread by the other.
struct TW_ONEVALUE {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
};

// ItemList holds NumItems items of TwainItemSize(ItemType) bytes each, beyond the declared single
// byte. The list starts at offset 14 when packed and at 16 otherwise.
struct TW_ENUMERATION {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    TW_UINT8 ItemList[1];
};

// Every value takes a 32-bit field whatever ItemType says; a FIX32 value is stored as its 4 bytes.
struct TW_RANGE {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
};

// Count comes first, and with the 4-byte field after it the structure's size differs between the
// two builds as TW_ONEVALUE's does.
struct TW_PENDINGXFERS {
    TW_UINT16 Count;
    TW_UINT32 Reserved;
};

struct TW_SETUPMEMXFER {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
};

// FileName is a 256-byte string.
struct TW_SETUPFILEXFER {
    TW_STR255 FileName;
    TW_UINT16 Format;
    TW_INT16 VRefNum;
};

struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT {
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
};

// Flags combines the TWMF_ values, which say who owns the memory and whether TheMem is a pointer
// or a handle.
struct TW_MEMORY {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
};

struct TW_IMAGEMEMXFER {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
};

#if DS_PACKED
#pragma pack(pop)
#endif

// These checks stop a build whose layout would not match what the source manager passes.
static_assert(sizeof(TW_IDENTITY) == (DS_PACKED ? 156 : 160), "TW_IDENTITY layout");
// A 4-byte pointer is needed for this to hold, so the header compiles only for 32-bit targets.
static_assert(sizeof(TW_USERINTERFACE) == 8, "TW_USERINTERFACE layout");

// Data groups
enum : TW_UINT32 { DG_CONTROL = 0x0001, DG_IMAGE = 0x0002 };

// Data argument types
enum : TW_UINT16 {
    DAT_NULL = 0x0000,
    DAT_CAPABILITY = 0x0001,
    DAT_EVENT = 0x0002,
    DAT_IDENTITY = 0x0003,
    DAT_PARENT = 0x0004,
    DAT_PENDINGXFERS = 0x0005,
    DAT_SETUPMEMXFER = 0x0006,
    DAT_SETUPFILEXFER = 0x0007,
    DAT_STATUS = 0x0008,
    DAT_USERINTERFACE = 0x0009,
    DAT_XFERGROUP = 0x000A,
    DAT_IMAGEINFO = 0x0101,
    DAT_IMAGELAYOUT = 0x0102,
    DAT_IMAGEMEMXFER = 0x0103,
    DAT_IMAGENATIVEXFER = 0x0104,
    DAT_IMAGEFILEXFER = 0x0105,
};

// Messages
enum : TW_UINT16 {
    MSG_NULL = 0x0000,
    MSG_GET = 0x0001,
    MSG_GETCURRENT = 0x0002,
    MSG_GETDEFAULT = 0x0003,
    MSG_GETFIRST = 0x0004,
    MSG_GETNEXT = 0x0005,
    MSG_SET = 0x0006,
    MSG_RESET = 0x0007,
    // Any message absent from a handler's switch falls to its default, which fails with
    // TWCC_BADPROTOCOL.
    MSG_QUERYSUPPORT = 0x0008,   // a later generation's; never answered
    MSG_XFERREADY = 0x0101,
    MSG_CLOSEDSREQ = 0x0102,
    MSG_OPENDSM = 0x0301,
    MSG_CLOSEDSM = 0x0302,
    MSG_OPENDS = 0x0401,
    MSG_CLOSEDS = 0x0402,
    MSG_USERSELECT = 0x0403,
    MSG_DISABLEDS = 0x0501,
    MSG_ENABLEDS = 0x0502,
    MSG_PROCESSEVENT = 0x0601,
    MSG_ENDXFER = 0x0701,
};

// Return codes
enum : TW_UINT16 {
    TWRC_SUCCESS = 0,
    TWRC_FAILURE = 1,
    TWRC_CHECKSTATUS = 2,
    TWRC_CANCEL = 3,
    TWRC_DSEVENT = 4,
    TWRC_NOTDSEVENT = 5,
    TWRC_XFERDONE = 6,
    TWRC_ENDOFLIST = 7,
};

// Condition codes
enum : TW_UINT16 {
    TWCC_SUCCESS = 0,
    TWCC_BUMMER = 1,
    TWCC_LOWMEMORY = 2,
    TWCC_NODS = 3,
    TWCC_MAXCONNECTIONS = 4,
    TWCC_OPERATIONERROR = 5,
    TWCC_BADCAP = 6,
    TWCC_BADPROTOCOL = 9,
    TWCC_BADVALUE = 10,
    TWCC_SEQERROR = 11,
};

// Containers and item types
enum : TW_UINT16 {
    TWON_ARRAY = 3, TWON_ENUMERATION = 4, TWON_ONEVALUE = 5, TWON_RANGE = 6,
    TWTY_INT8 = 0, TWTY_INT16 = 1, TWTY_INT32 = 2, TWTY_UINT8 = 3, TWTY_UINT16 = 4,
    TWTY_UINT32 = 5, TWTY_BOOL = 6, TWTY_FIX32 = 7,
};

// Capabilities
enum : TW_UINT16 {
    CAP_XFERCOUNT = 0x0001,
    ICAP_COMPRESSION = 0x0100,
    ICAP_PIXELTYPE = 0x0101,
    ICAP_UNITS = 0x0102,
    ICAP_XFERMECH = 0x0103,
    CAP_SUPPORTEDCAPS = 0x1005,
    CAP_FEEDERENABLED = 0x1002,
    CAP_FEEDERLOADED = 0x1003,
    ICAP_BRIGHTNESS = 0x1101,
    ICAP_XRESOLUTION = 0x1118,
    ICAP_YRESOLUTION = 0x1119,
    ICAP_PIXELFLAVOR = 0x111F,
    ICAP_PLANARCHUNKY = 0x1120,
    ICAP_XSCALING = 0x1124,
    ICAP_YSCALING = 0x1125,
};

// Bytes of one item of a container; 0 for a type with no fixed size here.
inline int TwainItemSize(TW_UINT16 itemType)
{
    switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
        return 4;
    default:
        return 0;
    }
}

enum : TW_UINT16 { TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2 };
enum : TW_UINT16 { TWSX_NATIVE = 0, TWSX_FILE = 1, TWSX_MEMORY = 2 };
enum : TW_UINT16 { TWUN_INCHES = 0, TWUN_CENTIMETERS = 1, TWUN_PIXELS = 5 };
enum : TW_UINT16 { TWFF_TIFF = 0, TWFF_BMP = 2 };
enum : TW_UINT16 { TWLG_USA = 13, TWCY_USA = 1 };
// Flag bits for TW_MEMORY, combined with bitwise or.
enum : TW_UINT32 { TWMF_APPOWNS = 1, TWMF_DSMOWNS = 2, TWMF_DSOWNS = 4, TWMF_POINTER = 8, TWMF_HANDLE = 16 };
