// Seeded random driver of the built source's DS_Entry against the simulated
// scanner. Each session loads the library, drives it with a mix of sound
// protocol steps and hostile triplets (every data group, argument type and
// message, structures against a no-access page, containers and handles of
// every bad kind, window messages with and without the main dialog, progress
// boxes cancelled at random, scanner faults), and ends by closing, reopening
// and scanning one good image. Usage:
//   ds_fuzz_<NAME> [--seed S] [--triplets N] [--keep-going] [--trace] [--twice]
// --trace prints every triplet and its answer; --twice runs the seed a second
// time and fails unless both runs took the same course.
// A crash, a hang or a corrupt heap ends the run at once; leaks, stale state
// and a failed rescan end it at the end of their session unless --keep-going.
#include <windows.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <set>
#include <string>
#include <vector>
#include "tests/fuzz/harness.h"
#include "tests/fuzz/hostile_memory.h"
#include "tests/fuzz/run_guard.h"
#include "tests/support/msgbox_capture.h"

namespace {

// ---- random numbers: each step draws from its own stream, so a step's
// choices depend only on the seed, its number and what the source answered.

uint64_t Mix(uint64_t x)
{
    // Adds a constant and then mixes the bits with xor-shifts and multiplies, so inputs that
    // differ by little, such as consecutive step numbers, give unrelated outputs.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Rng {
    uint64_t s;
    // Each draw moves the state through Mix and returns the top 32 bits.
    uint32_t Next() { return uint32_t((s = Mix(s)) >> 32); }
    // Below(0) returns 0 instead of dividing by zero. The modulo gives a slight tilt toward small
    // results when n does not divide 2^32.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
    // Chance(25) is true for draws 0 through 24 of 100.
    bool Chance(int percent) { return Below(100) < uint32_t(percent); }
    template <typename T, size_t N>
    T Pick(const T (&list)[N]) { return list[Below(N)]; }
};

// ---- the vocabulary of triplets ----

const TW_UINT32 kGroups[] = {DG_CONTROL, DG_IMAGE, DG_CONTROL, DG_IMAGE, 0, 4, DG_CONTROL | DG_IMAGE, 0x80000000u};
// Named types mixed with raw values, so that types the source does not handle reach it as well.
const TW_UINT16 kDats[] = {DAT_NULL, DAT_CAPABILITY, DAT_EVENT, DAT_IDENTITY, DAT_PARENT, DAT_PENDINGXFERS,
                           DAT_SETUPMEMXFER, DAT_SETUPFILEXFER, DAT_STATUS, DAT_USERINTERFACE, DAT_XFERGROUP,
                           0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, DAT_IMAGEINFO, DAT_IMAGELAYOUT,
                           DAT_IMAGEMEMXFER, DAT_IMAGENATIVEXFER, DAT_IMAGEFILEXFER, 0x0106, 0x0107, 0x0108,
                           0x0109, 0x010A, 0x0201, 0x0401};
const TW_UINT16 kMsgs[] = {MSG_NULL, MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_GETFIRST, MSG_GETNEXT, MSG_SET,
                           MSG_RESET, MSG_XFERREADY, MSG_CLOSEDSREQ, MSG_OPENDSM, MSG_CLOSEDSM, MSG_OPENDS,
                           MSG_CLOSEDS, MSG_USERSELECT, MSG_DISABLEDS, MSG_ENABLEDS, MSG_PROCESSEVENT,
                           MSG_ENDXFER, 0x0008, 0x0803, 0xFFFF};
const TW_UINT16 kCaps[] = {CAP_XFERCOUNT, ICAP_COMPRESSION, ICAP_PIXELTYPE, ICAP_UNITS, ICAP_XFERMECH,
                           CAP_SUPPORTEDCAPS, CAP_FEEDERENABLED, CAP_FEEDERLOADED, ICAP_BRIGHTNESS,
                           ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_PIXELFLAVOR, ICAP_PLANARCHUNKY,
                           ICAP_XSCALING, ICAP_YSCALING, 0x1001, 0x1100, 0x8000, 0xFFFF};
const TW_UINT16 kConTypes[] = {TWON_ONEVALUE, TWON_ENUMERATION, TWON_RANGE, TWON_ARRAY, 0, 7, 0xFFFF};
const TW_UINT16 kItemTypes[] = {TWTY_INT8, TWTY_INT16, TWTY_INT32, TWTY_UINT8, TWTY_UINT16, TWTY_UINT32,
                                TWTY_BOOL, TWTY_FIX32, 8, 12, 0xFFFF};
// Sound pairs of one owner with a pointer or a handle, then flags missing one half, with neither,
// or naming two owners.
const TW_UINT32 kMemFlags[] = {TWMF_APPOWNS | TWMF_POINTER, TWMF_APPOWNS | TWMF_HANDLE, TWMF_DSOWNS | TWMF_POINTER,
                               TWMF_DSOWNS | TWMF_HANDLE, TWMF_DSMOWNS | TWMF_POINTER, TWMF_POINTER,
                               TWMF_HANDLE, TWMF_DSOWNS, 0, TWMF_APPOWNS | TWMF_DSOWNS | TWMF_POINTER};
// WM_COMMAND appears three times, so it is drawn three times as often as any other entry.
const UINT kWindowMessages[] = {WM_COMMAND, WM_COMMAND, WM_COMMAND, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN,
                                WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE,
                                WM_HSCROLL, WM_VSCROLL, WM_TIMER, WM_PAINT, WM_CLOSE, WM_NULL, WM_SYSCOMMAND,
                                WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE, WM_USER, WM_USER + 7};
const WPARAM kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, 'S', 'P', 'Z',
                        'C', '0', '9', VK_F1, VK_DELETE};
// 790 and 796 are the scan button and the pane of the dialog test, and 1 and 2 are IDOK and
// IDCANCEL.
const int kControls[] = {790, 791, 792, 793, 794, 2, 1, 702, 703, 704, 705, 712, 714, 722, 724, 727, 729, 730, 731,
                         740, 741, 742, 743, 744, 745, 746, 748, 770, 773, 776, 779, 782, 795, 796, 797, 0, 999};
// BN_CLICKED is listed twice to weight it, and 0xFFFF is a notification no control sends.
const WORD kNotifications[] = {BN_CLICKED, BN_CLICKED, EN_CHANGE, EN_KILLFOCUS, CBN_SELCHANGE, CBN_SELENDOK, 0xFFFF};
const uint16_t kResolutions[] = {50, 72, 75, 100, 150, 200};
// Item counts far beyond the at most six items that MakeContainer ever lays out.
const uint32_t kAbsurdCounts[] = {0xFFFFFFFFu, 0x80000000u, 65536u, 0x40000001u};
const TW_UINT16 kCapabilityMessages[] = {MSG_SET, MSG_SET, MSG_RESET, MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT,
                                         MSG_GETFIRST};
const int kOtherButtons[] = {792, 730, 740, 741, 742, 743, 744, 794, 745, 746};
// The flags WalkStrip forces on 60 percent of its strips.
const TW_UINT32 kStripFlags[] = {TWMF_APPOWNS | TWMF_POINTER, TWMF_DSOWNS | TWMF_POINTER, TWMF_DSOWNS | TWMF_HANDLE};

