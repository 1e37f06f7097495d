// Whole acquisitions through the built source's own DS_Entry, as an
// application makes them: open, enable without the dialog, negotiate the
// mode, resolution and the whole A4 bed, then image information and the
// transfer triplets until TWRC_XFERDONE (the progress box shows as it does
// for a user). A4 colour and grey at 300 and 600 dpi, by native, memory
// (application-owned 64 KB pointer buffer) and file (BMP) transfer.
//
// Each configuration runs in fresh child processes of this program
// (`transfer_bench.exe child MODE DPI MECHANISM`), so that one run's peak
// memory cannot hide the next's. A child first makes a small acquisition
// through the same mechanism (code, dialogs and fonts come in once), then
// measures the page: the wall time of the triplets; the time spent inside
// the simulator's SendASPI32Command during them (its own work: rendering
// the chart, copying it out, keeping its log); a copy of the same bytes into freshly allocated memory; the growth of peak
// memory; the SCSI requests and READs the simulator logged; the message
// queue checks the source made (its imports of the queue functions are
// counted). With `rtt TRACEFILE` each child also marks the start and end
// of the page in the wineserver's request trace and the parent counts the
// requests of the child's thread in between (bench/run.sh --trace).
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "bench/bench_session.h"
#include "bench/module_hooks.h"
#include "device/aspi_layouts.h"
#include "ds/twain_types.h"
#include "sim/sim_control.h"
#include "tests/support/source_session.h"

namespace {

enum : uint32_t { MEMORY_BUFFER = 65536, STRIP_GUARD = 1000000, LOG_HEADROOM = 32768 };
const char *const kMechanisms[] = {"native", "memory", "file"};
const char *const kModes[] = {"colour", "grey"};
const uint16_t kResolutions[] = {300, 600};
const char kBeginMarker[] = "transfer-bench-page-begin";
const char kEndMarker[] = "transfer-bench-page-end";

// ---- the simulator, as the source loaded it ----

SimSendCommandFn RealSend;       // the simulator's own SendASPI32Command

struct SimExports {
    SimLogCountFn logCount;
    SimLogEntryFn logEntry;
    SimResetFn reset;
    SimSendCommandFn send;
};

bool FindSimulator(SimExports &sim)
{
    HMODULE module = GetModuleHandleA("wnaspi32.dll");
    if (module == nullptr)
        return false;
    auto get = [module](const char *name) { return reinterpret_cast<void *>(GetProcAddress(module, name)); };
    sim.logCount = reinterpret_cast<SimLogCountFn>(get("Sim_LogCount"));
    sim.logEntry = reinterpret_cast<SimLogEntryFn>(get("Sim_LogEntry"));
    sim.reset = reinterpret_cast<SimResetFn>(get("Sim_Reset"));
    sim.send = RealSend;
    return sim.logCount && sim.logEntry && sim.reset && sim.send;
}

// The simulator keeps a record of every request in this process, in a
// vector: left alone, its growth during a long scan (about 56 bytes a
// request) would count as the source's memory. Grown past LOG_HEADROOM
// entries and cleared by a reset, it keeps touched room for that many.
void MakeRoomInSimulatorLog(const SimExports &sim)
{
    SRB_ExecSCSICmd srb;
    while (sim.logCount() <= int(LOG_HEADROOM)) {
        memset(&srb, 0, sizeof srb);
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_Flags = SRB_DIR_IN;
        srb.SRB_Target = 2;
        srb.SRB_CDBLen = 6;
        sim.send(&srb);
    }
    sim.reset();
}

struct RequestCounts {
    int all;
    int reads;
};

RequestCounts CountRequests(const SimExports &sim, int from)
{
    RequestCounts n = {0, 0};
    for (int i = from; i < sim.logCount(); i++) {
        SimLogEntry e;
        if (sim.logEntry(i, &e) != 0)
            break;
        n.all++;
        n.reads += e.srbCmd == SC_EXEC_SCSI_CMD && e.cdb[0] == 0x28;
    }
    return n;
}

// The simulator answers every request inside SendASPI32Command, on the
// caller's thread: the time spent in there is its own (rendering the chart,
// copying it out, keeping its log). The export is pointed at a timing
// wrapper before the source looks it up.
LONGLONG SimulatorTicks;

uint32_t SIM_CDECL TimedSend(void *srb)
{
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    uint32_t rc = RealSend(srb);
    QueryPerformanceCounter(&after);
    SimulatorTicks += after.QuadPart - before.QuadPart;
    return rc;
}

// Loads the simulator as the source will find it and times its requests.
HMODULE TimeSimulator()
{
    char path[MAX_PATH];
    GetSystemDirectoryA(path, sizeof path);
    lstrcatA(path, "\\WNASPI32.DLL");
    HMODULE module = LoadLibraryA(path);
    void *real = nullptr;
    if (module == nullptr || !RedirectExport(module, "SendASPI32Command", reinterpret_cast<void *>(TimedSend), &real))
        return nullptr;
    RealSend = reinterpret_cast<SimSendCommandFn>(real);
    return module;
}

double SimulatorSeconds()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(SimulatorTicks) / double(frequency.QuadPart);
}

