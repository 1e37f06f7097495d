// A built data source loaded the way a source manager loads it, with a few
// of its kernel imports replaced so that a harness can watch and steer it:
// the global memory it allocates and frees, the tick counter its device
// time-outs run on, and the writes it makes to files.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "ds/twain_types.h"

typedef TW_UINT16(WINAPI *DsEntryFn)(TW_IDENTITY *, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);

// One DSM_Entry call the source made (MSG_XFERREADY, MSG_CLOSEDSREQ).
struct ManagerMessage {
    TW_UINT32 dg;
    TW_UINT16 dat, msg;
};

class LoadedSource {
public:
    // Loads the library DS_UNDER_TEST names and the manager stand-in beside
    // the program (recording what the source sends it), and hooks the imports.
    bool Load();
    void Unload();
    bool loaded() const { return module_ != nullptr; }
    bool Contains(const void *address) const;
    HMODULE module() const { return module_; }

    TW_UINT16 Entry(TW_IDENTITY *origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data)
    {
        return entry_(origin, dg, dat, msg, data);
    }

    static std::vector<ManagerMessage> sent;

private:
    HMODULE module_ = nullptr;
    HMODULE manager_ = nullptr;
    DsEntryFn entry_ = nullptr;
    uintptr_t base_ = 0, end_ = 0;
};

// Global blocks the loaded source allocated and has not freed. A block the
// source hands to the application leaves the ledger when the application
// frees it through ReleaseHandedBlock.
struct GlobalLedger {
    std::map<HGLOBAL, unsigned long> live;   // block and the step that allocated it
    unsigned long step = 0;                  // the caller's current step
    unsigned foreignFrees = 0;     // frees of blocks the source never allocated
};
extern GlobalLedger SourceBlocks;
void ReleaseHandedBlock(HGLOBAL block);

// The tick counter the source sees: the real one, or one that jumps by
// `step` milliseconds at every reading so that a device time-out passes in
// a few hundred polls.
void SetSourceClockStep(DWORD step);

// Writes through WriteFile to files whose path contains `pathPart` fail
// with ERROR_DISK_FULL once `limit` bytes have been written to them since
// this call; an empty pathPart ends the limit.
void LimitSourceWrites(const std::string &pathPart, unsigned long long limit);
// Writes refused since the limit was set.
unsigned RefusedSourceWrites();

// Replaces one imported function of a loaded module; the previous address,
// or null when the module does not import it.
void *PatchImport(HMODULE module, const char *library, const char *function, void *replacement);