BOOL CALLBACK CollectChild(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

// The pairs the source is taken to serve. Comparison is exact, so DG_CONTROL | DG_IMAGE counts as
// unknown, and a message box raised by any unknown pair is a finding in RandomTriplet.
bool Handled(TW_UINT32 dg, TW_UINT16 dat)
{
    if (dg == DG_CONTROL)
        return dat == DAT_IDENTITY || dat == DAT_USERINTERFACE || dat == DAT_CAPABILITY || dat == DAT_STATUS ||
               dat == DAT_PENDINGXFERS || dat == DAT_SETUPMEMXFER || dat == DAT_SETUPFILEXFER ||
               dat == DAT_XFERGROUP || dat == DAT_EVENT;
    if (dg == DG_IMAGE)
        return dat == DAT_IMAGEINFO || dat == DAT_IMAGELAYOUT || dat == DAT_IMAGEMEMXFER ||
               dat == DAT_IMAGENATIVEXFER || dat == DAT_IMAGEFILEXFER;
    return false;
}

// How many bytes MakeData places against the guard for each type. Types without a known structure
// get 64.
size_t StructSize(TW_UINT16 dat)
{
    switch (dat) {
    case DAT_CAPABILITY: return sizeof(TW_CAPABILITY);
    case DAT_EVENT: return sizeof(TW_EVENT);
    case DAT_IDENTITY: return sizeof(TW_IDENTITY);
    // DAT_PARENT's data is a window handle, so only that much room is given.
    case DAT_PARENT: return sizeof(HWND);
    case DAT_PENDINGXFERS: return sizeof(TW_PENDINGXFERS);
    case DAT_SETUPMEMXFER: return sizeof(TW_SETUPMEMXFER);
    case DAT_SETUPFILEXFER: return sizeof(TW_SETUPFILEXFER);
    case DAT_STATUS: return sizeof(TW_STATUS);
    case DAT_USERINTERFACE: return sizeof(TW_USERINTERFACE);
    case DAT_XFERGROUP: return sizeof(TW_UINT32);
    case DAT_IMAGEINFO: return sizeof(TW_IMAGEINFO);
    case DAT_IMAGELAYOUT: return sizeof(TW_IMAGELAYOUT);
    case DAT_IMAGEMEMXFER: return sizeof(TW_IMAGEMEMXFER);
    case DAT_IMAGENATIVEXFER: return sizeof(TW_UINT32);
    default: return 64;
    }
}

struct Counts {
    unsigned long long triplets = 0;
    unsigned sessions = 0, crashes = 0, heap = 0, hangs = 0, leaks = 0, stale = 0, rescans = 0, boxes = 0;
};

// The limit the guard is armed with around each call and each pump.
const DWORD kCallLimitMs = 120000;
// 4 MiB: transfers whose DIB is larger, or whose size is not known, are cancelled at progress step
// 1 to 3.
const uint64_t kLargeImage = 4u << 20;     // larger images are cancelled soon after they start

class Fuzzer {
public:
    Fuzzer(uint64_t seed, unsigned long long triplets, bool keepGoing, const char *replay)
        : seed_(seed), budget_(triplets), keepGoing_(keepGoing), replay_(replay), edge_(2, false), tail_(80, false), head_(80, true),
          small_(1, false), message_(1, false)
    {
    }
    int Run();

private:
    // -- calls --
    TW_UINT16 Invoke(const std::string &what, TW_IDENTITY *origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                     void *data);
    // Sends from the application's own identity, the one the source was opened with.
    TW_UINT16 Do(const std::string &what, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data)
    {
        return Invoke(what, &a_.app, dg, dat, msg, data);
    }
    void Pump();
    void CheckHeaps(const std::string &when);
    void Finding(unsigned &counter, const char *kind, const std::string &detail);
    void UpdateSummary();
    std::string SummaryLine() const;

    // -- one session --
    void Session();
    void Step();
    void Walk();
    void WalkClosed();
    void WalkOpen();
    void WalkEnabled();
    void WalkReady();
    void WalkStrip();
    void Configure();
    void Native();
    void File();
    void StartMemory();
    void RandomTriplet();
    void WindowMessage();
    void HostileCapability();
    void EndSession();
    void Rescan();
    void CheckLeftovers();

    // -- data --
    HGLOBAL MakeContainer(HandleKind kind, TW_UINT16 conType, bool &ours);
    void *MakeData(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, std::vector<HGLOBAL> &toFree);
    void FillMemXfer(TW_IMAGEMEMXFER &xfer, uint32_t length, std::vector<HGLOBAL> &toFree);
    void TakeReturned(TW_UINT16 dat, TW_UINT16 msg, void *data, TW_UINT16 rc, HGLOBAL passed);
    void PlanCancel(bool transfer);
    std::string Name(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const char *extra = "");
    bool XferReadySent();

    uint64_t seed_;
    unsigned long long budget_;
    bool keepGoing_;
    const char *replay_;
    // Reseeded at the start of each session and each step, so its starting value here is never
    // drawn from.
    Rng rng_{0};
    unsigned long step_ = 0;
    Counts c_;
    MessageBoxCapture boxes_;
    DialogAnswerer answerer_;
    Application a_;
    SimulatorControls sim_;
    EdgeArena edge_, tail_, head_, small_, message_;   // structures; buffers ending or starting at a guard
    std::set<std::string> tempBaseline_;
    std::string outDir_;
    std::vector<HGLOBAL> freed_;        // handles the application gave back, for reuse as bad ones
    // How far into LoadedSource::sent XferReadySent has already looked, so each message is
    // examined only once.
    size_t sentSeen_ = 0;
    // Numbers the f<n>.bmp names of sound file transfers. The count only grows during a run.
    unsigned fileCount_ = 0;
    // Set by any Finding. Run stops after the session unless --keep-going was given.
    bool sessionFailed_ = false;
    // A running hash of every triplet's name and answer. Two runs of one seed must end with equal
    // values.
    uint64_t trace_ = 0xCBF29CE484222325ull;
    // Set when a freed handle goes out, so the next answer is hashed as '?' and then cleared.
    bool freedHandlePassed_ = false;
public:
    bool printTrace_ = false;
    uint64_t trace() const { return trace_; }
private:

    // What the sound steps believe.
    int state_ = 3;                     // 3 loaded, 4 open, 5 enabled, 6 transfer ready
    bool withUI_ = false;
    // A memory transfer is under way. Step then only walks strips until one is refused.
    bool inMemory_ = false;
    uint32_t memLength_ = 0;
    TW_IMAGEINFO info_{};
    // info_ holds the last successful DAT_IMAGEINFO answer and still describes the next image. Any
    // unsound call clears it.
    bool infoKnown_ = false;
    bool expectKnown_ = false;          // the last sound configuration still holds
    // Pixel sizes that the last sound set-up asks for.
    uint32_t expectWidth_ = 0, expectLength_ = 0;
};

std::string Fuzzer::Name(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const char *extra)
{
    char text[160];
    // The space before extra is written only when extra is not empty, so a bare name ends at its
    // message number.
    snprintf(text, sizeof text, "DG %lX DAT %04X MSG %04X%s%s", (unsigned long)dg, dat, msg, *extra ? " " : "", extra);
    return text;
}

std::string Fuzzer::SummaryLine() const
{
    char text[320];
    snprintf(text, sizeof text,
             "SUMMARY source=%s seed=%llu triplets=%llu sessions=%u crashes=%u heap=%u hangs=%u leaks=%u stale=%u "
             "rescan=%u boxes=%u trace=%016llx",
             VariantName(), (unsigned long long)seed_, c_.triplets, c_.sessions, c_.crashes, c_.heap, c_.hangs,
             c_.leaks, c_.stale, c_.rescans, c_.boxes, (unsigned long long)trace_);
    return text;
}

void Fuzzer::UpdateSummary()
{
    // Called after every count changes, so the guard always holds the current line.
    GuardSetSummary(SummaryLine());
}

void Fuzzer::Finding(unsigned &counter, const char *kind, const std::string &detail)
{
    // Counts the finding and marks the session failed, then prints it together with the guard's
    // recent steps.
    counter++;
    sessionFailed_ = true;
    printf("FINDING %s in %s at step %lu, seed %llu: %s\n", kind, VariantName(), step_, (unsigned long long)seed_,
           detail.c_str());
    GuardPrintRecent(stdout);
    fflush(stdout);
}

void Fuzzer::Pump()
{
    // Armed like a triplet, because a handler run by the pump can block just as a call can.
    GuardArm(kCallLimitMs);
    a_.Pump();
    GuardDisarm();
}

TW_UINT16 Fuzzer::Invoke(const std::string &what, TW_IDENTITY *origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         void *data)
{
    // Recorded before the call, so a crash or hang inside it is reported against this triplet.
    GuardStep(step_, what);
    // Blocks the source allocates during this call are tagged with this step. EndSession prints
    // the tag for any block that outlives the close.
    SourceBlocks.step = step_;
    c_.triplets++;
    UpdateSummary();
    GuardArm(kCallLimitMs);
    TW_UINT16 rc = a_.source.Entry(origin, dg, dat, msg, data);
    GuardDisarm();
    // Same seed, same triplets, same answers: the trace proves a run repeats.
    // A freed handle may have been handed out again by then, to anyone: the
    // answer to it is the allocator's, not the seed's.
    char answer = freedHandlePassed_ ? '?' : char('0' + rc);
    freedHandlePassed_ = false;
    // Each byte of the name and of the answer is xored into the hash, which is then multiplied by
    // a fixed constant, so both the order and the content of the triplets count.
    for (char ch : what + answer)
        trace_ = (trace_ ^ uint8_t(ch)) * 0x100000001B3ull;
    if (printTrace_)
        printf("trace %lu %s -> %u\n", step_, what.c_str(), rc);
    // Checked right after the call and again after pumping, so a corrupt heap is pinned either to
    // the call or to the messages it posted.
    CheckHeaps("after " + what);
    Pump();
    CheckHeaps("while the messages after " + what + " were handled");
    return rc;
}

void Fuzzer::CheckHeaps(const std::string &when)
{
    if (HeapsIntact())
        return;
    // Counted and published before GuardFatal, so the final summary shows the heap fault.
    c_.heap++;
    UpdateSummary();
    GuardFatal("heap", "a heap does not validate " + when);
}

bool Fuzzer::XferReadySent()
{
    bool ready = false;
    // Reads only the messages sent since the last call and reports whether any was MSG_XFERREADY.
    // A second call with nothing new returns false.
    for (; sentSeen_ < LoadedSource::sent.size(); sentSeen_++)
        ready = ready || LoadedSource::sent[sentSeen_].msg == MSG_XFERREADY;
    return ready;
}

// Transfers of large images are cancelled soon; others now and then.
void Fuzzer::PlanCancel(bool transfer)
{
    // A transfer of an unknown or over-4 MiB image is cancelled at progress step 1 to 3. Otherwise
    // a quarter of calls cancel at step 1 to 20, and the rest pass 0, as EndSession and Rescan do
    // before their sound steps.
    uint64_t size = infoKnown_ ? ExpectedDibBytes(info_) : 0;
    if (transfer && (!infoKnown_ || size > kLargeImage))
        DialogAnswerer::CancelProgressAfter(1 + int(rng_.Below(3)));
    else
        DialogAnswerer::CancelProgressAfter(rng_.Chance(25) ? 1 + int(rng_.Below(20)) : 0);
}

// ---- hostile data ----

HGLOBAL Fuzzer::MakeContainer(HandleKind kind, TW_UINT16 conType, bool &ours)
{
    // ours tells the caller whether to free the result. A null handle, a freed handle and an arena
    // pointer are never freed by the caller.
    ours = false;
    switch (kind) {
    case HANDLE_NULL:
        return nullptr;
    // Reuses a handle freed earlier in the run when there is one. Otherwise it frees a fresh
    // 16-byte block and keeps that handle for later.
    case HANDLE_FREED:
        freedHandlePassed_ = true;
        if (!freed_.empty())
            return freed_[rng_.Below(uint32_t(freed_.size()))];
        {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
            GlobalFree(h);
            freed_.push_back(h);
            return h;
        }
    case HANDLE_NOT_GLOBAL: {
        // A pointer into the small arena, posing as a handle, with random bytes in its first 16.
        uint8_t *p = static_cast<uint8_t *>(small_.Place(16 + rng_.Below(32)));
        for (int i = 0; i < 16; i++)
            p[i] = uint8_t(rng_.Next());
        return reinterpret_cast<HGLOBAL>(p);
    }
    default:
        break;
    }
    ours = true;
    // HANDLE_WRONG_CONTYPE lays out a randomly chosen shape instead of the one the structure
    // names.
    TW_UINT16 shape = kind == HANDLE_WRONG_CONTYPE ? rng_.Pick(kConTypes) : conType;
    size_t size;
    uint32_t items = 1 + rng_.Below(6);
    // Bytes for each shape: an enumeration of 3 items takes 14 + 12 = 26, an array of 3 takes 18,
    // a range 22, and anything else 6.
    switch (shape) {
    case TWON_ENUMERATION: size = 14 + 4 * items; break;
    case TWON_ARRAY: size = 6 + 4 * items; break;
    case TWON_RANGE: size = 22; break;
    default: size = 6; break;
    }
    // Too short cuts the block to between 0 and size - 1 bytes. Random bytes takes between 0 and
    // 79.
    if (kind == HANDLE_TOO_SHORT)
        size = rng_.Below(uint32_t(size));
    if (kind == HANDLE_RANDOM_BYTES)
        size = rng_.Below(80);
    // A zero size is allocated as one byte, so the handle always names a block. 80 percent are
    // moveable, the rest fixed.
    HGLOBAL h = GlobalAlloc(rng_.Chance(80) ? GMEM_MOVEABLE : GMEM_FIXED, size ? size : 1);
    uint8_t *p = static_cast<uint8_t *>(GlobalLock(h));
    for (size_t i = 0; i < size; i++)
        p[i] = uint8_t(rng_.Next());
    // Every kind but random bytes gets an item type when two bytes fit. A one-value then gets a
    // resolution from the list or a value 0 to 3. An enumeration or array gets its item count, or
    // an absurd count for that kind.
    if (kind != HANDLE_RANDOM_BYTES && size >= 2) {
        TW_UINT16 item = rng_.Pick(kItemTypes);
        memcpy(p, &item, 2);
        if (shape == TWON_ONEVALUE && size >= 6) {
            uint32_t value = rng_.Chance(50) ? rng_.Pick(kResolutions) : rng_.Below(4);
            memcpy(p + 2, &value, 4);
        } else if ((shape == TWON_ENUMERATION || shape == TWON_ARRAY) && size >= 6) {
            uint32_t count = kind == HANDLE_ABSURD_COUNT ? rng_.Pick(kAbsurdCounts)
                                                         : items;
            memcpy(p + 2, &count, 4);
        }
    }
    // A locked container keeps its lock count of one. The callers unlock it to zero before they
    // free it.
    if (kind != HANDLE_LOCKED)
        GlobalUnlock(h);
    return h;
}

void Fuzzer::FillMemXfer(TW_IMAGEMEMXFER &xfer, uint32_t length, std::vector<HGLOBAL> &toFree)
{
    // 15 percent of buffers get wholly random flags.
    xfer.Memory.Flags = rng_.Chance(85) ? rng_.Pick(kMemFlags) : rng_.Next();
    xfer.Memory.Length = length;
    // A handle only when the handle flag is set without the pointer flag. Any other mix gets a
    // pointer.
    bool handle = (xfer.Memory.Flags & TWMF_HANDLE) && !(xfer.Memory.Flags & TWMF_POINTER);
    if (handle) {
        // No freed handle here: the source writes into the buffer, and a
        // freed handle may by now name anyone's block, which no source can
        // tell. Containers, which it only reads, get freed handles.
        int kind = int(rng_.Below(10));
        // One in ten handle buffers is null, and one in ten is left locked. Every allocated handle
        // goes on toFree.
        if (kind == 0) {
            xfer.Memory.TheMem = nullptr;
        } else {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, length ? length : 1);
            if (printTrace_) {
                void *at = GlobalLock(h);
                GlobalUnlock(h);
                printf("trace application handle %p, %lu bytes at %p\n", (void *)h, (unsigned long)length, at);
            }
            if (kind == 1)
                GlobalLock(h);
            xfer.Memory.TheMem = h;
            toFree.push_back(h);
        }
    } else {
        EdgeArena &arena = rng_.Chance(50) ? tail_ : head_;
        // The placed room is cut to the arena's capacity while Length keeps the asked value, so
        // Length can exceed the bytes really placed.
        size_t room = length < arena.capacity() ? length : arena.capacity();
        xfer.Memory.TheMem = arena.Place(room, 0xCD);
    }
}