// A copy of `bytes` into memory allocated for it, as a fresh image would
// be: the median of five, seconds.
double FreshCopySeconds(uint64_t bytes)
{
    std::vector<uint8_t> source(size_t(bytes), 0x5A);
    std::vector<double> times;
    for (int i = 0; i < 5; i++) {
        uint8_t *fresh = static_cast<uint8_t *>(VirtualAlloc(nullptr, size_t(bytes), MEM_COMMIT, PAGE_READWRITE));
        if (fresh == nullptr)
            return 0;
        const auto start = std::chrono::steady_clock::now();
        memcpy(fresh, source.data(), size_t(bytes));
        times.push_back(SecondsSince(start));
        VirtualFree(fresh, 0, MEM_RELEASE);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// ---- the child: one page ----

struct Page {
    uint64_t imageBytes;     // packed rows, as the image information describes them
    uint32_t strips;
    HGLOBAL bitmap;          // native: the application's, freed after the timing
};

TW_FIX32 Fix(double value)
{
    TW_FIX32 f;
    f.Whole = TW_INT16(value);
    f.Frac = TW_UINT16((value - f.Whole) * 65536.0 + 0.5);
    return f;
}

TW_UINT32 FixBits(double value)
{
    TW_FIX32 f = Fix(value);
    TW_UINT32 bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool Negotiate(SourceSession &s, bool colour, uint16_t dpi, double right, double bottom, TW_UINT16 mechanism)
{
    TW_IMAGELAYOUT layout;
    memset(&layout, 0, sizeof layout);
    layout.Frame.Left = Fix(0);
    layout.Frame.Top = Fix(0);
    layout.Frame.Right = Fix(right);
    layout.Frame.Bottom = Fix(bottom);
    return s.setOne(ICAP_XFERMECH, TWTY_UINT16, mechanism) == TWRC_SUCCESS &&
           s.setOne(ICAP_PIXELTYPE, TWTY_UINT16, colour ? TWPT_RGB : TWPT_GRAY) == TWRC_SUCCESS &&
           s.setOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES) == TWRC_SUCCESS &&
           s.setOne(ICAP_XRESOLUTION, TWTY_FIX32, FixBits(dpi)) == TWRC_SUCCESS &&
           s.setOne(ICAP_YRESOLUTION, TWTY_FIX32, FixBits(dpi)) == TWRC_SUCCESS &&
           s.call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout) == TWRC_SUCCESS;
}

std::string BmpPath()
{
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    return std::string(path) + "transfer bench.bmp";
}

bool NativeTransfer(SourceSession &s, Page &page)
{
    TW_UINT32 handle = 0;
    if (s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle) != TWRC_XFERDONE || handle == 0)
        return false;
    page.bitmap = reinterpret_cast<HGLOBAL>(UINT_PTR(handle));
    page.strips = 1;
    return true;
}

