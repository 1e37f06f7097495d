/*
 * Watches a fuzz harness for crashes, hangs and corrupt heaps, and turns each into one report on
 * standard output before ending the process. GuardStart must run first: it records the source and
 * run, creates the lock and, once per process, installs a first-position vectored handler, an
 * unhandled-exception filter and a watchdog thread. The harness then calls GuardStep before each
 * step, which fills a ring of the last twelve, and brackets calls with GuardArm and GuardDisarm,
 * which the watchdog polls through shared volatile flags. Every report goes through Report, which
 * lets only its first caller write; the callers then exit with 3 for crashes, 4 for hangs and 5
 * for GuardFatal.
 */
#include "tests/fuzz/run_guard.h"
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include "tests/fuzz/loaded_source.h"

namespace {

// Size of the step ring; reports and GuardPrintRecent show at most this many steps.
enum { RECENT = 12 };

const LoadedSource *Source;
GuardRun Run;
struct Recent {
    unsigned long step;
    std::string what;
};
Recent Steps[RECENT];
// Total steps recorded this run, never wrapped; the slot for a step is StepCount % RECENT.
unsigned long StepCount;
std::string Summary;
CRITICAL_SECTION Lock;
// Set by GuardArm and cleared by GuardDisarm; the watchdog reads these without the lock.
volatile LONG Armed;
volatile DWORD ArmedAt, ArmedLimit;
// Becomes 1 when the first report starts, so later reporters block instead of interleaving output.
volatile LONG Reporting;
// A real handle to the harness thread, so the watchdog can suspend it and read its registers.
HANDLE MainThread;

// "module+offset" of an address, for a report.
std::string Place(DWORD address)
{
    // UNCHANGED_REFCOUNT below means the module found here needs no FreeLibrary.
    HMODULE module = nullptr;
    char text[MAX_PATH + 32];
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(uintptr_t(address)), &module)) {
        // The address lies in no module, so only its hex value is printed.
        snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(address));
        return text;
    }
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    const char *name = strrchr(path, '\\') ? strrchr(path, '\\') + 1 : path;
    // Offset from the module base, e.g. 0x10012345 in a module at 0x10000000 gives "name+12345".
    snprintf(text, sizeof text, "%s+%lX", name, static_cast<unsigned long>(address - DWORD(uintptr_t(module))));
    return text;
}

// Where the stuck thread is: its instruction pointer and the return
// addresses along its frame chain, read without trusting the stack.
std::string StuckAt()
{
    // The thread is left suspended; every caller terminates the process right after.
    if (MainThread == nullptr || SuspendThread(MainThread) == DWORD(-1))
        return "";
    CONTEXT context;
    memset(&context, 0, sizeof context);
    context.ContextFlags = CONTEXT_CONTROL;
    std::string where;
    if (GetThreadContext(MainThread, &context)) {
        where = " at " + Place(context.Eip) + ", called from";
        // Walks saved-EBP frames: each frame holds the caller's EBP, then the return address.
        DWORD frame = context.Ebp;
        for (int depth = 0; depth < 12 && frame != 0; depth++) {
            DWORD pair[2];
            SIZE_T got = 0;
            // ReadProcessMemory fails on unreadable memory instead of faulting; requiring the next
            // frame to be above the current one stops loops and corrupt chains.
            if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<void *>(uintptr_t(frame)), pair, sizeof pair, &got) ||
                got != sizeof pair || pair[0] <= frame)
                break;
            where += " " + Place(pair[1]);
            frame = pair[0];
        }
    }
    return where;
}

void PrintRecentUnlocked(FILE *out)
{
    // Oldest step still in the ring, e.g. StepCount 15 gives first 3, printing slots 3 to 11 and
    // then 0 to 2 in order.
    unsigned long first = StepCount > RECENT ? StepCount - RECENT : 0;
    for (unsigned long i = first; i < StepCount; i++) {
        const Recent &r = Steps[i % RECENT];
        fprintf(out, "  step %lu: %s\n", r.step, r.what.c_str());
    }
}

void Report(const char *kind, const std::string &detail)
{
    // A second reporter, say the watchdog during a crash report, sleeps forever and lets the first
    // one finish and terminate.
    if (InterlockedExchange(&Reporting, 1) != 0) {
        Sleep(INFINITE);
        return;
    }
    // The step number of the last GuardStep, or 0 before any.
    unsigned long step = StepCount ? Steps[(StepCount - 1) % RECENT].step : 0;
    std::string text;
    char line[512];
    snprintf(line, sizeof line, "\nFAULT %s in %s at step %lu, seed %llu: %s\nreplay: %s\nlast triplets:\n", kind,
             Run.sourceName, step, Run.seed, detail.c_str(), Run.replay);
    text += line;
    unsigned long first = StepCount > RECENT ? StepCount - RECENT : 0;
    for (unsigned long i = first; i < StepCount; i++) {
        snprintf(line, sizeof line, "  step %lu: %s\n", Steps[i % RECENT].step, Steps[i % RECENT].what.c_str());
        text += line;
    }
    text += Summary + "\n";
    // Straight to the handle: the C runtime's stream lock may be held by
    // the thread that is stuck.
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

// Codes treated as crashes when raised in the source's code; FirstChance lets any other code
// through.
bool FatalCode(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
    case 0xC0000374:                      // heap corruption
    case 0xC0000409:                      // stack buffer overrun
        return true;
    default:
        return false;
    }
}

