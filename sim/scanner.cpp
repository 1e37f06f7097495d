// The scanner's command set, and the few commands a disk answers.
//
// Every request first passes the checks a real bus would impose: a known
// operation code, a CDB of the length its group implies, a buffer at least
// as long as the CDB's transfer length and (strict mode) the data direction
// the command needs. Failures of the device itself end in CHECK CONDITION
// with sense data, which REQUEST SENSE returns once.
#include "sim/scanner.h"

#include <string.h>

#include "device/aspi_layouts.h"

namespace {

// Data direction a command needs; DIR_NONE commands are given no transfer length.
enum Direction : uint8_t { DIR_NONE, DIR_IN, DIR_OUT };

enum : uint8_t {
    OP_TEST_UNIT_READY = 0x00,
    OP_REQUEST_SENSE = 0x03,
    OP_VENDOR_CALIBRATION = 0x09,
    OP_VENDOR_PREPARE = 0x0E,
    OP_INQUIRY = 0x12,
    OP_MODE_SELECT = 0x15,
    OP_SCAN = 0x1B,
    OP_SET_WINDOW = 0x24,
    OP_READ = 0x28,
    OP_SEND = 0x2A,
    OP_GET_BUFFER_STATUS = 0x34,
};

enum : uint8_t {
    SENSE_NONE = 0x0,
    SENSE_NOT_READY = 0x2,
    SENSE_ILLEGAL_REQUEST = 0x5,
    ASC_INVALID_OPCODE = 0x20,
    ASC_INVALID_CDB_FIELD = 0x24,
    ASC_INVALID_LIST_FIELD = 0x26,
    ASC_SEQUENCE_ERROR = 0x2C,
    ASC_MEDIUM_NOT_PRESENT = 0x3A,
    SENSE_FLAG_ILI = 0x20,
    HOST_DATA_OVERRUN = 0x12,
    TARGET_CHECK_CONDITION = 0x02,
    GDBS_LENGTH = 18,
};

const uint32_t SCANNER_BUFFER_SIZE = 0x100000;  // reported in status bytes 6..8

// Per-request state handed to a handler; it holds references to the request and the configuration,
// so it lives only for the one call.
struct Context {
    ScannerState *s;  // null for a disk or another device
    const SimDevice *device;  // the other device, when it is one
    const SimConfig &cfg;
    ScsiSense *sense;
    const ScsiRequest &req;
    // Set by Dispatch before the handler runs; zero for commands without data.
    uint32_t length;  // transfer length of the CDB
    // Result built up by the handler and returned by Dispatch.
    ScsiOutcome out;
};

typedef void (*Handler)(Context &c);

// One table entry; FindCommand returns the first entry whose op matches.
struct Command {
    uint8_t op;
    uint8_t direction;
    Handler run;
};

// Sets only the status, so dataIn or dataOut already set are kept.
void Good(Context &c) { c.out.status = SS_COMP; }

// Replaces any earlier sense with the given key, ASC and flags, with ASCQ zero, and reports CHECK
// CONDITION.
void Check(Context &c, uint8_t key, uint8_t asc, uint8_t flags = 0)
{
    *c.sense = ScsiSense{key, asc, 0, flags};
    c.out.status = SS_ERR;
    c.out.targetStatus = TARGET_CHECK_CONDITION;
}

void HostFault(Context &c)
{
    // A host-side failure: data overrun, with no sense and no target status.
    c.out.status = SS_ERR;
    c.out.hostStatus = HOST_DATA_OVERRUN;
}

void Deliver(Context &c, const uint8_t *data, uint32_t available)
{
    // Delivers the shorter of the data and the transfer length: a 96-byte inquiry asked for with
    // length 36 returns 36 bytes and still succeeds.
    uint32_t n = available < c.length ? available : c.length;
    memcpy(c.req.buffer, data, n);
    c.out.dataIn = n;
    Good(c);
}

void PutBe(uint8_t *p, uint32_t value, int bytes)
{
    // Most significant byte first: 0x100000 over three bytes gives 10 00 00.
    for (int i = bytes - 1; i >= 0; i--, value >>= 8) p[i] = (uint8_t)value;
}

void PutPadded(uint8_t *p, size_t width, const char *text)
{
    // Space-padded and truncated to width, with no terminating zero.
    size_t n = strlen(text);
    memset(p, ' ', width);
    memcpy(p, text, n < width ? n : width);
}

// Vendor word (padded to 4), a blank, model identifier: the model always
// starts 5 bytes after the vendor word.
void PutIdentText(uint8_t *p, const SimConfig &cfg)
{
    PutPadded(p, 4, cfg.vendor);
    p[4] = ' ';
    // The model is copied at its full length with no padding or terminator, so the buffer needs
    // room for it past offset 5.
    memcpy(p + 5, cfg.model, strlen(cfg.model));
}

// ---- identification, shared by scanner and disk ----

void CommonInquiry(uint8_t type, const char *product, const SimConfig &cfg, uint8_t *out)
{
    // Standard inquiry layout: byte 4 gives the number of bytes after it, then vendor at 8 (8
    // bytes), product at 16 (16 bytes) and revision at 32 (4 bytes).
    memset(out, 0, INQUIRY_LENGTH);
    out[0] = type;
    out[2] = 2;  // SCSI-2
    out[3] = 2;
    out[4] = INQUIRY_LENGTH - 5;
    PutPadded(out + 8, 8, cfg.vendor);
    PutPadded(out + 16, 16, product);
    PutPadded(out + 32, 4, "1.00");
}

void RunTestUnitReady(Context &c) { Good(c); }

void RunRequestSense(Context &c)
{
    uint8_t data[SENSE_DATA_LENGTH];
    // Returns the previous command's sense, which Dispatch leaves in place for REQUEST SENSE, then
    // clears it, so a second REQUEST SENSE reports no sense.
    ScsiSenseData(*c.sense, data);
    *c.sense = ScsiSense{};
    Deliver(c, data, SENSE_DATA_LENGTH);
}

// ---- scanner commands ----

void RunScannerInquiry(Context &c)
{
    const uint8_t *cdb = c.req.cdb;
    // With the EVPD bit set, only page 0x82 is answered; without it, the page code must be zero.
    if (cdb[1] & 1) {
        if (cdb[2] != 0x82) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
        uint8_t page[PAGE82_LENGTH];
        ScannerPage82Data(c.cfg, page);
        return Deliver(c, page, PAGE82_LENGTH);
    }
    if (cdb[2] != 0) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
    uint8_t data[INQUIRY_LENGTH];
    ScannerInquiryData(*c.s, c.cfg, data);
    // The configured inquiry length limits the standard data before the CDB length does.
    Deliver(c, data, c.cfg.inquiryLength);
}

// The measurement-unit page and the vendor commands only matter to real
// firmware; the simulator accepts them as sent.
void RunModeSelect(Context &c) { Good(c); }
void RunVendorPrepare(Context &c) { Good(c); }

void RunVendorCalibration(Context &c)
{
    // A fixed pattern, byte i being (7i + 3) modulo 256, over the whole transfer length, which
    // Dispatch has already checked fits the buffer.
    for (uint32_t i = 0; i < c.length; i++) c.req.buffer[i] = (uint8_t)(i * 7 + 3);
    c.out.dataIn = c.length;
    Good(c);
}

void RunSend(Context &c)
{
    const uint8_t *cdb = c.req.cdb;
    // Only data type 3 is accepted, and byte 5 goes to the tone decoder, which refuses data it
    // cannot decode. The tone is stored for the next SCAN; a scan already running keeps its
    // snapshot.
    if (cdb[2] != 0x03) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
    if (ChartDecodeTone(c.req.buffer, c.length, cdb[5], &c.s->tone) != 0)
        return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_LIST_FIELD);
    Good(c);
}

