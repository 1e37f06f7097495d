// Request handling of the simulated ASPI manager. Requests complete before
// SendASPI32Command returns, except those a hang fault holds: their status
// stays SS_PENDING until an abort request names them.
#include "sim/bus.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "device/aspi_layouts.h"
#include "sim/scanner.h"

namespace {

// Request codes and statuses of the interface beyond those the data source
// itself uses.
enum : uint8_t {
    SC_ABORT_SRB = 0x03,
    SS_ABORT_FAIL = 0x03,
    SS_INVALID_SRB = 0xE0,
    SS_FAILED_INIT = 0xE4,
    SS_NO_ADAPTERS = 0xE8,
    HOST_SELECTION_TIMEOUT = 0x11,
    // READ's operation code, used to count image bytes read and to find the READ that makes the
    // scanner vanish.
    OP_READ = 0x28,
};

#pragma pack(push, 1)
// Abort request as the manager receives it: the common header followed directly by the address of
// the block to abort, with no padding between them.
struct AbortRequest {
    SRB_Header header;
    void *toAbort;
};
#pragma pack(pop)

// Which kind of target an address resolves to; TARGET_DEVICE comes with an index into cfg.devices.
enum TargetKind { TARGET_EMPTY, TARGET_SCANNER, TARGET_DISK, TARGET_DEVICE };

// One logged request, with the bytes the initiator offered to send; the payload is filled only for
// outgoing transfers.
struct LogRecord {
    SimLogEntry entry;
    std::vector<uint8_t> payload;
};

// Whole state of the simulated manager, one instance reached through TheBus.
struct Bus {
    SimConfig cfg;
    bool initFailed;
    ScannerState scanner;
    ScsiSense diskSense;
    bool vanished;
    uint64_t imageBytesRead;
    // Requests seen at the scanner's address since the last reset or amend.
    uint32_t scannerAddressRequests;  // towards cfg.flipAfter
    // Calls per operation, indexed by the CDB operation code for SCSI requests and by
    // FAULT_OP_HA_INQUIRY for adapter inquiries; cleared by BusReset.
    uint32_t opCount[FAULT_OP_HA_INQUIRY + 1];
    // Blocks left SS_PENDING. Each address appears at most once, because BusSend removes a block
    // before handling it again and each request adds itself at most once.
    std::vector<void *> hung;
    std::vector<LogRecord> log;
};

Bus &TheBus()
{
    // Built on first use with the default configuration and every other member zeroed.
    static Bus bus = [] {
        Bus b{};
        SimDefaultConfig(&b.cfg);
        return b;
    }();
    return bus;
}

// ---- log ----

// Under Wine a path from the host side ("/tmp/x") lives on drive Z:.
void HostPath(const char *path, char *out, size_t size)
{
    // A path starting with '/' gets the drive prefix, so "/tmp/x" becomes "Z:/tmp/x"; any other
    // path is used unchanged.
    snprintf(out, size, "%s%s", path[0] == '/' ? "Z:" : "", path);
}

// Opens the file, appends one line and closes it again for each record, so each line is flushed
// before the request returns. With no path set, or a file that cannot be opened, the record is
// kept in memory only.
void AppendToLogFile(const SimConfig &cfg, const LogRecord &rec)
{
    if (!cfg.logPath[0]) return;
    char path[SIM_PATH_MAX + 4];
    HostPath(cfg.logPath, path, sizeof path);
    FILE *f = fopen(path, "a");
    if (!f) return;
    const SimLogEntry &e = rec.entry;
    fprintf(f, "%06u srb=%02X ha=%u t=%u lun=%u flags=%02X cdb=", (unsigned)e.seq, e.srbCmd, e.haId, e.target, e.lun, e.flags);
    for (int i = 0; i < e.cdbLength && i < SIM_LOG_CDB_MAX; i++) fprintf(f, "%s%02X", i ? " " : "", e.cdb[i]);
    fprintf(f, " buflen=%u in=%u status=%02X ha_stat=%02X targ_stat=%02X", (unsigned)e.bufLength, (unsigned)e.dataIn,
            e.status, e.hostStatus, e.targetStatus);
    if (!rec.payload.empty()) {
        fprintf(f, " out=");
        for (size_t i = 0; i < rec.payload.size(); i++) fprintf(f, "%02X", rec.payload[i]);
    }
    fputc('\n', f);
    fclose(f);
}

void Record(Bus &bus, LogRecord &rec)
{
    // The sequence number is the record's index in the in-memory log, counting from zero after
    // each reset.
    rec.entry.seq = (uint32_t)bus.log.size();
    AppendToLogFile(bus.cfg, rec);
    bus.log.push_back(std::move(rec));
}

// ---- faults ----

const SimFault *MatchFault(Bus &bus, uint16_t op)
{
    // Every call counts, matched or not, and the count is taken before matching, so occurrence is
    // 1-based: occurrence 3 fires on the third READ since reset. The first fault in configuration
    // order that fits wins, and occurrence 0 fires every time.
    uint32_t count = ++bus.opCount[op];
    for (int i = 0; i < bus.cfg.faultCount; i++) {
        const SimFault &f = bus.cfg.faults[i];
        if (f.op == op && (f.occurrence == 0 || f.occurrence == count)) return &f;
    }
    return nullptr;
}

// ---- adapter inquiry ----

void PutText(uint8_t *field, size_t width, const char *text)
{
    // Space-padded to width and truncated, with no terminating zero.
    memset(field, ' ', width);
    memcpy(field, text, strlen(text) < width ? strlen(text) : width);
}

uint8_t AnswerAdapterInquiry(Bus &bus, SRB_HAInquiry *h)
{
    // An adapter number out of range is refused before fault counting, so it never uses up an
    // occurrence.
    if (h->SRB_HaId >= bus.cfg.adapters) return SS_INVALID_HA;
    const SimFault *fault = MatchFault(bus, FAULT_OP_HA_INQUIRY);
    // A GONE fault makes the scanner disappear and fails the inquiry itself with SS_ERR; a HANG
    // fault leaves the inquiry pending.
    if (fault && fault->action == FAULT_GONE) bus.vanished = true;
    if (fault) return fault->action == FAULT_HANG ? SS_PENDING : SS_ERR;
    char name[17];
    snprintf(name, sizeof name, "SIM BUS %u", h->SRB_HaId);
    h->HA_Count = bus.cfg.adapters;
    h->HA_SCSI_ID = bus.cfg.haScsiId;
    PutText(h->HA_ManagerId, sizeof h->HA_ManagerId, "SIM ASPI32");
    PutText(h->HA_Identifier, sizeof h->HA_Identifier, name);
    memset(h->HA_Unique, 0, sizeof h->HA_Unique);
    h->HA_Unique[3] = 8;                                  // targets per bus
    const uint32_t maxTransfer = 0x00100000;
    // The maximum transfer length is stored in the host's byte order.
    memcpy(h->HA_Unique + 4, &maxTransfer, sizeof maxTransfer);
    return SS_COMP;
}

uint32_t AdapterInquiry(Bus &bus, SRB_HAInquiry *h)
{
    LogRecord rec{};
    rec.entry.srbCmd = SC_HA_INQUIRY;
    rec.entry.haId = h->SRB_HaId;
    rec.entry.flags = h->SRB_Flags;
    uint8_t status = AnswerAdapterInquiry(bus, h);
    // A pending inquiry stays listed until Abort, BusFinishHung or a resubmission ends it.
    if (status == SS_PENDING) bus.hung.push_back(h);
    h->SRB_Status = status;
    rec.entry.status = status;
    Record(bus, rec);
    return status;
}

// ---- SCSI requests ----

// *device receives the index of an other device.
TargetKind Locate(const Bus &bus, uint8_t ha, uint8_t target, uint8_t lun, int *device = nullptr)
{
    const SimConfig &cfg = bus.cfg;
    // A nonzero LUN, or the adapter's own SCSI ID, never has a target.
    if (lun != 0 || target == cfg.haScsiId) return TARGET_EMPTY;
    // The scanner's address is checked first, so a disk or device configured at the same address
    // is never reached. A vanished or absent scanner leaves the address empty. The adapter range
    // is not checked here; Route checks it before calling.
    if (ha == cfg.scannerHa && target == cfg.scannerTarget)
        return bus.vanished || !cfg.scannerPresent ? TARGET_EMPTY : TARGET_SCANNER;
    for (int i = 0; i < cfg.diskCount; i++) {
        if (cfg.disks[i].ha == ha && cfg.disks[i].target == target) return TARGET_DISK;
    }
    for (int i = 0; i < cfg.deviceCount; i++) {
        if (cfg.devices[i].ha != ha || cfg.devices[i].target != target) continue;
        if (device) *device = i;
        return TARGET_DEVICE;
    }
    return TARGET_EMPTY;
}

// A scanner that comes back has been switched on afresh.
void SetScannerPresence(Bus &bus, uint8_t present)
{
    // Only the change from absent to present resets the scanner, dropping its window, tone, scan
    // and sense.
    if (present && !bus.cfg.scannerPresent) ScannerReset(&bus.scanner, bus.cfg);
    bus.cfg.scannerPresent = present;
}

// The scanner comes or goes once its address has seen flipAfter requests.
void CountTowardsFlip(Bus &bus, const SRB_ExecSCSICmd *srb)
{
    SimConfig &cfg = bus.cfg;
    if (cfg.flipAfter == 0 || srb->SRB_HaId != cfg.scannerHa || srb->SRB_Target != cfg.scannerTarget) return;
    // The post-increment makes the flip happen on request flipAfter + 1. With flipAfter 3,
    // requests one to three pass, and the fourth flips presence before it is routed, so it already
    // meets the new state.
    if (bus.scannerAddressRequests++ < cfg.flipAfter) return;
    SetScannerPresence(bus, !cfg.scannerPresent);
    // Clearing flipAfter limits this to one flip; counting stays off until BusAmend or
    // BusConfigure sets it again.
    cfg.flipAfter = 0;
}

// What an empty address answers: the configured status, with a selection time-out from the host.
ScsiOutcome Empty(const SimConfig &cfg)
{
    ScsiOutcome out{};
    out.status = cfg.emptyStatus;
    out.hostStatus = HOST_SELECTION_TIMEOUT;
    return out;
}

ScsiOutcome Injected(Bus &bus, const SimFault &fault)
{
    ScsiOutcome out{};
    // The zeroed outcome makes ExecuteScsi list the block as hung.
    if (fault.action == FAULT_HANG) return out;  // SS_PENDING
    // The sense is stored on the scanner, so the sense area of this request and a following
    // REQUEST SENSE report the injected failure.
    bus.scanner.sense = ScsiSense{0x4, 0x44, 0, 0};  // hardware error, internal target failure
    out.status = SS_ERR;
    out.targetStatus = 0x02;
    return out;
}

// The scanner vanishes before a READ that would take the image bytes read
// so far past the configured amount.
bool VanishesNow(Bus &bus, const ScsiRequest &req)
{
    if (bus.cfg.vanishAfter < 0 || req.cdb[0] != OP_READ) return false;
    // Measured by the CDB's transfer length before the read runs: with vanishAfter 1000 and 800
    // bytes read, a READ of 300 vanishes and a READ of 200 proceeds. A negative vanishAfter never
    // vanishes. The flag is cleared only by BusReset, which BusConfigure also calls.
    uint64_t after = bus.imageBytesRead + ScsiTransferLength(req.cdb);
    if (after <= (uint64_t)bus.cfg.vanishAfter) return false;
    bus.vanished = true;
    return true;
}

ScsiOutcome RunOnScanner(Bus &bus, const ScsiRequest &req)
{
    // Faults are counted and applied before the vanish check and before the command runs, so an
    // injected fault replaces the command entirely.
    const SimFault *fault = MatchFault(bus, req.cdb[0]);
    if (fault && fault->action == FAULT_GONE) {
        bus.vanished = true;
        return Empty(bus.cfg);
    }
    if (fault) return Injected(bus, *fault);
    if (VanishesNow(bus, req)) return Empty(bus.cfg);
    ScsiOutcome out = ScannerExecute(&bus.scanner, bus.cfg, req);
    // Only bytes actually delivered count towards vanishAfter, not the length asked for.
    if (req.cdb[0] == OP_READ) bus.imageBytesRead += out.dataIn;
    return out;
}

ScsiOutcome Route(Bus &bus, const SRB_ExecSCSICmd *srb, const ScsiRequest &req)
{
    // The adapter range is checked before Locate and before any fault is counted.
    if (srb->SRB_HaId >= bus.cfg.adapters) {
        ScsiOutcome out{};
        out.status = SS_INVALID_HA;
        return out;
    }
    int device = 0;
    switch (Locate(bus, srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun, &device)) {
    case TARGET_SCANNER: return RunOnScanner(bus, req);
    case TARGET_DISK: return DiskExecute(bus.cfg, &bus.diskSense, req);
    case TARGET_DEVICE: return DeviceExecute(bus.cfg, bus.cfg.devices[device], &bus.diskSense, req);
    default: return Empty(bus.cfg);
    }
}

// What the initiator offered to send, whether or not the target took it.
void KeepPayload(const SRB_ExecSCSICmd *srb, LogRecord *rec)
{
    // Only outgoing requests that have a buffer are logged with data.
    if (!(srb->SRB_Flags & SRB_DIR_OUT) || !srb->SRB_BufPointer) return;
    uint32_t n = ScsiTransferLength(srb->CDBByte);
    // The CDB's transfer length bounds the copy; when it is zero or exceeds the buffer, the whole
    // buffer is kept. A SET WINDOW naming 99 bytes with a 128-byte buffer logs 99.
    if (n == 0 || n > srb->SRB_BufLen) n = srb->SRB_BufLen;
    rec->payload.assign(srb->SRB_BufPointer, srb->SRB_BufPointer + n);
    rec->entry.dataOut = n;
}

void ReportSense(const Bus &bus, const SRB_ExecSCSICmd *srb, SRB_ExecSCSICmd *out, const ScsiOutcome &outcome)
{
    memset(out->SenseArea, 0, sizeof out->SenseArea);
    // The sense area is cleared for every request and filled only after CHECK CONDITION.
    if (outcome.targetStatus != 0x02) return;
    bool onScanner = Locate(bus, srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun) == TARGET_SCANNER;
    uint8_t data[SENSE_DATA_LENGTH];
    // Disks and other devices share one sense record, and the scanner has its own. The sense is
    // copied, not consumed, so a REQUEST SENSE sent next still returns it.
    ScsiSenseData(onScanner ? bus.scanner.sense : bus.diskSense, data);
    size_t n = srb->SRB_SenseLen < sizeof out->SenseArea ? srb->SRB_SenseLen : sizeof out->SenseArea;
    memcpy(out->SenseArea, data, n);
}

uint32_t ExecuteScsi(Bus &bus, SRB_ExecSCSICmd *srb)
{
    LogRecord rec{};
    SimLogEntry &e = rec.entry;
    e.srbCmd = SC_EXEC_SCSI_CMD;
    e.haId = srb->SRB_HaId;
    e.target = srb->SRB_Target;
    e.lun = srb->SRB_Lun;
    e.flags = srb->SRB_Flags;
    e.cdbLength = srb->SRB_CDBLen;
    e.bufLength = srb->SRB_BufLen;
    // The log entry is filled before routing, so it records the request as sent even when the
    // target rejects it.
    memcpy(e.cdb, srb->CDBByte, SIM_LOG_CDB_MAX);
    KeepPayload(srb, &rec);

    // Counted before routing, so a flip takes effect for this very request.
    CountTowardsFlip(bus, srb);
    ScsiRequest req{srb->CDBByte, srb->SRB_CDBLen, srb->SRB_Flags, srb->SRB_BufPointer, srb->SRB_BufLen};
    ScsiOutcome outcome = Route(bus, srb, req);
    srb->SRB_HaStat = outcome.hostStatus;
    srb->SRB_TargStat = outcome.targetStatus;
    ReportSense(bus, srb, srb, outcome);
    if (outcome.status == SS_PENDING) bus.hung.push_back(srb);
    // The status is stored after host status, target status and sense, so once it leaves
    // SS_PENDING the other result fields are already in place.
    srb->SRB_Status = outcome.status;

    e.status = outcome.status;
    e.hostStatus = outcome.hostStatus;
    e.targetStatus = outcome.targetStatus;
    e.dataIn = outcome.dataIn;
    Record(bus, rec);
    return outcome.status;
}

uint32_t Abort(Bus &bus, AbortRequest *a)
{
    LogRecord rec{};
    rec.entry.srbCmd = SC_ABORT_SRB;
    rec.entry.haId = a->header.SRB_HaId;
    uint8_t status = SS_ABORT_FAIL;
    // The aborted block gets SS_ABORTED and leaves the list, and the abort request completes with
    // SS_COMP. When the named block is not pending, the abort request completes with SS_ABORT_FAIL
    // instead.
    for (size_t i = 0; i < bus.hung.size(); i++) {
        if (bus.hung[i] != a->toAbort) continue;
        static_cast<SRB_Header *>(a->toAbort)->SRB_Status = SS_ABORTED;
        bus.hung.erase(bus.hung.begin() + (long)i);
        status = SS_COMP;
        break;
    }
    a->header.SRB_Status = status;
    rec.entry.status = status;
    Record(bus, rec);
    return status;
}

}  // namespace