void *Fuzzer::MakeData(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, std::vector<HGLOBAL> &toFree)
{
    // 8 percent of random triplets pass no data.
    if (rng_.Chance(8))
        return nullptr;
    // MSG_PROCESSEVENT always gets a TW_EVENT's room, whatever dat says.
    size_t size = msg == MSG_PROCESSEVENT ? sizeof(TW_EVENT) : StructSize(dat);
    uint8_t *p = static_cast<uint8_t *>(edge_.Place(size));
    // 30 percent keep the random bytes even for the types filled in below.
    bool plausible = rng_.Chance(70);
    for (size_t i = 0; i < size; i++)
        p[i] = uint8_t(rng_.Next());
    if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg != MSG_PROCESSEVENT) {
        // The buffer must exist for as long as the application says.
        TW_IMAGEMEMXFER *xfer = reinterpret_cast<TW_IMAGEMEMXFER *>(p);
        // 60 percent ask for under 70000 bytes, the rest for under 300000.
        uint32_t length = rng_.Chance(60) ? rng_.Below(70000) : rng_.Below(300000);
        FillMemXfer(*xfer, length, toFree);
        return p;
    }
    // The source takes any MSG_PROCESSEVENT's data for a TW_EVENT.
    if (dat == DAT_EVENT || msg == MSG_PROCESSEVENT) {
        TW_EVENT *event = reinterpret_cast<TW_EVENT *>(p);
        MSG *m = static_cast<MSG *>(message_.Place(sizeof(MSG)));
        memset(m, 0, sizeof *m);
        // Half of the events name the main dialog, which FindMainDialog may also report as null.
        // 20 percent of events carry a null message pointer.
        m->hwnd = rng_.Chance(50) ? FindMainDialog() : nullptr;
        m->message = rng_.Pick(kWindowMessages);
        event->pEvent = rng_.Chance(80) ? m : nullptr;
        return p;
    }
    if (dat == DAT_SETUPFILEXFER && msg == MSG_SET) {
        // The name may lack its terminator, but it always lies in our folder.
        TW_SETUPFILEXFER *setup = reinterpret_cast<TW_SETUPFILEXFER *>(p);
        std::string name = outDir_ + "\\r";
        memset(setup->FileName, 'x', sizeof setup->FileName);
        memcpy(setup->FileName, name.c_str(), name.size());
        // In 60 percent of cases a terminator falls 0 to 7 characters after the folder and name.
        // Otherwise the field ends in 'x' with no terminator.
        if (rng_.Chance(60))
            setup->FileName[name.size() + rng_.Below(8)] = 0;
        if (plausible)
            setup->Format = rng_.Chance(80) ? TWFF_BMP : TWFF_TIFF;
        return p;
    }
    if (!plausible)
        return p;
    switch (dat) {
    case DAT_CAPABILITY: {
        TW_CAPABILITY *cap = reinterpret_cast<TW_CAPABILITY *>(p);
        cap->Cap = rng_.Pick(kCaps);
        cap->ConType = rng_.Pick(kConTypes);
        bool ours;
        // The container's kind is any of the HANDLE_KINDS. It is freed after the call only when
        // MakeContainer allocated it.
        cap->hContainer = MakeContainer(HandleKind(rng_.Below(HANDLE_KINDS)), cap->ConType, ours);
        if (ours)
            toFree.push_back(cap->hContainer);
        break;
    }
    case DAT_IDENTITY: {
        TW_IDENTITY *id = reinterpret_cast<TW_IDENTITY *>(p);
        *id = a_.ds;
        if (rng_.Chance(30))
            id->Id = rng_.Next();
        break;
    }
    case DAT_USERINTERFACE: {
        TW_USERINTERFACE *ui = reinterpret_cast<TW_USERINTERFACE *>(p);
        // 20 percent of ShowUI values are neither 0 nor 1.
        ui->ShowUI = rng_.Chance(80) ? TW_BOOL(rng_.Below(2)) : TW_BOOL(rng_.Next());
        ui->ModalUI = TW_BOOL(rng_.Below(2));
        // 70 percent give the real parent window. The rest are split between null and a random
        // value.
        ui->hParent = rng_.Chance(70) ? a_.parent : rng_.Chance(50) ? nullptr : reinterpret_cast<HWND>(UINT_PTR(rng_.Next()));
        break;
    }
    case DAT_IMAGELAYOUT: {
        TW_IMAGELAYOUT *layout = reinterpret_cast<TW_IMAGELAYOUT *>(p);
        // Whole numbers only: left and top 0 to 2, and width and height 1 or 2 more.
        if (rng_.Chance(70)) {
            layout->Frame.Left.Whole = TW_INT16(rng_.Below(3));
            layout->Frame.Top.Whole = TW_INT16(rng_.Below(3));
            layout->Frame.Right.Whole = TW_INT16(layout->Frame.Left.Whole + 1 + rng_.Below(2));
            layout->Frame.Bottom.Whole = TW_INT16(layout->Frame.Top.Whole + 1 + rng_.Below(2));
        }
        break;
    }
    default:
        break;
    }
    return p;
}