bool WindowAcceptable(const ChartWindow &w, const SimConfig &cfg)
{
    if (w.composition != CHART_BW && w.composition != CHART_GREY && w.composition != CHART_COLOUR) return false;
    // Sizes are in optical-resolution units: a width of 5100 at optical 600 scanned at 300 gives
    // 2550 pixels. That is 2550 bytes per line in grey or colour and 319 in black and white.
    uint64_t pixels = (uint64_t)w.width * w.xres / w.optical;
    uint64_t lines = (uint64_t)w.length * w.yres / w.optical;
    uint64_t lineLength = w.composition == CHART_BW ? (pixels + 7) / 8 : pixels;
    // This limit holds even outside strict mode, as does the composition check.
    if (lines > 0xFFFF || lineLength > 0xFFFF) return false;  // 16-bit status fields
    // Outside strict mode, and for an empty area, nothing further is checked.
    if (!cfg.strict || w.width == 0 || w.length == 0) return true;
    if (w.xres == 0 || w.yres == 0 || w.xres > cfg.optical) return false;
    // The feeder moves paper at most at the optical resolution.
    uint32_t yLimit = w.feeder ? cfg.optical : cfg.maxResolution;
    // A feeder window may not also select the transparency unit.
    if (w.yres > yLimit || (w.feeder && w.transparency)) return false;
    // Bed size in 1/100 inch becomes optical units: a bed width of 850 at optical 600 allows left
    // plus width up to 5100.
    uint64_t bedWidth = (uint64_t)cfg.optical * cfg.bedWidth / 100;
    uint64_t bedLength = (uint64_t)cfg.optical * cfg.bedLength / 100;
    return (uint64_t)w.left + w.width <= bedWidth && (uint64_t)w.top + w.length <= bedLength;
}

