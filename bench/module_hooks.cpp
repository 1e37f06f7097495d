#include "bench/module_hooks.h"
#include <stdint.h>
#include <string.h>

namespace {

volatile LONG Checks;

BOOL WINAPI CountedPeekMessageA(MSG *msg, HWND window, UINT first, UINT last, UINT remove)
{
    InterlockedIncrement(&Checks);
    return PeekMessageA(msg, window, first, last, remove);
}

BOOL WINAPI CountedPeekMessageW(MSG *msg, HWND window, UINT first, UINT last, UINT remove)
{
    InterlockedIncrement(&Checks);
    return PeekMessageW(msg, window, first, last, remove);
}

DWORD WINAPI CountedGetQueueStatus(UINT flags)
{
    InterlockedIncrement(&Checks);
    return GetQueueStatus(flags);
}

BOOL WINAPI CountedGetInputState()
{
    InterlockedIncrement(&Checks);
    return GetInputState();
}

struct Replacement {
    const char *name;
    void *counted;
    void *real;        // filled at install
};

Replacement Replacements[] = {
    {"PeekMessageA", reinterpret_cast<void *>(CountedPeekMessageA), nullptr},
    {"PeekMessageW", reinterpret_cast<void *>(CountedPeekMessageW), nullptr},
    {"GetQueueStatus", reinterpret_cast<void *>(CountedGetQueueStatus), nullptr},
    {"GetInputState", reinterpret_cast<void *>(CountedGetInputState), nullptr},
};

struct Patched {
    void **slot;
    void *original;
};
Patched PatchedSlots[16];
int PatchedCount;

void WriteSlot(void **slot, void *value)
{
    DWORD old;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) {
        *slot = value;
        VirtualProtect(slot, sizeof *slot, old, &old);
    }
}

// The module's data directory `entry`, or null when it has none.
const void *Directory(HMODULE module, int entry)
{
    uint8_t *base = reinterpret_cast<uint8_t *>(module);
    const IMAGE_NT_HEADERS *nt =
        reinterpret_cast<const IMAGE_NT_HEADERS *>(base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
    DWORD at = nt->OptionalHeader.DataDirectory[entry].VirtualAddress;
    return at ? base + at : nullptr;
}

} // namespace

bool QueueCheckCounter::Install(HMODULE module)
{
    Checks = 0;
    PatchedCount = 0;
    if (module == nullptr)
        return false;
    HMODULE user32 = GetModuleHandleA("user32.dll");
    for (Replacement &r : Replacements)
        r.real = reinterpret_cast<void *>(GetProcAddress(user32, r.name));
    uint8_t *base = reinterpret_cast<uint8_t *>(module);
    const IMAGE_IMPORT_DESCRIPTOR *d =
        static_cast<const IMAGE_IMPORT_DESCRIPTOR *>(Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT));
    for (; d != nullptr && d->Name != 0; d++) {
        void **slot = reinterpret_cast<void **>(base + d->FirstThunk);
        for (; *slot != nullptr; slot++)
            for (const Replacement &r : Replacements)
                if (r.real != nullptr && *slot == r.real && PatchedCount < 16) {
                    PatchedSlots[PatchedCount++] = {slot, *slot};
                    WriteSlot(slot, r.counted);
                }
    }
    return PatchedCount > 0;
}

void QueueCheckCounter::Remove()
{
    for (int i = 0; i < PatchedCount; i++)
        WriteSlot(PatchedSlots[i].slot, PatchedSlots[i].original);
    PatchedCount = 0;
}

long QueueCheckCounter::Count() const
{
    return Checks;
}

bool RedirectExport(HMODULE module, const char *name, void *to, void **real)
{
    if (module == nullptr)
        return false;
    uint8_t *base = reinterpret_cast<uint8_t *>(module);
    const IMAGE_EXPORT_DIRECTORY *exports =
        static_cast<const IMAGE_EXPORT_DIRECTORY *>(Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT));
    if (exports == nullptr)
        return false;
    const DWORD *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    const WORD *ordinals = reinterpret_cast<const WORD *>(base + exports->AddressOfNameOrdinals);
    DWORD *functions = reinterpret_cast<DWORD *>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; i++) {
        if (strcmp(reinterpret_cast<const char *>(base + names[i]), name) != 0)
            continue;
        DWORD *slot = &functions[ordinals[i]];
        *real = base + *slot;
        // An export is an offset from the module's base; the address
        // arithmetic wraps, so one below the base works as well.
        WriteSlot(reinterpret_cast<void **>(slot), reinterpret_cast<void *>(static_cast<uint8_t *>(to) - base));
        return true;
    }
    return false;
}