std::string Describe(const EXCEPTION_RECORD *r)
{
    char text[256];
    uintptr_t at = reinterpret_cast<uintptr_t>(r->ExceptionAddress);
    // Module base used to print the offset inside the source, 0 when nothing is loaded.
    uintptr_t base = Source && Source->loaded() ? reinterpret_cast<uintptr_t>(Source->module()) : 0;
    int n = snprintf(text, sizeof text, "exception %08lX at %08lX", static_cast<unsigned long>(r->ExceptionCode),
                     static_cast<unsigned long>(at));
    if (Source && Source->Contains(r->ExceptionAddress))
        n += snprintf(text + n, sizeof text - n, " (source +%lX)", static_cast<unsigned long>(at - base));
    // For access violations, the first parameter picks the word (any nonzero value prints as
    // writing) and the second is the faulting address.
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2)
        snprintf(text + n, sizeof text - n, ", %s %08lX", r->ExceptionInformation[0] ? "writing" : "reading",
                 static_cast<unsigned long>(r->ExceptionInformation[1]));
    return text;
}

// The source handles no exceptions of its own: one raised in its code is a
// crash whoever would catch it further up.
LONG CALLBACK FirstChance(EXCEPTION_POINTERS *e)
{
    // Only fatal codes raised at an address inside the source report here; anything else goes on
    // to the normal handlers.
    if (!FatalCode(e->ExceptionRecord->ExceptionCode) || !Source || !Source->Contains(e->ExceptionRecord->ExceptionAddress))
        return EXCEPTION_CONTINUE_SEARCH;
    Report("crash", Describe(e->ExceptionRecord));
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI Unhandled(EXCEPTION_POINTERS *e)
{
    Report("crash", Describe(e->ExceptionRecord) + " (unhandled)");
    TerminateProcess(GetCurrentProcess(), 3);
    // Not reached in practice, because TerminateProcess ends the process first.
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI Watchdog(void *)
{
    for (;;) {
        // Polls five times a second, so a hang is reported up to 200 ms after its limit.
        Sleep(200);
        // Unsigned subtraction stays correct when the tick count wraps: ArmedAt 4294967000 and now
        // 500 gives 796 ms.
        if (Armed && GetTickCount() - ArmedAt > ArmedLimit) {
            char text[64];
            // Whole seconds, truncated: a 2500 ms limit prints as 2 s.
            snprintf(text, sizeof text, "the call did not return within %lu s",
                     static_cast<unsigned long>(ArmedLimit / 1000));
            // No lock: the stuck thread may hold any of them.
            Report("hang", text + StuckAt());
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

} // namespace

void GuardStart(const LoadedSource *source, const GuardRun &run)
{
    Source = source;
    Run = run;
    // Resets the ring for each run, while the one-time set-up below is done only once per process.
    StepCount = 0;
    static bool started = false;
    if (started)
        return;
    started = true;
    InitializeCriticalSection(&Lock);
    // GetCurrentThread is a pseudo-handle that would name the watchdog itself if used there, so it
    // is duplicated into a real handle.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    // The 1 puts this handler before any others, so it sees exceptions before anyone can catch
    // them.
    AddVectoredExceptionHandler(1, FirstChance);
    SetUnhandledExceptionFilter(Unhandled);
    // Suppresses the system error boxes so a crash cannot wait for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
}

void GuardStep(unsigned long step, const std::string &what)
{
    EnterCriticalSection(&Lock);
    // Stores the step before counting it, under the lock, so a report never prints a half-written
    // slot.
    Steps[StepCount % RECENT] = {step, what};
    StepCount++;
    LeaveCriticalSection(&Lock);
}

void GuardArm(DWORD limitMs)
{
    // Limit and start are written before Armed, so the watchdog never sees it armed with a stale
    // start time.
    ArmedLimit = limitMs;
    ArmedAt = GetTickCount();
    Armed = 1;
}

void GuardDisarm()
{
    Armed = 0;
}

bool HeapsIntact()
{
    if (!HeapValidate(GetProcessHeap(), 0, nullptr))
        return false;
    // _HEAPEMPTY counts as intact: an uninitialised C runtime heap has nothing to corrupt.
    int crt = _heapchk();
    return crt == _HEAPOK || crt == _HEAPEMPTY;
}

void GuardFatal(const char *kind, const std::string &detail)
{
    // Holding the lock keeps GuardStep from changing the ring during the report.
    EnterCriticalSection(&Lock);
    Report(kind, detail);
    LeaveCriticalSection(&Lock);
    TerminateProcess(GetCurrentProcess(), 5);
}

void GuardSetSummary(const std::string &summary)
{
    EnterCriticalSection(&Lock);
    Summary = summary;
    LeaveCriticalSection(&Lock);
}

void GuardPrintRecent(FILE *out)
{
    EnterCriticalSection(&Lock);
    PrintRecentUnlocked(out);
    LeaveCriticalSection(&Lock);
}