void RunSetWindow(Context &c)
{
    ChartWindow w;
    // A descriptor that does not decode or fails the checks is refused as an invalid parameter
    // list, and the stored window stays as it was.
    if (ChartDecodeWindow(c.req.buffer, c.length, c.cfg.optical, &w) != CHART_WINDOW_OK || !WindowAcceptable(w, c.cfg))
        return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_LIST_FIELD);
    c.s->window = w;
    c.s->scanning = false;  // a new window abandons the scan in progress
    Good(c);
}

void StartScan(ScannerState *s, const SimConfig &cfg)
{
    s->scanning = true;
    // Window, tone and geometry are snapshotted, so a later SEND does not change the image being
    // read. total is the whole image in bytes, and the line buffer holds one line of every plane.
    s->scanWindow = s->window;
    s->scanTone = s->tone;
    s->scanGeometry = ChartGeometryOf(s->window);
    s->total = (uint64_t)s->scanGeometry.lineLength * s->scanGeometry.planes * s->scanGeometry.lines;
    s->produced = 0;
    s->consumed = 0;
    s->emptyPollsLeft = cfg.emptyPolls;
    s->cachedLine = -1;
    s->lineBuffer.assign((size_t)s->scanGeometry.lineLength * s->scanGeometry.planes, 0);
    // An empty scan is not remembered as the last scan.
    if (s->total > 0) {
        s->haveLastScan = true;
        s->lastWindow = s->scanWindow;
        s->lastTone = s->scanTone;
    }
}

void RunScan(Context &c)
{
    const ChartWindow &w = c.s->window;
    // A feeder window when the feeder is configured as 2, or a transparency window without the
    // unit, is refused at SCAN, not at SET WINDOW.
    if ((w.feeder && c.cfg.feeder == 2) || (w.transparency && !c.cfg.tpu))
        return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_LIST_FIELD);
    // A feeder reporting anything but 0, including one whose configured pages are used up, fails
    // as medium not present.
    if (w.feeder && ScannerFeederState(*c.s, c.cfg) != 0)
        return Check(c, SENSE_NOT_READY, ASC_MEDIUM_NOT_PRESENT);
    StartScan(c.s, c.cfg);
    Good(c);
}

