#include "tests/fuzz/loaded_source.h"
#include <stdlib.h>
#include <string.h>
#include <map>
#include "tools/twain32/standin.h"

std::vector<ManagerMessage> LoadedSource::sent;
GlobalLedger SourceBlocks;

namespace {

#if DS_BUILD_X
const char kManagerLibrary[] = "TWAIN_32.DLL";
#else
const char kManagerLibrary[] = "TWAIN32.DLL";
#endif

TW_UINT16 WINAPI RecordSent(TW_IDENTITY *, TW_IDENTITY *, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF)
{
    // Records the triple and answers success to every call the source makes to its manager.
    LoadedSource::sent.push_back({dg, dat, msg});
    return TWRC_SUCCESS;
}

void SetManagerHandler(HMODULE manager, StandInHandler handler)
{
    StandInSetHandlerFn set = reinterpret_cast<StandInSetHandlerFn>(
        reinterpret_cast<void *>(GetProcAddress(manager, "StandIn_SetHandler")));
    if (set != nullptr)
        set(handler);
}

// ---- global memory ----

HGLOBAL WINAPI LedgerAlloc(UINT flags, SIZE_T bytes)
{
    HGLOBAL block = GlobalAlloc(flags, bytes);
    // Each block the source allocates is entered with the step current at allocation.
    if (block != nullptr)
        SourceBlocks.live[block] = SourceBlocks.step;
    return block;
}

HGLOBAL WINAPI LedgerReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags)
{
    HGLOBAL moved = GlobalReAlloc(block, bytes, flags);
    // A block that moved keeps its entry under the new handle, restamped with the current step;
    // blocks the ledger never held stay out of it.
    if (moved != nullptr && moved != block && SourceBlocks.live.erase(block))
        SourceBlocks.live[moved] = SourceBlocks.step;
    return moved;
}

HGLOBAL WINAPI LedgerFree(HGLOBAL block)
{
    // Freeing a block the ledger does not hold counts as foreign; null frees are not counted.
    if (block != nullptr && SourceBlocks.live.erase(block) == 0)
        SourceBlocks.foreignFrees++;
    return GlobalFree(block);
}

// ---- clock ----

DWORD ClockStep, FakeTicks;

DWORD WINAPI SourceTicks()
{
    // With step 0 the real counter is used. Otherwise each reading advances the fake one: with
    // step 1000, five readings move it 5000 ms.
    if (ClockStep == 0)
        return GetTickCount();
    FakeTicks += ClockStep;
    return FakeTicks;
}

// ---- file writes ----

std::map<HANDLE, std::string> OpenedPaths;
std::string LimitedPath;
unsigned long long WriteLimit, Written;
unsigned Refused;

HANDLE WINAPI TrackedCreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD attributes, HANDLE templateFile)
{
    HANDLE file = CreateFileA(name, access, share, security, disposition, attributes, templateFile);
    // The path is remembered per handle so that writes can be matched to it; failed opens are not
    // recorded.
    if (file != INVALID_HANDLE_VALUE && name != nullptr)
        OpenedPaths[file] = name;
    return file;
}

BOOL WINAPI LimitedWriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED overlapped)
{
    auto path = OpenedPaths.find(file);
    // One limit covers all files whose path contains the part. A write that would pass it is
    // refused whole: with a limit of 1000 and 900 written, a 200-byte write fails, while a later
    // 100-byte one succeeds.
    bool limited = !LimitedPath.empty() && path != OpenedPaths.end() &&
                   path->second.find(LimitedPath) != std::string::npos;
    if (limited && Written + bytes > WriteLimit) {
        Refused++;
        if (written != nullptr)
            *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    BOOL ok = WriteFile(file, data, bytes, written, overlapped);
    // Only successful writes count toward the limit.
    if (ok && limited)
        Written += bytes;
    return ok;
}

struct Hook {
    const char *function;
    void *replacement;
};

const Hook kHooks[] = {
    {"GlobalAlloc", reinterpret_cast<void *>(LedgerAlloc)},
    {"GlobalReAlloc", reinterpret_cast<void *>(LedgerReAlloc)},
    {"GlobalFree", reinterpret_cast<void *>(LedgerFree)},
    {"GetTickCount", reinterpret_cast<void *>(SourceTicks)},
    {"CreateFileA", reinterpret_cast<void *>(TrackedCreateFile)},
    {"WriteFile", reinterpret_cast<void *>(LimitedWriteFile)},
};

} // namespace