// Whatever the source handed over becomes the application's, which frees it.
void Fuzzer::TakeReturned(TW_UINT16 dat, TW_UINT16 msg, void *data, TW_UINT16 rc, HGLOBAL passed)
{
    // MSG_PROCESSEVENT's data is a TW_EVENT, whatever the argument type says.
    if (data == nullptr || msg == MSG_PROCESSEVENT)
        return;
    HGLOBAL got = nullptr;
    // For every capability message but MSG_SET and MSG_RESET, the container left in the structure
    // is treated as the source's.
    if (dat == DAT_CAPABILITY && msg != MSG_SET && msg != MSG_RESET)
        got = static_cast<HGLOBAL>(static_cast<TW_CAPABILITY *>(data)->hContainer);
    if (dat == DAT_IMAGENATIVEXFER) {
        got = reinterpret_cast<HGLOBAL>(UINT_PTR(*static_cast<TW_UINT32 *>(data)));
        // A bitmap handle that the ledger lists as live, returned with anything but TWRC_XFERDONE,
        // is a finding.
        if (got != nullptr && rc != TWRC_XFERDONE && SourceBlocks.live.count(got))
            Finding(c_.stale, "stale", "a bitmap handle came back without TWRC_XFERDONE");
    }
    // The ledger knows whose it is: a freed handle of ours may come back as
    // the value of a block the source has just allocated.
    (void)passed;
    // Released with ReleaseHandedBlock only when the ledger lists it, so a handle that the fuzzer
    // made is never released here.
    if (got != nullptr && SourceBlocks.live.count(got))
        ReleaseHandedBlock(got);
}

// ---- steps ----

void Fuzzer::RandomTriplet()
{
    // 10 percent of each field is a wholly random value instead of a list entry.
    TW_UINT32 dg = rng_.Chance(90) ? rng_.Pick(kGroups) : rng_.Next();
    TW_UINT16 dat = rng_.Chance(90) ? rng_.Pick(kDats) : TW_UINT16(rng_.Next());
    TW_UINT16 msg = rng_.Chance(90) ? rng_.Pick(kMsgs) : TW_UINT16(rng_.Next());
    std::vector<HGLOBAL> toFree;
    void *data = MakeData(dg, dat, msg, toFree);
    // The container handed in, passed to TakeReturned.
    HGLOBAL passed = (data && dat == DAT_CAPABILITY) ? static_cast<TW_CAPABILITY *>(data)->hContainer : nullptr;
    TW_IDENTITY other = a_.app;
    TW_IDENTITY *origin = &a_.app;
    // 4 percent come from no identity, and about 4 percent more from a copy of the application's
    // identity with a random Id.
    if (rng_.Chance(4))
        origin = nullptr;
    else if (rng_.Chance(4))
        other.Id = rng_.Next(), origin = &other;
    bool transfer = dg == DG_IMAGE && (dat == DAT_IMAGENATIVEXFER || dat == DAT_IMAGEFILEXFER || dat == DAT_IMAGEMEMXFER);
    PlanCancel(transfer);
    size_t boxesBefore = boxes_.boxes().size();
    TW_UINT16 rc = Invoke(Name(dg, dat, msg, data ? "" : "(null data)"), origin, dg, dat, msg, data);
    // A box is a finding only for pairs the source is not taken to serve.
    if (!Handled(dg, dat) && boxes_.boxes().size() != boxesBefore)
        Finding(c_.boxes, "box", "an unknown triplet raised \"" + boxes_.boxes().back().text + "\"");
    TakeReturned(dat, msg, data, rc, passed);
    // Unlocked to a zero lock count first, so blocks left locked are freed too.
    for (HGLOBAL h : toFree) {
        while (GlobalFlags(h) & GMEM_LOCKCOUNT)
            GlobalUnlock(h);
        GlobalFree(h);
    }
    // What the sound steps believed may no longer hold.
    expectKnown_ = false;
    // Any random call may have changed the frame or the image, so neither expectation survives it.
    infoKnown_ = false;
    // Only successful identity calls from the application's own identity move the state. Calls
    // from other origins leave it unchanged.
    if (dg == DG_CONTROL && dat == DAT_IDENTITY && rc == TWRC_SUCCESS && origin == &a_.app) {
        if (msg == MSG_OPENDS)
            a_.open = true, state_ = 4;
        if (msg == MSG_CLOSEDS)
            a_.open = false, state_ = 3;
    }
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && rc == TWRC_SUCCESS) {
        if (msg == MSG_DISABLEDS)
            state_ = a_.open ? 4 : 3;
        // The random data chose ShowUI, so withUI_ is taken from whether the dialog now exists.
        if (msg == MSG_ENABLEDS)
            state_ = 5, withUI_ = FindMainDialog() != nullptr;
    }
    if (XferReadySent())
        state_ = 6;
    inMemory_ = false;
}