uint64_t GroupBytes(const ScannerState &s)
{
    // One line across all planes, the unit that rendering and ready alignment work in.
    return (uint64_t)s.scanGeometry.lineLength * s.scanGeometry.planes;
}

// Each poll during a scan lets the scanner produce one more chunk.
void AdvanceProduction(ScannerState *s, const SimConfig &cfg)
{
    if (!s->scanning || s->produced >= s->total) return;
    // The first emptyPolls polls of a scan produce nothing; after that each poll adds chunk bytes,
    // or everything when chunk is 0. With chunk 4096 and total 10000, production goes 4096, 8192,
    // 10000.
    if (s->emptyPollsLeft > 0) {
        s->emptyPollsLeft--;
        return;
    }
    uint64_t next = cfg.chunk == 0 ? s->total : s->produced + cfg.chunk;
    s->produced = next < s->total ? next : s->total;
}

uint64_t ReadyAmount(const ScannerState &s, const SimConfig &cfg)
{
    if (!s.scanning) return 0;
    uint64_t available = s.produced;
    uint64_t group = GroupBytes(s);
    // With alignReady, the ready amount is rounded down to whole line groups until the image is
    // fully produced: 1000 bytes produced with 300-byte groups report 900. The result never drops
    // below zero after subtracting what was read.
    if (cfg.alignReady && available < s.total && group) available -= available % group;
    return available > s.consumed ? available - s.consumed : 0;
}

void RunGetBufferStatus(Context &c)
{
    // Each poll advances production by one step before reporting, so polling is what moves the
    // scan forward.
    AdvanceProduction(c.s, c.cfg);
    uint64_t ready = ReadyAmount(*c.s, c.cfg);
    ChartGeometry g = ChartGeometryOf(c.s->window);
    uint8_t data[GDBS_LENGTH] = {0};
    data[2] = GDBS_LENGTH - 3;
    PutBe(data + 6, SCANNER_BUFFER_SIZE, 3);
    // Ready is capped at its 24-bit field. Lines and line length come from the current window,
    // which WindowAcceptable kept within 16 bits. Byte 2 counts the 15 bytes after it.
    PutBe(data + 9, ready > 0xFFFFFF ? 0xFFFFFF : (uint32_t)ready, 3);
    PutBe(data + 12, g.lines, 2);
    PutBe(data + 14, g.lineLength, 2);
    data[17] = c.cfg.status17;
    Deliver(c, data, GDBS_LENGTH);
}

// Copies image bytes [from, from + n) of the scan, rendering line by line.
void CopyImage(ScannerState *s, uint64_t from, uint8_t *out, uint32_t n)
{
    uint64_t group = GroupBytes(*s);
    while (n > 0) {
        int64_t line = (int64_t)(from / group);
        uint32_t offset = (uint32_t)(from % group);
        if (line != s->cachedLine) {
            ChartRenderLine(s->scanWindow, s->scanTone, (uint32_t)line, s->lineBuffer.data());
            s->cachedLine = line;
        }
        uint32_t k = (uint32_t)(group - offset) < n ? (uint32_t)(group - offset) : n;
        memcpy(out, s->lineBuffer.data() + offset, k);
        out += k;
        from += k;
        n -= k;
    }
}

