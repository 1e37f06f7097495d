// What the benchmark changes in loaded modules to see what they do: the
// imports of the queue functions counted, an export pointed elsewhere.

// Counts the message queue checks a loaded library makes: its imports of
// PeekMessageA/W, GetQueueStatus and GetInputState are pointed at counting
// wrappers that call the real functions. One instance at a time.
#pragma once
#include <windows.h>

class QueueCheckCounter {
public:
    // False when the module imports none of the functions.
    bool Install(HMODULE module);
    // Puts the real functions back.
    void Remove();
    long Count() const;
};

// Points a module's export `name` at `to`, so that GetProcAddress made
// afterwards finds `to`; the function exported before goes to *real.
bool RedirectExport(HMODULE module, const char *name, void *to, void **real);