void BusConfigure(const SimConfig &cfg)
{
    // Replaces the whole configuration, then resets the scanner, counters, hung list and log.
    TheBus().cfg = cfg;
    BusReset();
}

void BusAmend(const SimConfig &cfg)
{
    Bus &bus = TheBus();
    // Keeps the presence the bus had, then applies the new one through SetScannerPresence, so
    // switching the scanner on mid-session resets it like a fresh power-up. Fault counts, the log,
    // image bytes read and the vanished flag are kept; only the flip counter restarts.
    uint8_t was = bus.cfg.scannerPresent;
    bus.cfg = cfg;
    bus.cfg.scannerPresent = was;
    SetScannerPresence(bus, cfg.scannerPresent);
    bus.scannerAddressRequests = 0;
}

int BusFinishHung(uint8_t status)
{
    Bus &bus = TheBus();
    // Completes every pending block with the given status and returns how many there were.
    int count = int(bus.hung.size());
    for (void *srb : bus.hung)
        static_cast<SRB_Header *>(srb)->SRB_Status = status;
    bus.hung.clear();
    return count;
}

const SimConfig &BusConfig() { return TheBus().cfg; }

void BusReset()
{
    Bus &bus = TheBus();
    ScannerReset(&bus.scanner, bus.cfg);
    bus.diskSense = ScsiSense{};
    bus.vanished = false;
    bus.imageBytesRead = 0;
    bus.scannerAddressRequests = 0;
    memset(bus.opCount, 0, sizeof bus.opCount);
    bus.hung.clear();
    bus.log.clear();
}