// READ waits for data like real firmware: asking for more than is ready
// but not more than the scan holds succeeds. Asking past the end delivers
// what is left and ends in CHECK CONDITION (incorrect length).
void RunRead(Context &c)
{
    ScannerState *s = c.s;
    // Only data type 0 is read.
    if (c.req.cdb[2] != 0) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
    // A READ before SCAN, or after a SET WINDOW has ended the scan, is a sequence error.
    if (!s->scanning) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_SEQUENCE_ERROR);
    uint64_t left = s->total - s->consumed;
    // Reads are capped at what the image has left, not at what is ready; production is then pulled
    // up to what was consumed.
    uint32_t n = c.length < left ? c.length : (uint32_t)left;
    CopyImage(s, s->consumed, c.req.buffer, n);
    s->consumed += n;
    if (s->produced < s->consumed) s->produced = s->consumed;
    // The n > 0 test makes each feeder page count once, on the read that finishes it;
    // ScannerFeederState uses this count.
    if (n > 0 && s->consumed == s->total && s->scanWindow.feeder) s->feederPagesUsed++;
    c.out.dataIn = n;
    // A short read keeps dataIn and reports no sense with the incorrect-length flag. Once the
    // image is exhausted, every further READ of nonzero length ends this way with no data, until a
    // new SCAN or SET WINDOW.
    if (n < c.length) return Check(c, SENSE_NONE, 0, SENSE_FLAG_ILI);
    Good(c);
}

// By the rule in Dispatch, operation codes below 0x20 take 6-byte CDBs and the others 10. A
// repeated op would be shadowed by its first entry.
const Command SCANNER_COMMANDS[] = {
    {OP_TEST_UNIT_READY, DIR_NONE, RunTestUnitReady},
    {OP_REQUEST_SENSE, DIR_IN, RunRequestSense},
    {OP_VENDOR_CALIBRATION, DIR_IN, RunVendorCalibration},
    {OP_VENDOR_PREPARE, DIR_NONE, RunVendorPrepare},
    {OP_INQUIRY, DIR_IN, RunScannerInquiry},
    {OP_MODE_SELECT, DIR_OUT, RunModeSelect},
    {OP_SCAN, DIR_OUT, RunScan},
    {OP_SET_WINDOW, DIR_OUT, RunSetWindow},
    {OP_READ, DIR_IN, RunRead},
    {OP_SEND, DIR_OUT, RunSend},
    {OP_GET_BUFFER_STATUS, DIR_IN, RunGetBufferStatus},
};

// ---- disk ----

void RunDiskInquiry(Context &c)
{
    const uint8_t *cdb = c.req.cdb;
    if (cdb[1] & 1 || cdb[2] != 0) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
    uint8_t data[INQUIRY_LENGTH];
    CommonInquiry(0x00, "DISK", c.cfg, data);
    // The identification text at byte 42 appears only when diskIdent is set.
    if (c.cfg.diskIdent) PutIdentText(data + 42, c.cfg);
    Deliver(c, data, INQUIRY_LENGTH);
}

// Another device says who it is, in its own words.
void RunDeviceInquiry(Context &c)
{
    const uint8_t *cdb = c.req.cdb;
    if (cdb[1] & 1 || cdb[2] != 0) return Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
    const SimDevice &d = *c.device;
    uint8_t data[INQUIRY_LENGTH];
    CommonInquiry(d.type, d.product, c.cfg, data);
    // The vendor and revision that CommonInquiry wrote are overwritten with the device's own.
    PutPadded(data + 8, 8, d.vendor);
    PutPadded(data + 32, 4, d.revision);
    if (d.model[0]) {
        // A copy of the configuration carries the device's model, so PutIdentText writes it after
        // the configuration's vendor word.
        SimConfig named = c.cfg;
        strcpy(named.model, d.model);
        PutIdentText(data + 42, named);
    }
    Deliver(c, data, INQUIRY_LENGTH);
}

const Command DEVICE_COMMANDS[] = {
    {OP_TEST_UNIT_READY, DIR_NONE, RunTestUnitReady},
    {OP_REQUEST_SENSE, DIR_IN, RunRequestSense},
    {OP_INQUIRY, DIR_IN, RunDeviceInquiry},
};

const Command DISK_COMMANDS[] = {
    {OP_TEST_UNIT_READY, DIR_NONE, RunTestUnitReady},
    {OP_REQUEST_SENSE, DIR_IN, RunRequestSense},
    {OP_INQUIRY, DIR_IN, RunDiskInquiry},
};

