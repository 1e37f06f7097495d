#include "tests/support/source_session.h"
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "tools/twain32/standin.h"

std::vector<SentMessage> SourceSession::sent;

namespace {

#if DS_BUILD_X
const char kManagerLibrary[] = "TWAIN_32.DLL";
#else
const char kManagerLibrary[] = "TWAIN32.DLL";
#endif


TW_UINT16 WINAPI RecordSent(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat,
                            TW_UINT16 msg, TW_MEMREF)
{
    // A null identity is recorded as 0xFFFFFFFF, and the source is told the message succeeded.
    SourceSession::sent.push_back({dg, dat, msg, origin ? origin->Id : 0xFFFFFFFFu,
                                   dest ? dest->Id : 0xFFFFFFFFu});
    return TWRC_SUCCESS;
}

void FillIdentity(TW_IDENTITY &id, TW_UINT32 number, const char *product)
{
    // Zeroed first so unset fields and string tails are null; the product name is copied as given,
    // empty for the assigned identity.
    memset(&id, 0, sizeof id);
    id.Id = number;
    id.Version.MajorNum = 1;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 5;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    strcpy(id.Manufacturer, "Test");
    strcpy(id.ProductFamily, "Test");
    strcpy(id.ProductName, product);
}

} // namespace

SourceSession::SourceSession()
{
    sent.clear();
    manager_ = LoadLibraryA(kManagerLibrary);
    if (manager_ != nullptr) {
        StandInSetHandlerFn setHandler = reinterpret_cast<StandInSetHandlerFn>(
            reinterpret_cast<void *>(GetProcAddress(manager_, "StandIn_SetHandler")));
        if (setHandler != nullptr)
            setHandler(RecordSent);
    }
    // With DS_UNDER_TEST unset or unloadable, loaded() reports false and entry_ stays null.
    const char *path = getenv("DS_UNDER_TEST");
    module_ = path ? LoadLibraryA(path) : nullptr;
    if (module_ != nullptr)
        entry_ = reinterpret_cast<decltype(entry_)>(
            reinterpret_cast<void *>(GetProcAddress(module_, "DS_Entry")));
    FillIdentity(app, 7, "Test Application");
    FillIdentity(assigned, 42, "");
    // A window without WS_VISIBLE that serves as the parent handed to MSG_ENABLEDS and
    // MSG_DISABLEDS.
    parent = CreateWindowA("STATIC", "test parent", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

SourceSession::~SourceSession()
{
    // Closing releases what the source holds (the ASPI library) before the
    // next session loads it afresh.
    if (module_ != nullptr && open_)
        close();
    if (module_ != nullptr)
        FreeLibrary(module_);
    if (parent != nullptr)
        DestroyWindow(parent);
    if (manager_ != nullptr) {
        StandInSetHandlerFn setHandler = reinterpret_cast<StandInSetHandlerFn>(
            reinterpret_cast<void *>(GetProcAddress(manager_, "StandIn_SetHandler")));
        if (setHandler != nullptr)
            setHandler(nullptr);
        FreeLibrary(manager_);
    }
}

TW_UINT16 SourceSession::callAs(TW_IDENTITY *origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                void *data)
{
    return entry_(origin, dg, dat, msg, data);
}

TW_UINT16 SourceSession::call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data)
{
    return callAs(&app, dg, dat, msg, data);
}

TW_UINT16 SourceSession::open()
{
    TW_IDENTITY source;
    // The source's own identity is fetched to fill the product fields, then given Id 42 as a
    // manager would assign it before MSG_OPENDS.
    call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
    source.Id = assigned.Id;
    assigned = source;
    TW_UINT16 rc = call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &assigned);
    // Once any open succeeds, open_ stays set until a close succeeds, and the destructor closes
    // only while it is set.
    open_ = open_ || rc == TWRC_SUCCESS;
    return rc;
}

TW_UINT16 SourceSession::enable(int showUI)
{
    TW_USERINTERFACE ui = {TW_BOOL(showUI), 0, parent};
    return call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

TW_UINT16 SourceSession::disable()
{
    TW_USERINTERFACE ui = {0, 0, parent};
    return call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

TW_UINT16 SourceSession::close()
{
    TW_UINT16 rc = call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &assigned);
    open_ = open_ && rc != TWRC_SUCCESS;
    return rc;
}

TW_UINT16 SourceSession::status()
{
    // Prefilled so that a call that does not write the status returns 0xEEEE rather than stack
    // contents.
    TW_STATUS s = {0xEEEE, 0xEEEE};
    call(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
    return s.ConditionCode;
}

TW_UINT16 SourceSession::setContainer(TW_UINT16 cap, TW_UINT16 conType, const void *container, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(h), container, size);
    GlobalUnlock(h);
    TW_CAPABILITY c = {cap, conType, h};
    TW_UINT16 rc = call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    // The handle is freed right after MSG_SET returns, so the source must copy the value during
    // the call.
    GlobalFree(h);
    return rc;
}

TW_UINT16 SourceSession::setOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value)
{
    TW_ONEVALUE one = {};
    one.ItemType = type;
    one.Item = value;
    return setContainer(cap, TWON_ONEVALUE, &one, sizeof one);
}

TW_UINT16 SourceSession::setList(TW_UINT16 cap, const std::vector<TW_UINT16> &items)
{
    // The header up to ItemList comes first, then 2 bytes per item: three items take offsetof plus
    // 6 bytes. CurrentIndex and DefaultIndex stay 0 from the zeroed header.
    std::vector<uint8_t> bytes(offsetof(TW_ENUMERATION, ItemList) + 2 * items.size(), 0);
    TW_ENUMERATION list = {};
    list.ItemType = TWTY_UINT16;
    list.NumItems = TW_UINT32(items.size());
    memcpy(bytes.data(), &list, offsetof(TW_ENUMERATION, ItemList));
    memcpy(bytes.data() + offsetof(TW_ENUMERATION, ItemList), items.data(), 2 * items.size());
    return setContainer(cap, TWON_ENUMERATION, bytes.data(), bytes.size());
}

std::string SettingsFilePath()
{
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\QSXXXX.INI";
}

namespace {

std::string TempDirFile(const char *name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path(dir);
    // A backslash is added only when the temporary path does not already end with one.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + name;
}

} // namespace

std::string MapFilePath()
{
    return TempDirFile("QSMAPX.MAP");
}

void RemovePreviewFiles()
{
    for (const char *name : {"QS71B0.TMP", "QS52D0.TMP", "QSZOOM.TMP"})
        DeleteFileA(TempDirFile(name).c_str());
}

std::string ReadWholeFile(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (f == nullptr)
        return bytes;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, got);
    fclose(f);
    return bytes;
}

void WriteWholeFile(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void ForgetSavedSettings()
{
    // The system caches profile files; flush before deleting behind its back.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "QSXXXX.INI");
    // A missing file just makes DeleteFileA fail; the result is not checked, so this also runs
    // when nothing was saved.
    DeleteFileA(SettingsFilePath().c_str());
    DeleteFileA(MapFilePath().c_str());
}

const char *ProductSection()
{
#if DS_MODEL_600 && DS_BUILD_X
    return "Qor DX-KL510/HR E";
#elif DS_MODEL_600
    return "Qor DX-KL510/HR";
#elif DS_BUILD_X
    return "Qor DX-KL510/SR E";
#else
    return "Qor DX-KL510/SR";
#endif
}