void Fuzzer::WindowMessage()
{
    HWND main = FindMainDialog();
    std::vector<HWND> children;
    if (main != nullptr)
        EnumChildWindows(main, CollectChild, reinterpret_cast<LPARAM>(&children));
    MSG *m = static_cast<MSG *>(message_.Place(sizeof(MSG)));
    memset(m, 0, sizeof *m);
    uint32_t target = rng_.Below(10);
    // Draws 0 to 3 (40 percent) go to the dialog, which may be null. Draws 4 to 6 go to a child,
    // or to the parent when there are none. Then 10 percent each go to the parent, to null and to
    // a random handle.
    m->hwnd = target < 4 ? main
            : target < 7 && !children.empty() ? children[rng_.Below(uint32_t(children.size()))]
            : target < 8 ? a_.parent
            : target < 9 ? nullptr
                         : reinterpret_cast<HWND>(UINT_PTR(rng_.Next()));
    // 8 percent are any message below WM_USER.
    m->message = rng_.Chance(92) ? rng_.Pick(kWindowMessages) : rng_.Below(WM_USER);
    switch (m->message) {
    case WM_COMMAND: {
        int id = rng_.Pick(kControls);
        m->wParam = MAKEWPARAM(id, rng_.Pick(kNotifications));
        // The control's window in lParam as a real notification would carry it. It is null when no
        // dialog is up.
        m->lParam = main ? LPARAM(GetDlgItem(main, id)) : 0;
        break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
        m->wParam = rng_.Pick(kKeys);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll code 0 to 8 and position 0 to 399, aimed at control 703 or 714.
        m->wParam = MAKEWPARAM(rng_.Below(9), rng_.Below(400));
        m->lParam = main ? LPARAM(GetDlgItem(main, rng_.Chance(50) ? 703 : 714)) : 0;
        break;
    case WM_SYSCOMMAND:
        m->wParam = rng_.Chance(50) ? SC_CLOSE : SC_MINIMIZE;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
        m->wParam = rng_.Below(2) ? MK_LBUTTON : 0;
        // Coordinates up to 699 by 599, as a client point.
        m->lParam = MAKELPARAM(rng_.Below(700), rng_.Below(600));
        break;
    default:
        m->wParam = rng_.Below(4);
        break;
    }
    // A press comes with its release, as from a real mouse: the system's own
    // modal loops (moving a window) wait for the release.
    if (m->message == WM_LBUTTONDOWN || m->message == WM_LBUTTONDBLCLK)
        PostMessageA(m->hwnd, WM_LBUTTONUP, 0, m->lParam);
    else if (m->message == WM_RBUTTONDOWN)
        PostMessageA(m->hwnd, WM_RBUTTONUP, 0, m->lParam);
    TW_EVENT *event = static_cast<TW_EVENT *>(edge_.Place(sizeof(TW_EVENT)));
    event->pEvent = m;
    event->TWMessage = 0xEEEE;
    char extra[64];
    // Window handles differ from run to run; the trace names them by kind.
    bool lParamIsWindow = m->lParam != 0 && IsWindow(reinterpret_cast<HWND>(m->lParam));
    snprintf(extra, sizeof extra, "window message %04X %08lX %s%08lX to target %u%s", m->message,
             (unsigned long)m->wParam, lParamIsWindow ? "control " : "",
             lParamIsWindow ? (unsigned long)GetDlgCtrlID(reinterpret_cast<HWND>(m->lParam)) : (unsigned long)m->lParam,
             target, main ? " (dialog shown)" : "");
    PlanCancel(false);
    Do(Name(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, extra), DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event);
    if (XferReadySent())
        state_ = 6;
    infoKnown_ = false;
    expectKnown_ = false;
    // An enabled session whose dialog has gone, and which is not transfer-ready, is treated as
    // enabled without UI from now on.
    if (a_.open && state_ >= 5 && FindMainDialog() == nullptr && withUI_ && state_ != 6)
        withUI_ = false;
}

void Fuzzer::HostileCapability()
{
    TW_CAPABILITY *cap = static_cast<TW_CAPABILITY *>(edge_.Place(sizeof(TW_CAPABILITY)));
    cap->Cap = rng_.Pick(kCaps);
    cap->ConType = rng_.Pick(kConTypes);
    HandleKind kind = HandleKind(rng_.Below(HANDLE_KINDS));
    bool ours;
    HGLOBAL h = MakeContainer(kind, cap->ConType, ours);
    cap->hContainer = h;
    TW_UINT16 msg = rng_.Pick(kCapabilityMessages);
    char extra[48];
    snprintf(extra, sizeof extra, "cap %04X contype %04X handle kind %d", cap->Cap, cap->ConType, int(kind));
    TW_UINT16 rc = Do(Name(DG_CONTROL, DAT_CAPABILITY, msg, extra), DG_CONTROL, DAT_CAPABILITY, msg, cap);
    // Both the result and the handle are passed, and TakeReturned frees only what the ledger
    // lists.
    TakeReturned(DAT_CAPABILITY, msg, cap, rc, h);
    if (ours) {
        while (GlobalFlags(h) & GMEM_LOCKCOUNT)
            GlobalUnlock(h);
        GlobalFree(h);
        // Up to 16 handles the fuzzer allocated are kept as freed handles for MakeContainer to
        // reuse.
        if (freed_.size() < 16)
            freed_.push_back(h);
    }
    expectKnown_ = false;
    infoKnown_ = false;
}

// Sets a small area and resolution the sound way; DAT_IMAGEINFO must then
// describe exactly that.
void Fuzzer::Configure()
{
    uint16_t res = rng_.Pick(kResolutions);
    // Left and top are 0 to 0.75 inch and width and length 0.25 to 1.5 inch, all in quarter-inch
    // steps. The pixel type is 0, 1 or 2.
    double left = rng_.Below(4) * 0.25, top = rng_.Below(4) * 0.25;
    double width = 0.25 * (1 + rng_.Below(6)), length = 0.25 * (1 + rng_.Below(6));
    TW_UINT16 type = TW_UINT16(rng_.Below(3));
    bool ok = a_.SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES) == TWRC_SUCCESS;
    // Each call comes before && ok, so all five set-ups are sent even after one fails. ok holds
    // only when every one succeeded.
    ok = a_.SetFrame(left, top, left + width, top + length) == TWRC_SUCCESS && ok;
    ok = a_.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, res) == TWRC_SUCCESS && ok;
    ok = a_.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, res) == TWRC_SUCCESS && ok;
    ok = a_.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, type) == TWRC_SUCCESS && ok;
    // These calls go through the application helper, not Invoke, so they are counted here by hand.
    c_.triplets += 5;
    char what[96];
    snprintf(what, sizeof what, "sound set-up: %.2f,%.2f %.2fx%.2f in, %u dpi, pixel type %u", left, top, width,
             length, res, type);
    GuardStep(step_, what);
    expectKnown_ = ok;
    // Rounded to the nearest pixel: 0.75 inch at 75 dpi is 56.25, which gives 56.
    expectWidth_ = uint32_t(width * res + 0.5);
    expectLength_ = uint32_t(length * res + 0.5);
}