// ---- dispatch ----

const Command *FindCommand(const Command *table, size_t count, uint8_t op)
{
    for (size_t i = 0; i < count; i++) {
        if (table[i].op == op) return &table[i];
    }
    return nullptr;
}

// Only reached for DIR_IN or DIR_OUT, since Dispatch gives DIR_NONE a zero length and checks
// direction only for nonzero lengths.
uint8_t DirectionFlags(uint8_t direction) { return direction == DIR_IN ? SRB_DIR_IN : SRB_DIR_OUT; }

ScsiOutcome Dispatch(const Command *table, size_t count, Context &c)
{
    uint8_t op = c.req.cdb[0];
    // Sense is cleared before every command except REQUEST SENSE, so the stored sense always
    // belongs to the command just before.
    if (op != OP_REQUEST_SENSE) *c.sense = ScsiSense{};
    const Command *cmd = FindCommand(table, count, op);
    if (!cmd) {
        Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_OPCODE);
        return c.out;
    }
    // Unknown opcodes are refused before this check. The group decides the CDB length: six bytes
    // below 0x20 and ten otherwise, so READ (0x28) must come with a 10-byte CDB.
    uint8_t cdbLength = op < 0x20 ? 6 : 10;
    if (c.req.cdbLength != cdbLength) {
        Check(c, SENSE_ILLEGAL_REQUEST, ASC_INVALID_CDB_FIELD);
        return c.out;
    }
    c.length = cmd->direction == DIR_NONE ? 0 : ScsiTransferLength(c.req.cdb);
    if (c.length > 0) {
        bool fits = c.req.buffer && c.req.bufferLength >= c.length;
        // In strict mode, the request's direction bits must equal the command's exactly. Both bits
        // or neither fail as a host overrun, just as a buffer shorter than the transfer length
        // does.
        bool wrongWay = c.cfg.strict && (c.req.flags & (SRB_DIR_IN | SRB_DIR_OUT)) != DirectionFlags(cmd->direction);
        if (!fits || wrongWay) {
            HostFault(c);
            return c.out;
        }
        // The outgoing length is recorded before the handler runs, even if the handler then
        // rejects the data.
        if (cmd->direction == DIR_OUT) c.out.dataOut = c.length;
    }
    cmd->run(c);
    return c.out;
}

}  // namespace

// Transfer length as each CDB encodes it: byte 4 in 6-byte commands, three bytes from 2 for the
// calibration command, three bytes from 6 for SET WINDOW, READ and SEND, and two bytes from 7 for
// GET BUFFER STATUS. Other opcodes, unknown ones included, give 0; the bus relies on this for
// logging and for the vanish check.
uint32_t ScsiTransferLength(const uint8_t *cdb)
{
    switch (cdb[0]) {
    case OP_REQUEST_SENSE:
    case OP_INQUIRY:
    case OP_MODE_SELECT:
    case OP_SCAN:
        return cdb[4];
    case OP_VENDOR_CALIBRATION:
        return (uint32_t)cdb[2] << 16 | cdb[3] << 8 | cdb[4];
    case OP_SET_WINDOW:
    case OP_READ:
    case OP_SEND:
        return (uint32_t)cdb[6] << 16 | cdb[7] << 8 | cdb[8];
    case OP_GET_BUFFER_STATUS:
        return (uint32_t)cdb[7] << 8 | cdb[8];
    default:
        return 0;
    }
}

void ScsiSenseData(const ScsiSense &sense, uint8_t out[SENSE_DATA_LENGTH])
{
    memset(out, 0, SENSE_DATA_LENGTH);
    out[0] = 0x70;  // current error, fixed format
    // Fixed-format sense: flags such as ILI share byte 2 with the key, byte 7 counts the bytes
    // after it, and ASC and ASCQ sit at 12 and 13.
    out[2] = (uint8_t)(sense.flags | sense.key);
    out[7] = SENSE_DATA_LENGTH - 8;
    out[12] = sense.asc;
    out[13] = sense.ascq;
}