bool FileTransfer(SourceSession &s, Page &page)
{
    TW_SETUPFILEXFER setup;
    memset(&setup, 0, sizeof setup);
    lstrcpynA(setup.FileName, BmpPath().c_str(), sizeof setup.FileName);
    setup.Format = TWFF_BMP;
    if (s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS ||
        s.call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) != TWRC_XFERDONE)
        return false;
    page.strips = 1;
    return true;
}

bool MemoryTransfer(SourceSession &s, Page &page, uint8_t *buffer, uint32_t rowsExpected)
{
    TW_UINT16 rc = TWRC_SUCCESS;
    uint32_t rows = 0;
    while (rc == TWRC_SUCCESS && page.strips < STRIP_GUARD) {
        TW_IMAGEMEMXFER xfer;
        memset(&xfer, 0, sizeof xfer);
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = MEMORY_BUFFER;
        xfer.Memory.TheMem = buffer;
        rc = s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        rows += xfer.Rows;
        page.strips++;
    }
    return rc == TWRC_XFERDONE && rows == rowsExpected;
}

// Image information, the transfer, then the end of the transfer.
bool Acquire(SourceSession &s, const std::string &mechanism, uint8_t *memoryBuffer, Page &page)
{
    page = Page{0, 0, nullptr};
    TW_IMAGEINFO info;
    if (s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
        fprintf(stderr, "DAT_IMAGEINFO failed\n");
        return false;
    }
    page.imageBytes = uint64_t((uint32_t(info.ImageWidth) * info.BitsPerPixel + 7) / 8) * uint32_t(info.ImageLength);
    bool done = mechanism == "native" ? NativeTransfer(s, page)
              : mechanism == "file"   ? FileTransfer(s, page)
                                      : MemoryTransfer(s, page, memoryBuffer, uint32_t(info.ImageLength));
    TW_PENDINGXFERS pending = {0, 0};
    s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    if (!done)
        fprintf(stderr, "the %s transfer did not end in TWRC_XFERDONE\n", mechanism.c_str());
    return done;
}

void Release(Page &page)
{
    if (page.bitmap != nullptr)
        GlobalFree(page.bitmap);
    page.bitmap = nullptr;
    DeleteFileA(BmpPath().c_str());
}

PROCESS_MEMORY_COUNTERS Counters()
{
    PROCESS_MEMORY_COUNTERS pmc;
    memset(&pmc, 0, sizeof pmc);
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc;
}

// Wine reports PeakPagefileUsage as the current usage (only the working
// set peak is kept), so a thread samples the usage while the page runs; on
// Windows the system's own peak is the larger and wins.
struct PagefileSampler {
    volatile LONG stop;
    SIZE_T highest;
    HANDLE thread;
    HANDLE running;
};

DWORD WINAPI SamplePagefile(void *param)
{
    PagefileSampler &s = *static_cast<PagefileSampler *>(param);
    for (bool first = true; !s.stop; first = false) {
        SIZE_T now = Counters().PagefileUsage;
        s.highest = now > s.highest ? now : s.highest;
        if (first)
            SetEvent(s.running);
        Sleep(1);
    }
    return 0;
}

void StartSampling(PagefileSampler &s)
{
    s.stop = 0;
    s.highest = 0;
    s.running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    s.thread = CreateThread(nullptr, 0, SamplePagefile, &s, 0, nullptr);
    if (s.thread)
        WaitForSingleObject(s.running, INFINITE);
}

SIZE_T StopSampling(PagefileSampler &s)
{
    InterlockedExchange(&s.stop, 1);
    if (s.thread) {
        WaitForSingleObject(s.thread, INFINITE);
        CloseHandle(s.thread);
    }
    CloseHandle(s.running);
    return s.highest;
}

// A request of this thread that the server's trace shows with the name.
void TraceMarker(const char *name)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
    if (event)
        CloseHandle(event);
}