void Fuzzer::WalkClosed()
{
    // One in ten steps asks for the identity instead of opening.
    if (rng_.Chance(10)) {
        TW_IDENTITY *id = static_cast<TW_IDENTITY *>(edge_.Place(sizeof(TW_IDENTITY)));
        Do(Name(DG_CONTROL, DAT_IDENTITY, MSG_GET), DG_CONTROL, DAT_IDENTITY, MSG_GET, id);
        return;
    }
    TW_IDENTITY *id = static_cast<TW_IDENTITY *>(edge_.Place(sizeof(TW_IDENTITY)));
    *id = a_.ds;
    TW_UINT16 rc = Do(Name(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, "sound"), DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, id);
    if (rc == TWRC_SUCCESS)
        a_.open = true, state_ = 4, expectKnown_ = false;   // the saved settings come back
}

void Fuzzer::WalkOpen()
{
    // 40 percent set up, 10 percent close, and 50 percent enable.
    uint32_t choice = rng_.Below(10);
    if (choice < 4) {
        Configure();
        return;
    }
    if (choice < 5) {
        TW_IDENTITY *id = static_cast<TW_IDENTITY *>(edge_.Place(sizeof(TW_IDENTITY)));
        *id = a_.ds;
        bool null = rng_.Chance(30);
        TW_UINT16 rc = Do(Name(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, null ? "sound, null data" : "sound"),
                          DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, null ? nullptr : id);
        // A close with null data that is refused is a finding, as is the refused disable in the
        // steps below.
        if (rc == TWRC_SUCCESS)
            a_.open = false, state_ = 3, expectKnown_ = false;
        else if (null)
            Finding(c_.stale, "refused", "MSG_CLOSEDS with a null pData was refused in state 4");
        return;
    }
    // 35 percent enable with the dialog.
    withUI_ = rng_.Chance(35);
    // The dialog sets the area from its own selection.
    if (withUI_)
        expectKnown_ = false;
    TW_USERINTERFACE *ui = static_cast<TW_USERINTERFACE *>(edge_.Place(sizeof(TW_USERINTERFACE)));
    ui->ShowUI = withUI_;
    ui->ModalUI = 0;
    ui->hParent = a_.parent;
    PlanCancel(false);
    TW_UINT16 rc = Do(Name(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, withUI_ ? "sound, with UI" : "sound, no UI"),
                      DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui);
    // TWRC_CHECKSTATUS also counts as enabled.
    if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS)
        state_ = 5;
    // An enable can already announce a transfer, and then the image must be described anew.
    if (XferReadySent())
        state_ = 6, infoKnown_ = false;
}

void Fuzzer::WalkEnabled()
{
    uint32_t choice = rng_.Below(10);
    // Without a dialog there is nothing to press, so the step always disables. With a dialog, 20
    // percent disable.
    if (choice < 2 || !withUI_) {
        TW_USERINTERFACE *ui = static_cast<TW_USERINTERFACE *>(edge_.Place(sizeof(TW_USERINTERFACE)));
        bool null = rng_.Chance(25);
        TW_UINT16 rc = Do(Name(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, null ? "sound, null data" : "sound"),
                          DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, null ? nullptr : ui);
        if (rc == TWRC_SUCCESS)
            state_ = 4;
        else if (null)
            Finding(c_.stale, "refused", "MSG_DISABLEDS with a null pData was refused");
        return;
    }
    // The dialog's own buttons, pressed as a user would.
    HWND main = FindMainDialog();
    if (main == nullptr) {
        withUI_ = false;
        return;
    }
    // Draws 2 to 5 press 790, the scan button in the dialog test. Draws 6 and 7 press 791, and 8
    // and 9 press one of the other buttons.
    int button = choice < 6 ? 790 : choice < 8 ? 791 : rng_.Pick(kOtherButtons);
    MSG *m = static_cast<MSG *>(message_.Place(sizeof(MSG)));
    memset(m, 0, sizeof *m);
    m->hwnd = main;
    m->message = WM_COMMAND;
    m->wParam = MAKEWPARAM(button, BN_CLICKED);
    m->lParam = LPARAM(GetDlgItem(main, button));
    TW_EVENT *event = static_cast<TW_EVENT *>(edge_.Place(sizeof(TW_EVENT)));
    event->pEvent = m;
    char extra[48];
    snprintf(extra, sizeof extra, "sound, dialog button %d", button);
    PlanCancel(false);
    Do(Name(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, extra), DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, event);
    if (XferReadySent())
        state_ = 6, infoKnown_ = false;
}

void Fuzzer::Native()
{
    TW_UINT32 *handle = static_cast<TW_UINT32 *>(edge_.Place(sizeof(TW_UINT32), 0xEE));
    PlanCancel(true);
    TW_UINT16 rc = Do(Name(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, "sound"), DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET,
                      handle);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(UINT_PTR(*handle));
    if (rc == TWRC_XFERDONE && block != nullptr && infoKnown_ && GlobalSize(block) < ExpectedDibBytes(info_))
        Finding(c_.stale, "short bitmap", "the native bitmap is smaller than the image information says");
    TakeReturned(DAT_IMAGENATIVEXFER, MSG_GET, handle, rc, nullptr);
    infoKnown_ = false;    // the next image is described anew
}

void Fuzzer::File()
{
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s\\f%u.bmp", outDir_.c_str(), fileCount_++);
    DeleteFileA(name);
    TW_SETUPFILEXFER *setup = static_cast<TW_SETUPFILEXFER *>(edge_.Place(sizeof(TW_SETUPFILEXFER)));
    lstrcpynA(setup->FileName, name, sizeof setup->FileName);
    setup->Format = TWFF_BMP;
    Do(Name(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, "sound"), DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, setup);
    PlanCancel(true);
    TW_UINT16 rc = Do(Name(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, "sound"), DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET,
                      rng_.Chance(50) ? nullptr : edge_.Place(4));
    DWORD attributes = GetFileAttributesA(name);
    if (rc != TWRC_XFERDONE && attributes != INVALID_FILE_ATTRIBUTES)
        Finding(c_.leaks, "leak", std::string("a failed file transfer left ") + name);
    if (rc == TWRC_XFERDONE && infoKnown_) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        bool found = GetFileAttributesExA(name, GetFileExInfoStandard, &data) != 0;
        if (!found || data.nFileSizeLow != 14 + ExpectedDibBytes(info_)) {
            char text[160];
            snprintf(text, sizeof text, "the BMP file has %lu bytes; the image information (%ldx%ld, %u bits) makes %llu",
                     found ? (unsigned long)data.nFileSizeLow : 0ul, long(info_.ImageWidth), long(info_.ImageLength),
                     unsigned(info_.BitsPerPixel), (unsigned long long)(14 + ExpectedDibBytes(info_)));
            Finding(c_.stale, "short file", text);
        }
    }
    DeleteFileA(name);
    infoKnown_ = false;
}

void Fuzzer::StartMemory()
{
    // Bytes per row rounded up to four, as in a DIB.
    uint32_t stride = (info_.ImageWidth * info_.BitsPerPixel + 31) / 32 * 4;
    // Two rows, lengths on each side of 65536, one row, one row plus a byte, a random length, and
    // eight rows. With no image information the length is random below 70000.
    uint32_t lengths[] = {2 * stride, 65535, 65536, stride, stride + 1, 4096 + rng_.Below(60000), 8 * stride};
    memLength_ = infoKnown_ ? lengths[rng_.Below(7)] : rng_.Below(70000);
    inMemory_ = true;
    WalkStrip();
}