uint8_t ScannerFeederState(const ScannerState &s, const SimConfig &cfg)
{
    // A feeder configured as 0 with a page limit reports 1 once that many pages have been read;
    // any other configured state is reported as it is.
    if (cfg.feeder == 0 && cfg.feederPages != 0 && s.feederPagesUsed >= cfg.feederPages) return 1;
    return cfg.feeder;
}

void ScannerInquiryData(const ScannerState &s, const SimConfig &cfg, uint8_t out[INQUIRY_LENGTH])
{
    char product[17];
    strcpy(product, cfg.model);
    strcat(product, " SCANNER");
    CommonInquiry(cfg.peripheralType, product, cfg, out);
    // Byte 40 holds the feeder state and byte 41 the transparency unit setting.
    out[40] = ScannerFeederState(s, cfg);
    out[41] = cfg.tpu;
    if (cfg.identPlace & IDENT_STANDARD) PutIdentText(out + 42, cfg);
    if (cfg.inquiryGarbage) {
        // Digits only: no zero byte and nothing that reads as a name.
        for (int i = 1; i < INQUIRY_LENGTH; i++) out[i] = (uint8_t)('0' + (i * 7) % 10);
    }
}

void ScannerPage82Data(const SimConfig &cfg, uint8_t out[PAGE82_LENGTH])
{
    memset(out, 0, PAGE82_LENGTH);
    out[0] = cfg.peripheralType;
    out[1] = 0x82;
    out[3] = PAGE82_LENGTH - 4;
    // The identification text goes at a configurable offset, and only when identPlace includes
    // IDENT_PAGE82.
    if (cfg.identPlace & IDENT_PAGE82) PutIdentText(out + cfg.page82At, cfg);
}

void ScannerReset(ScannerState *s, const SimConfig &cfg)
{
    // Returns the scanner to its power-up state: identity tone, a blank window at the configured
    // optical resolution, no sense, no scan and no remembered last scan.
    ChartIdentityTone(&s->tone);
    s->window = ChartWindow{};
    s->window.optical = cfg.optical;
    s->sense = ScsiSense{};
    s->scanning = false;
    s->scanWindow = ChartWindow{};
    s->scanGeometry = ChartGeometryOf(s->scanWindow);
    s->total = s->produced = s->consumed = 0;
    s->emptyPollsLeft = 0;
    s->feederPagesUsed = 0;
    s->cachedLine = -1;
    s->lineBuffer.clear();
    s->haveLastScan = false;
}

ScsiOutcome ScannerExecute(ScannerState *s, const SimConfig &cfg, const ScsiRequest &req)
{
    // The scanner uses its own sense record.
    Context c{s, nullptr, cfg, &s->sense, req, 0, ScsiOutcome{}};
    return Dispatch(SCANNER_COMMANDS, sizeof SCANNER_COMMANDS / sizeof SCANNER_COMMANDS[0], c);
}

ScsiOutcome DiskExecute(const SimConfig &cfg, ScsiSense *sense, const ScsiRequest &req)
{
    // A disk has no scanner state, and only the disk table's handlers, which never touch it, run
    // here. Disks and devices share the sense record passed in.
    Context c{nullptr, nullptr, cfg, sense, req, 0, ScsiOutcome{}};
    return Dispatch(DISK_COMMANDS, sizeof DISK_COMMANDS / sizeof DISK_COMMANDS[0], c);
}

ScsiOutcome DeviceExecute(const SimConfig &cfg, const SimDevice &device, ScsiSense *sense, const ScsiRequest &req)
{
    Context c{nullptr, &device, cfg, sense, req, 0, ScsiOutcome{}};
    return Dispatch(DEVICE_COMMANDS, sizeof DEVICE_COMMANDS / sizeof DEVICE_COMMANDS[0], c);
}