int RunChild(const std::string &mode, uint16_t dpi, const std::string &mechanism)
{
    const bool colour = mode == "colour";
    TW_UINT16 xferMech = mechanism == "native" ? TWSX_NATIVE : mechanism == "file" ? TWSX_FILE : TWSX_MEMORY;
    ForgetSavedSettings();
    if (TimeSimulator() == nullptr) {
        fprintf(stderr, "no simulator: run with WINEDLLOVERRIDES=wnaspi32=n in the build's prefix\n");
        return 1;
    }
    MessageBoxCapture boxes;
    SourceSession s;
    SimExports sim;
    if (!s.loaded() || s.open() != TWRC_SUCCESS || !FindSimulator(sim)) {
        fprintf(stderr, "the source (%s) did not load and open with the simulator\n", getenv("DS_UNDER_TEST"));
        return 1;
    }
    // Loading it again gives the module the session loaded.
    HMODULE source = LoadLibraryA(getenv("DS_UNDER_TEST"));
    QueueCheckCounter checks;
    bool counting = checks.Install(source);
    FreeLibrary(source);
    if (!counting) {
        fprintf(stderr, "the source imports none of the message queue functions\n");
        return 1;
    }
    MakeRoomInSimulatorLog(sim);
    if (s.enable(0) != TWRC_SUCCESS) {
        fprintf(stderr, "MSG_ENABLEDS failed\n");
        return 1;
    }
    std::vector<uint8_t> memoryBuffer(MEMORY_BUFFER);
    Page warm;
    if (!Negotiate(s, colour, dpi, 1, 1, xferMech) || !Acquire(s, mechanism, memoryBuffer.data(), warm) ||
        !NoBoxes(boxes))
        return 1;
    Release(warm);
    // Pages of one square inch: what any page costs whatever its size (the
    // boxes, the scanner's set-up), to tell apart from the cost per MB; the
    // median of five.
    std::vector<double> smallOverheads;
    for (int i = 0; i < 5; i++) {
        Page small;
        const auto smallStart = std::chrono::steady_clock::now();
        SimulatorTicks = 0;
        if (!Acquire(s, mechanism, memoryBuffer.data(), small))
            return 1;
        smallOverheads.push_back(SecondsSince(smallStart) - SimulatorSeconds());
        Release(small);
    }
    std::sort(smallOverheads.begin(), smallOverheads.end());
    const double fixedSeconds = smallOverheads[smallOverheads.size() / 2];
    if (!Negotiate(s, colour, dpi, BED_WIDTH / 100.0, BED_LENGTH / 100.0, xferMech))
        return 1;

    const int logBefore = sim.logCount();
    const long checksBefore = checks.Count();
    SimulatorTicks = 0;
    PagefileSampler sampler;
    StartSampling(sampler);
    const PROCESS_MEMORY_COUNTERS base = Counters();
    TraceMarker(kBeginMarker);
    const auto start = std::chrono::steady_clock::now();
    Page page;
    bool ok = Acquire(s, mechanism, memoryBuffer.data(), page);
    const double wall = SecondsSince(start);
    const double simSeconds = SimulatorSeconds();
    TraceMarker(kEndMarker);
    PROCESS_MEMORY_COUNTERS after = Counters();
    SIZE_T sampled = StopSampling(sampler);
    const long queueChecks = checks.Count() - checksBefore;
    RequestCounts requests = CountRequests(sim, logBefore);
    after.PeakPagefileUsage = sampled > after.PeakPagefileUsage ? sampled : after.PeakPagefileUsage;
    ok = ok && NoBoxes(boxes);
    if (sim.logCount() > int(LOG_HEADROOM))
        fprintf(stderr, "warning: the simulator's log grew past its room during the page\n");
    Release(page);
    s.disable();
    checks.Remove();
    if (!ok)
        return 1;
    double copySeconds = FreshCopySeconds(page.imageBytes);
    double ws = (double(after.PeakWorkingSetSize) - double(base.WorkingSetSize)) / 1e6;
    double pf = (double(after.PeakPagefileUsage) - double(base.PagefileUsage)) / 1e6;
    printf("RESULT bytes=%llu wall=%.5f sim=%.5f copy=%.5f ws=%.3f pf=%.3f strips=%u srbs=%d reads=%d checks=%ld "
           "tid=%lx fixed=%.5f\n",
           (unsigned long long)page.imageBytes, wall, simSeconds, copySeconds, ws, pf, page.strips, requests.all,
           requests.reads, queueChecks, GetCurrentThreadId(), fixedSeconds);
    ForgetSavedSettings();
    return 0;
}