void Fuzzer::WalkStrip()
{
    // Now and then a strip of another length than the image started with.
    if (rng_.Chance(15))
        memLength_ = rng_.Chance(50) ? memLength_ * 2 : memLength_ / 2 + 1;
    TW_IMAGEMEMXFER *xfer = static_cast<TW_IMAGEMEMXFER *>(edge_.Place(sizeof(TW_IMAGEMEMXFER), 0xEE));
    std::vector<HGLOBAL> toFree;
    FillMemXfer(*xfer, memLength_, toFree);
    if (rng_.Chance(60))
        xfer->Memory.Flags = rng_.Pick(kStripFlags);
    // Every buffer but a handle without a pointer flag goes in an arena. Length drops to the
    // arena's capacity when the strip would not fit, so a sound strip never claims more room than
    // was placed.
    if (xfer->Memory.Flags == (TWMF_APPOWNS | TWMF_POINTER) || !(xfer->Memory.Flags & TWMF_HANDLE) ||
        (xfer->Memory.Flags & TWMF_POINTER)) {
        EdgeArena &arena = rng_.Chance(50) ? tail_ : head_;
        xfer->Memory.TheMem = arena.Place(memLength_ < arena.capacity() ? memLength_ : arena.capacity(), 0xCD);
        if (memLength_ > arena.capacity())
            xfer->Memory.Length = TW_UINT32(arena.capacity());
    }
    PlanCancel(false);
    char extra[64];
    snprintf(extra, sizeof extra, "sound strip, flags %lX length %lu", (unsigned long)xfer->Memory.Flags,
             (unsigned long)xfer->Memory.Length);
    TW_UINT16 rc = Do(Name(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, extra), DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, xfer);
    // Any answer but TWRC_SUCCESS ends the memory transfer as the sound steps see it.
    if (rc != TWRC_SUCCESS)
        inMemory_ = false, infoKnown_ = false;
    for (HGLOBAL h : toFree) {
        while (GlobalFlags(h) & GMEM_LOCKCOUNT)
            GlobalUnlock(h);
        GlobalFree(h);
    }
}

void Fuzzer::WalkReady()
{
    // 0 to 4 ask for the image information, 5 to 8 transfer natively, 9 to 11 to a file, 12 to 14
    // in memory, 15 to 17 end or reset, and 18 and 19 disable.
    uint32_t choice = rng_.Below(20);
    // A careful application describes each image before it transfers it.
    if (choice >= 5 && choice < 15 && !infoKnown_ && rng_.Chance(90))
        choice = 0;
    if (choice < 5) {
        TW_IMAGEINFO *info = static_cast<TW_IMAGEINFO *>(edge_.Place(sizeof(TW_IMAGEINFO), 0xEE));
        TW_UINT16 rc = Do(Name(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, "sound"), DG_IMAGE, DAT_IMAGEINFO, MSG_GET, info);
        infoKnown_ = rc == TWRC_SUCCESS;
        if (infoKnown_) {
            info_ = *info;
            char text[96];
            snprintf(text, sizeof text, "  (image %ldx%ld, %u bits, %ld dpi)", long(info->ImageWidth),
                     long(info->ImageLength), unsigned(info->BitsPerPixel), long(info->XResolution.Whole));
            GuardStep(step_, text);
        }
        // Black and white rows are whole bytes: the width may grow to the next 8.
        uint32_t widest = info->BitsPerPixel == 1 ? (expectWidth_ + 7) / 8 * 8 : expectWidth_;
        // Two pixels of slack either way, so an expected 56 by 40 accepts widths 54 to 58 and
        // lengths 38 to 42.
        if (infoKnown_ && expectKnown_ &&
            (int64_t(info->ImageWidth) < int64_t(expectWidth_) - 2 || int64_t(info->ImageWidth) > int64_t(widest) + 2 ||
             llabs(int64_t(info->ImageLength) - expectLength_) > 2)) {
            char text[160];
            snprintf(text, sizeof text, "DAT_IMAGEINFO reports %lux%lu where the set-up asks for about %lux%lu",
                     (unsigned long)info->ImageWidth, (unsigned long)info->ImageLength, (unsigned long)expectWidth_,
                     (unsigned long)expectLength_);
            Finding(c_.stale, "stale", text);
        }
        return;
    }
    if (choice < 9) {
        Native();
    } else if (choice < 12) {
        File();
    } else if (choice < 15) {
        StartMemory();
    } else if (choice < 18) {
        TW_PENDINGXFERS *pending = static_cast<TW_PENDINGXFERS *>(edge_.Place(sizeof(TW_PENDINGXFERS)));
        // 80 percent end the transfer and 20 percent reset the pending ones.
        TW_UINT16 msg = rng_.Chance(80) ? MSG_ENDXFER : MSG_RESET;
        Do(Name(DG_CONTROL, DAT_PENDINGXFERS, msg, "sound"), DG_CONTROL, DAT_PENDINGXFERS, msg, pending);
    } else {
        TW_USERINTERFACE *ui = static_cast<TW_USERINTERFACE *>(edge_.Place(sizeof(TW_USERINTERFACE)));
        bool null = rng_.Chance(25);
        TW_UINT16 rc = Do(Name(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, null ? "sound, null data" : "sound"),
                          DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, null ? nullptr : ui);
        if (rc == TWRC_SUCCESS)
            state_ = 4, infoKnown_ = false;
        else if (null)
            Finding(c_.stale, "refused", "MSG_DISABLEDS with a null pData was refused");
    }
}

void Fuzzer::Walk()
{
    if (inMemory_)
        WalkStrip();
    else if (state_ <= 3)
        WalkClosed();
    else if (state_ == 4)
        WalkOpen();
    else if (state_ == 5)
        WalkEnabled();
    else
        WalkReady();
}

void Fuzzer::Step()
{
    // Reseeded from the seed and the step number, so a step's draws do not depend on how many
    // draws the earlier steps made.
    rng_.s = Mix(seed_ ^ (uint64_t(step_) * 0xD1B54A32D192ED03ull));
    uint32_t choice = rng_.Below(100);
    // 55 percent sound walk, 20 percent random triplet, 15 percent window message and 10 percent
    // hostile capability. While a memory transfer is under way, the step always walks.
    if (choice < 55 || inMemory_)
        Walk();
    else if (choice < 75)
        RandomTriplet();
    else if (choice < 90)
        WindowMessage();
    else
        HostileCapability();
    step_++;
}

// ---- end of a session ----

void Fuzzer::Rescan()
{
    // A configuration without a fault clears the one the session may have had.
    sim_.Configure();
    boxes_.clear();
    DialogAnswerer::CancelProgressAfter(0);
    GuardStep(step_, "rescan: open, small grey set-up, enable without UI, image information, native transfer");
    GuardArm(kCallLimitMs);
    std::string problem;
    TW_IMAGEINFO info;
    if (a_.Open() != TWRC_SUCCESS) {
        problem = "MSG_OPENDS failed";
    } else {
        a_.SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES);
        // Half an inch by a quarter inch at 100 dpi is 50 by 25 pixels. Two pixels either way are
        // accepted below.
        a_.SetFrame(1, 1, 1.5, 1.25);
        a_.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 100);
        a_.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, 100);
        a_.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY);
        TW_UINT16 rc = a_.Enable(false);
        if (rc != TWRC_SUCCESS)
            problem = "MSG_ENABLEDS without UI failed";
        else if (a_.ImageInfo(info) != TWRC_SUCCESS)
            problem = "DAT_IMAGEINFO failed";
        else if (info.ImageWidth < 48 || info.ImageWidth > 52 || info.ImageLength < 23 || info.ImageLength > 27) {
            char text[96];
            snprintf(text, sizeof text, "DAT_IMAGEINFO reports %lux%lu for a 50x25 set-up",
                     (unsigned long)info.ImageWidth, (unsigned long)info.ImageLength);
            problem = text;
        } else {
            bool sound;
            std::string detail;
            rc = a_.Native(info, sound, detail);
            if (rc != TWRC_XFERDONE)
                problem = "the native transfer returned " + std::to_string(rc);
            else if (!sound)
                problem = detail;
        }
        // Sent even after an earlier failure, so the rescan always tries to leave the source
        // closed.
        a_.EndXfer();
        a_.Disable();
        if (a_.Close() != TWRC_SUCCESS && problem.empty())
            problem = "MSG_CLOSEDS failed";
    }
    // The rescan's calls bypass Invoke and are counted here by hand.
    c_.triplets += 12;
    GuardDisarm();
    Pump();
    // A message box is reported only when nothing else already went wrong.
    if (problem.empty() && !boxes_.boxes().empty())
        problem = "a message box: " + boxes_.boxes().front().text;
    if (!problem.empty())
        Finding(c_.rescans, "rescan", problem);
}

