// Catching calls of imported functions in a test program: the library's
// code is linked into the program and shares its imports, so a recorder put
// into an import slot sees the library's calls too.
#pragma once
#include <windows.h>
#include <string.h>

inline void **ImportSlot(const char *dll, const char *name)
{
    BYTE *base = reinterpret_cast<BYTE *>(GetModuleHandleA(nullptr));
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress); d->Name != 0; d++) {
        if (_stricmp(reinterpret_cast<char *>(base + d->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char *>(byName->Name), name) == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

inline void WriteSlot(void **slot, void *value)
{
    DWORD old;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

// Sends this program's calls of one imported function to a recorder while
// alive; the library's code shares the program's imports.
class ImportPatch {
public:
    ImportPatch(const char *dll, const char *name, void *recorder, void **original)
        : slot(ImportSlot(dll, name))
    {
        if (slot != nullptr) {
            *original = *slot;
            saved = *slot;
            WriteSlot(slot, recorder);
        }
    }
    ~ImportPatch()
    {
        if (slot != nullptr)
            WriteSlot(slot, saved);
    }
    void **slot;
    void *saved = nullptr;
};

// Wine on a virtual display does not confine the pointer, so the tests
// look at what the pane asks for.
struct PointerClip {
    bool confined = false;
    RECT rect = {};
};
inline PointerClip Clip;
inline void *OriginalClipCursor;

inline BOOL WINAPI RecordClipCursor(const RECT *rect)
{
    Clip.confined = rect != nullptr;
    if (rect != nullptr)
        Clip.rect = *rect;
    return reinterpret_cast<BOOL(WINAPI *)(const RECT *)>(OriginalClipCursor)(rect);
}

inline bool ConfinedTo(const RECT &r)
{
    return Clip.confined && EqualRect(&Clip.rect, &r);
}

// Records the confinement the code asks for while alive.
struct ClipRecorder {
    ClipRecorder() : patch("user32.dll", "ClipCursor", reinterpret_cast<void *>(RecordClipCursor), &OriginalClipCursor)
    {
        Clip = PointerClip();
    }
    bool active() const { return patch.slot != nullptr; }
    ImportPatch patch;
};