void BusSetInitFailed(bool failed) { TheBus().initFailed = failed; }

uint32_t BusSupportInfo()
{
    const Bus &bus = TheBus();
    // Initialisation failure takes precedence over the adapter count. The status sits in bits 8 to
    // 15 and the adapter count in the low byte, so two adapters give (SS_COMP << 8) | 2.
    if (bus.initFailed) return (uint32_t)SS_FAILED_INIT << 8;
    if (bus.cfg.adapters == 0) return (uint32_t)SS_NO_ADAPTERS << 8;
    return (uint32_t)SS_COMP << 8 | bus.cfg.adapters;
}

uint32_t BusSend(void *srb)
{
    // A null block is refused without touching any state.
    if (!srb) return SS_INVALID_SRB;
    Bus &bus = TheBus();
    // A block submitted again is no longer the hung request it may have been.
    bus.hung.erase(std::remove(bus.hung.begin(), bus.hung.end(), srb), bus.hung.end());
    SRB_Header *header = static_cast<SRB_Header *>(srb);
    switch (header->SRB_Cmd) {
    case SC_HA_INQUIRY: return AdapterInquiry(bus, static_cast<SRB_HAInquiry *>(srb));
    case SC_EXEC_SCSI_CMD: return ExecuteScsi(bus, static_cast<SRB_ExecSCSICmd *>(srb));
    case SC_ABORT_SRB: return Abort(bus, static_cast<AbortRequest *>(srb));
    // An unknown request code is marked invalid in the block itself as well as returned.
    default: header->SRB_Status = SS_INVALID_SRB; return SS_INVALID_SRB;
    }
}