void Fuzzer::CheckLeftovers()
{
    for (const std::string &name : TempDirectoryListing()) {
        if (tempBaseline_.count(name) || KeptBetweenSessions(name))
            continue;
        Finding(c_.leaks, "leak", "the temporary directory holds " + name);
        DeleteFileA((TempDirectory() + name).c_str());
    }
    // Files in the transfer folder are the application's: any transfer may
    // have written the name set last. Partial files are caught where the
    // sound steps transfer.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((outDir_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((outDir_ + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Deleted from the current directory after every session.
    DeleteFileA("TWAIN.TMP");
}

void Fuzzer::EndSession()
{
    DialogAnswerer::CancelProgressAfter(0);
    GuardStep(step_, "end of session");
    // Disables and then closes with the source's identity. A failed close is a finding.
    if (a_.open) {
        TW_USERINTERFACE ui = {0, 0, a_.parent};
        Do("end of session: MSG_DISABLEDS", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        TW_IDENTITY id = a_.ds;
        if (Do("end of session: MSG_CLOSEDS", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &id) != TWRC_SUCCESS)
            Finding(c_.stale, "stale", "MSG_CLOSEDS failed at the end of the session");
        a_.open = false;
    }
    Pump();
    GuardArm(kCallLimitMs);
    // Any dialog still shown is reported and then destroyed, so the next session starts without
    // it.
    for (HWND dialog : VisibleDialogs()) {
        char caption[128] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        Finding(c_.stale, "stale", "a dialog is still shown after closing: " + AnsiToUtf8(caption));
        DestroyWindow(dialog);
    }
    // Every source block still listed in the ledger is reported with its size and the step that
    // made it, and the ledger is cleared.
    if (!SourceBlocks.live.empty()) {
        std::string sizes;
        for (const auto &block : SourceBlocks.live)
            sizes += " " + std::to_string(GlobalSize(block.first)) + " (from step " + std::to_string(block.second) + ")";
        Finding(c_.leaks, "leak", std::to_string(SourceBlocks.live.size()) +
                                      " global blocks of the source outlive the close; sizes:" + sizes);
        SourceBlocks.live.clear();
    }
    GuardDisarm();
    Rescan();
    GuardStep(step_, "end of session: after the rescan");
    GuardArm(kCallLimitMs);
    if (!SourceBlocks.live.empty()) {
        Finding(c_.leaks, "leak", "global blocks outlive the rescan's close");
        SourceBlocks.live.clear();
    }
    GuardStep(step_, "end of session: unload the library");
    // No fault, so the unload meets a sound scanner.
    sim_.Configure();
    a_.Unload();
    GuardDisarm();
    CheckLeftovers();
    state_ = 3;
    inMemory_ = false;
    infoKnown_ = expectKnown_ = false;
}

void Fuzzer::Session()
{
    // Seeded from the session number shifted left 20 bits, apart from the per-step seeds.
    rng_.s = Mix(seed_ ^ 0xA5A5A5A5u ^ (uint64_t(c_.sessions) << 20));
    // A scanner fault now and then: a failed, hung or vanishing command.
    std::string fault;
    // 30 percent of sessions carry a fault written as action=command:occurrence, the form
    // FaultText makes in the fault matrix. The occurrence is 1 to 12.
    if (rng_.Chance(30)) {
        static const char *const ops[] = {"00", "12", "24", "2A", "1B", "34", "28", "17", "16", "ha"};
        static const char *const kinds[] = {"fail", "hang", "gone"};
        char text[48];
        snprintf(text, sizeof text, "%s=%s:%u", rng_.Pick(kinds), rng_.Pick(ops), 1 + rng_.Below(12));
        fault = text;
    }
    sim_.Configure(fault);
    sessionFailed_ = false;
    if (!a_.Load()) {
        fprintf(stderr, "cannot load the source named by DS_UNDER_TEST\n");
        exit(2);
    }
    sentSeen_ = 0;
    SourceBlocks.live.clear();
    // The same step the fault matrix uses, so device time-outs pass in few polls.
    SetSourceClockStep(250);
    // 20 to 199 steps, cut short once the triplet budget is spent.
    unsigned long steps = 20 + rng_.Below(180);
    GuardStep(step_, "session " + std::to_string(c_.sessions) + (fault.empty() ? "" : ", scanner fault " + fault));
    for (unsigned long i = 0; i < steps && c_.triplets < budget_; i++)
        Step();
    EndSession();
    c_.sessions++;
    UpdateSummary();
}

int Fuzzer::Run()
{
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof dir, dir);
    outDir_ = std::string(dir) + "\\fuzz_out";
    // An existing folder is kept, and the call's result is ignored.
    CreateDirectoryA(outDir_.c_str(), nullptr);
    if (!sim_.Load() || !sim_.Configure()) {
        fprintf(stderr, "cannot load the simulated scanner\n");
        return 2;
    }
    // Every run starts from the same saved state.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "QSXXXX.INI");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    DeleteFileA((std::string(windows) + "\\QSXXXX.INI").c_str());
    for (const char *kept : {"QSMAPX.MAP", "QS71B0.TMP", "QS52D0.TMP", "QSZOOM.TMP", "~VASP.TMP"})
        DeleteFileA((TempDirectory() + kept).c_str());
    // Taken after those deletions, so anything the source keeps between sessions that is not on
    // the KeptBetweenSessions list shows up as a leak.
    tempBaseline_ = TempDirectoryListing();
    GuardStart(&a_.source, GuardRun{VariantName(), seed_, replay_});
    UpdateSummary();
    // The budget is checked between sessions. A session that reaches it still ends and rescans.
    while (c_.triplets < budget_) {
        Session();
        if (sessionFailed_ && !keepGoing_)
            break;
    }
    UpdateSummary();
    printf("\n");
    GuardSetSummary("");
    printf("%s\n", SummaryLine().c_str());
    // Only leaks, stale state, failed rescans and boxes decide the exit code. Crashes, heap faults
    // and hangs end the run through the guard.
    bool clean = c_.leaks + c_.stale + c_.rescans + c_.boxes == 0;
    return clean ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    uint64_t seed = 1;
    unsigned long long triplets = 3000;
    bool keepGoing = false, trace = false, twice = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = strtoull(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--triplets") && i + 1 < argc)
            triplets = strtoull(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "--keep-going"))
            keepGoing = true;
        else if (!strcmp(argv[i], "--trace"))
            trace = true;
        else if (!strcmp(argv[i], "--twice"))
            twice = true;
    }
    // Unbuffered, so every line printed before a crash or hang is kept.
    setvbuf(stdout, nullptr, _IONBF, 0);
    // Static, so the line handed to the guard stays valid for the whole run. It leaves out --trace
    // and --twice.
    static char replay[160];
    snprintf(replay, sizeof replay, "ds_fuzz_%s --seed %llu --triplets %llu%s", VariantName(),
             (unsigned long long)seed, triplets, keepGoing ? " --keep-going" : "");
    Fuzzer *fuzzer = new Fuzzer(seed, triplets, keepGoing, replay);
    fuzzer->printTrace_ = trace;
    int rc = fuzzer->Run();
    if (!twice)
        return rc;
    // The same seed again in a fresh fuzzer must send the same triplets and
    // get the same answers.
    uint64_t first = fuzzer->trace();
    delete fuzzer;
    fuzzer = new Fuzzer(seed, triplets, keepGoing, replay);
    int again = fuzzer->Run();
    if (fuzzer->trace() != first) {
        printf("the second run with seed %llu took another course\n", (unsigned long long)seed);
        return 6;
    }
    printf("the second run repeated the first\n");
    // The first run's code when it is not zero, otherwise the second's.
    return rc ? rc : again;
}
