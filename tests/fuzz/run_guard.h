// Turns what must never happen while a harness drives the source into a
// report that names the seed and the step to replay: a crash (an exception
// raised in the source's code, or one nobody handles), a call that does not
// return within its time limit, and a heap found corrupt.
#pragma once
#include <windows.h>
#include <string>

class LoadedSource;

struct GuardRun {
    const char *sourceName;
    unsigned long long seed;
    const char *replay;          // command line that replays the run
};

// Installs the exception filters and starts the watchdog thread.
void GuardStart(const LoadedSource *source, const GuardRun &run);
// The step about to run and what it is, kept in a ring of the last few.
void GuardStep(unsigned long step, const std::string &what);
// Arms the watchdog for one call; Disarm stops it.
void GuardArm(DWORD limitMs);
void GuardDisarm();
// The process heap and the C runtime's heap validate.
bool HeapsIntact();
// Prints the report (kind, detail, the last steps) and a summary line the
// caller supplies, then ends the process with a failing exit code.
void GuardFatal(const char *kind, const std::string &detail);
// The line the report ends with; kept current by the caller.
void GuardSetSummary(const std::string &summary);
// Prints the last steps (for non-fatal findings).
void GuardPrintRecent(FILE *out);