int BusLogCount() { return (int)TheBus().log.size(); }

int BusLogEntry(int index, SimLogEntry *out)
{
    const Bus &bus = TheBus();
    // Returns -1 for an index out of range or a null destination; the log is emptied by BusReset.
    if (index < 0 || index >= (int)bus.log.size() || !out) return -1;
    *out = bus.log[(size_t)index].entry;
    return 0;
}

int BusLogPayload(int index, void *out, int capacity)
{
    const Bus &bus = TheBus();
    if (index < 0 || index >= (int)bus.log.size()) return -1;
    const std::vector<uint8_t> &p = bus.log[(size_t)index].payload;
    // Copies at most capacity bytes, and none for a negative capacity or a null out. It always
    // returns the full payload size, so a caller can ask with capacity 0 first to size its buffer.
    size_t n = capacity < 0 ? 0 : (size_t)capacity < p.size() ? (size_t)capacity : p.size();
    if (out && n) memcpy(out, p.data(), n);
    return (int)p.size();
}

int BusLastScan(ChartWindow *window, ChartTone *tone)
{
    const ScannerState &s = TheBus().scanner;
    // Returns -1 until a scan of at least one byte has started since the scanner was last reset.
    if (!s.haveLastScan) return -1;
    if (window) *window = s.lastWindow;
    if (tone) *tone = s.lastTone;
    return 0;
}