void *PatchImport(HMODULE module, const char *library, const char *function, void *replacement)
{
    uint8_t *base = reinterpret_cast<uint8_t *>(module);
    const IMAGE_NT_HEADERS *nt =
        reinterpret_cast<const IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return nullptr;
    // Walks import descriptors up to the zero entry, matching the library name case-insensitively.
    // Descriptors without a name table are skipped, since their names cannot be read.
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name; imp++) {
        if (lstrcmpiA(reinterpret_cast<const char *>(base + imp->Name), library) != 0 || imp->OriginalFirstThunk == 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            // Imports by ordinal carry no name and are skipped.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0)
                continue;
            DWORD old;
            // The slot is made writable for the store, then its old protection is restored.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            void *previous = reinterpret_cast<void *>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            // Only the first matching slot is changed.
            return previous;
        }
    }
    return nullptr;
}

bool LoadedSource::Load()
{
    // Manager messages recorded in an earlier session are dropped.
    sent.clear();
    manager_ = LoadLibraryA(kManagerLibrary);
    if (manager_ != nullptr)
        SetManagerHandler(manager_, RecordSent);
    const char *path = getenv("DS_UNDER_TEST");
    // Without DS_UNDER_TEST set, loading fails.
    module_ = path ? LoadLibraryA(path) : nullptr;
    if (module_ == nullptr)
        return false;
    entry_ = reinterpret_cast<DsEntryFn>(reinterpret_cast<void *>(GetProcAddress(module_, "DS_Entry")));
    base_ = reinterpret_cast<uintptr_t>(module_);
    const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(
        base_ + reinterpret_cast<IMAGE_DOS_HEADER *>(module_)->e_lfanew);
    // Sets the range Contains checks: from the base to the base plus SizeOfImage.
    end_ = base_ + nt->OptionalHeader.SizeOfImage;
    // A function the library does not import it cannot call either.
    for (const Hook &h : kHooks)
        PatchImport(module_, "kernel32.dll", h.function, h.replacement);
    // Hooks are patched regardless; the result is false only when DS_Entry is missing.
    return entry_ != nullptr;
}

void LoadedSource::Unload()
{
    if (module_ != nullptr)
        FreeLibrary(module_);
    module_ = nullptr;
    entry_ = nullptr;
    base_ = end_ = 0;
    if (manager_ != nullptr) {
        SetManagerHandler(manager_, nullptr);
        FreeLibrary(manager_);
    }
    manager_ = nullptr;
    OpenedPaths.clear();
}

bool LoadedSource::Contains(const void *address) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    return a >= base_ && a < end_;
}

void ReleaseHandedBlock(HGLOBAL block)
{
    // GlobalFree here is the real one, not the hooked import, so the block leaves the ledger
    // without counting as a foreign free.
    SourceBlocks.live.erase(block);
    GlobalFree(block);
}

void SetSourceClockStep(DWORD step)
{
    ClockStep = step;
    // The fake counter starts from the real tick count, so the first fast reading follows on from
    // real time.
    FakeTicks = GetTickCount();
}

void LimitSourceWrites(const std::string &pathPart, unsigned long long limit)
{
    LimitedPath = pathPart;
    WriteLimit = limit;
    // Counts restart with each call; an empty part disables the limit.
    Written = 0;
    Refused = 0;
}

unsigned RefusedSourceWrites()
{
    return Refused;
}