// ---- the parent: children per configuration ----

struct ChildResult {
    unsigned long long bytes;
    double wall, sim, copy, ws, pf;
    double fixed;            // overhead of a one-square-inch page
    unsigned strips;
    int requests, reads;
    long checks;
    unsigned long tid;
    long roundTrips;         // -1: not counted
};

std::string ReadAll(HANDLE pipe)
{
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    return text;
}

bool RunChildProcess(const char *mode, uint16_t dpi, const char *mechanism, ChildResult &r)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    char command[MAX_PATH + 64];
    snprintf(command, sizeof command, "\"%s\" child %s %u %s", exe, mode, unsigned(dpi), mechanism);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    BOOL started = CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        fprintf(stderr, "could not start %s\n", command);
        return false;
    }
    std::string output = ReadAll(readEnd);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    size_t at = output.find("RESULT ");
    r.roundTrips = -1;
    if (code != 0 || at == std::string::npos ||
        sscanf(output.c_str() + at,
               "RESULT bytes=%llu wall=%lf sim=%lf copy=%lf ws=%lf pf=%lf strips=%u srbs=%d reads=%d checks=%ld "
               "tid=%lx fixed=%lf",
               &r.bytes, &r.wall, &r.sim, &r.copy, &r.ws, &r.pf, &r.strips, &r.requests, &r.reads, &r.checks,
               &r.tid, &r.fixed) != 12) {
        fprintf(stderr, "%s %u dpi %s failed (exit %lu):\n%s", mode, unsigned(dpi), mechanism, code, output.c_str());
        return false;
    }
    return true;
}

// Requests of one thread between the two markers in the server's trace,
// whose lines read "TTTT: request( ...", replies "TTTT: request() = ...".
long CountRoundTrips(const std::string &traceFile, unsigned long tid)
{
    FILE *f = fopen(traceFile.c_str(), "rb");
    if (f == nullptr)
        return -1;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%04lx: ", tid);
    size_t prefixLength = strlen(prefix);
    std::vector<char> line(1 << 16);
    long count = -1;
    while (fgets(line.data(), int(line.size()), f)) {
        if (strncmp(line.data(), prefix, prefixLength) != 0)
            continue;
        if (strstr(line.data(), kBeginMarker) && strstr(line.data(), ") = ") == nullptr) {
            count = 0;
            continue;
        }
        if (strstr(line.data(), kEndMarker))
            break;
        if (count >= 0 && strstr(line.data(), ") = ") == nullptr && strchr(line.data(), '('))
            count++;
    }
    fclose(f);
    return count;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Medians of the times, the highest peaks, the counts of the last run.
ChildResult Summarise(const std::vector<ChildResult> &runs)
{
    ChildResult r = runs.back();
    std::vector<double> wall, sim, copy, fixed;
    for (const ChildResult &x : runs) {
        wall.push_back(x.wall);
        sim.push_back(x.sim);
        copy.push_back(x.copy);
        fixed.push_back(x.fixed);
        r.ws = std::max(r.ws, x.ws);
        r.pf = std::max(r.pf, x.pf);
    }
    r.wall = Median(wall);
    r.sim = Median(sim);
    r.copy = Median(copy);
    r.fixed = Median(fixed);
    return r;
}

void PrintHeader(int runs, bool traced)
{
    printf("A4 pages through DS_Entry (image information + transfer triplets until XFERDONE), %d fresh\n"
           "processes per configuration: medians of the times, the highest memory peaks; MB = 10^6 bytes\n\n",
           runs);
    printf("%-6s %4s %-6s %6s | %8s %8s %8s %6s %8s | %8s %6s | %7s %7s | %5s %5s %6s %6s%s\n", "mode", "dpi",
           "xfer", "MB", "total ms", "sim ms", "over/MB", "ratio", "fixed ms", "var/MB", "ratio", "peak WS",
           "peak PF", "SCSI", "READs", "checks", "strips", traced ? "  server" : "");
}

void PrintRow(const char *mode, uint16_t dpi, const char *mechanism, const ChildResult &r, bool traced)
{
    double mb = r.bytes / 1e6;
    double overheadPerMb = (r.wall - r.sim) * 1000 / mb, copyPerMb = r.copy * 1000 / mb;
    double variablePerMb = (r.wall - r.sim - r.fixed) * 1000 / mb;
    auto ratio = [copyPerMb](double x) { return copyPerMb > 0 ? x / copyPerMb : 0; };
    printf("%-6s %4u %-6s %6.1f | %8.1f %8.1f %8.2f %6.1f %8.1f | %8.2f %6.1f | %6.2fM %6.2fM | %5d %5d %6ld %6u",
           mode, unsigned(dpi), mechanism, mb, r.wall * 1000, r.sim * 1000, overheadPerMb, ratio(overheadPerMb),
           r.fixed * 1000, variablePerMb, ratio(variablePerMb), r.ws, r.pf, r.requests, r.reads, r.checks, r.strips);
    if (traced)
        printf(" %7ld", r.roundTrips);
    printf("\n");
    fflush(stdout);
}

void PrintLegend()
{
    printf("\ntotal: wall time of the page's triplets; sim: of that, the time inside the simulator's\n"
           "SendASPI32Command (its own work); over/MB: the source's overhead (total - sim) per MB delivered,\n"
           "ms; ratio: that over a memcpy of the page's bytes into freshly allocated memory (in the same\n"
           "process, per MB); fixed: the overhead of a page of one square inch in the same process (the\n"
           "boxes, the scanner's set-up), which every page pays; var/MB: the overhead beyond that per MB;\n"
           "peak WS / PF: growth of the peak working set / pagefile usage over what was in use right before\n"
           "the page (PF sampled every ms); native includes the bitmap handed over, memory excludes the\n"
           "application's 64 KB buffer; SCSI / READs: requests the scanner saw for the page; checks: the\n"
           "source's message queue checks (PeekMessage, GetQueueStatus, GetInputState); server: wineserver\n"
           "requests of the application's thread during the page, from the server's trace (--trace)\n");
}

int RunParent(int runs, const std::string &traceFile)
{
    const bool traced = !traceFile.empty();
    PrintHeader(runs, traced);
    for (const char *mode : kModes)
        for (uint16_t dpi : kResolutions)
            for (const char *mechanism : kMechanisms) {
                std::vector<ChildResult> results;
                for (int i = 0; i < runs; i++) {
                    ChildResult r;
                    if (!RunChildProcess(mode, dpi, mechanism, r))
                        return 1;
                    if (traced)
                        r.roundTrips = CountRoundTrips(traceFile, r.tid);
                    results.push_back(r);
                }
                PrintRow(mode, dpi, mechanism, Summarise(results), traced);
            }
    PrintLegend();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "child") == 0)
        return RunChild(argv[2], uint16_t(atoi(argv[3])), argv[4]);
    int runs = 3;
    std::string trace;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = atoi(argv[++i]);
        else if (strcmp(argv[i], "--trace") == 0 && i + 1 < argc)
            trace = argv[++i];
        else {
            fprintf(stderr, "usage: transfer_bench [--runs N] [--trace SERVER_TRACE_FILE]\n");
            return 2;
        }
    }
    if (runs < 1)
        runs = 1;
    if (getenv("DS_UNDER_TEST") == nullptr)
        SetEnvironmentVariableA("DS_UNDER_TEST", BENCH_SOURCE);
    return RunParent(runs, trace);
}
