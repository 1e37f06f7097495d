/*
 * Drives a loaded data source the way an application would. It loads a simulator library that it
 * configures and whose log it reads, and it installs thread hooks that answer the source's
 * dialogs. It also lists the temporary directory, and an Application routes every call through the
 * source's entry point under a fixed identity. The dialog hook handles and progress-box counters
 * are file-level globals shared by the hook procedures and DialogAnswerer. The `open` flag that
 * Open and Close keep is what Unload reads to decide whether to close first.
 */
#include "tests/fuzz/harness.h"
#include <stddef.h>
#include <string.h>

const char *VariantName()
{
    // Two build flags choose one of four names: the model flag picks the pair, then the build flag
    // picks within it.
    return DS_MODEL_600 ? (DS_BUILD_X ? "DXHR321" : "DXHR_32") : (DS_BUILD_X ? "DXSR321" : "DXSR_32");
}

// ---- simulator ----

namespace {

// Stores a module export in a typed function pointer, casting through void* to convert
// GetProcAddress's result to Fn. Returns false when the export is absent, leaving fn null.
template <typename Fn>
bool Take(HMODULE module, Fn &fn, const char *name)
{
    fn = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    return fn != nullptr;
}

// The model prefix that every Configure text starts with, chosen by the same model flag as
// VariantName.
const char *OwnModel()
{
    return DS_MODEL_600 ? "model=QS71B0" : "model=QS52D0";
}

} // namespace

bool SimulatorControls::Load()
{
    // The && chain stops at the first missing export, so the later pointers stay null. Callers
    // must check the result before using any of them.
    module = LoadLibraryA("wnaspi32.dll");
    return module != nullptr && Take(module, configure, "Sim_Configure") && Take(module, reset, "Sim_Reset") &&
           Take(module, logCount, "Sim_LogCount") && Take(module, logEntry, "Sim_LogEntry");
}

bool SimulatorControls::Configure(const std::string &extra)
{
    // The model entry comes first, separated from `extra` by a semicolon, so an empty `extra`
    // still sends the model. Zero from the simulator means the text was accepted.
    return configure((std::string(OwnModel()) + ";" + extra).c_str()) == 0;
}

std::vector<SimLogEntry> SimulatorControls::Log() const
{
    // A negative count is treated as none, so the vector is never sized from a negative int. Each
    // entry is then filled in place by its index.
    int count = logCount();
    std::vector<SimLogEntry> entries(count > 0 ? size_t(count) : 0);
    for (size_t i = 0; i < entries.size(); i++)
        logEntry(int(i), &entries[i]);
    return entries;
}

// ---- dialogs ----

namespace {

// Control IDs that tell dialogs apart: one that only the progress box carries, and one that only
// the main dialog carries.
enum { PROGRESS_MESSAGE = 801, MAIN_SCAN_BUTTON = 790 };

// Hook handles and progress-box state belong to the process, not to an answerer instance; both
// hook procedures and DialogAnswerer read and write them.
HHOOK CbtHook, PaintHook;
HWND ProgressBox;
int CancelAfter, PaintsSeen;

// Counts paints sent to the current progress box and cancels on exactly the CancelAfter-th one.
// With CancelAfter 3, the third WM_PAINT posts one IDCANCEL, and later paints post nothing until a
// new box or CancelProgressAfter resets PaintsSeen. CancelAfter 0 never cancels.
LRESULT CALLBACK WatchPaints(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *c = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && c->hwnd == ProgressBox && c->message == WM_PAINT && CancelAfter > 0 &&
        ++PaintsSeen == CancelAfter) {
        // The cancel is posted rather than sent, so it is handled through the queue after the
        // paint finishes.
        PostMessageA(ProgressBox, WM_COMMAND, IDCANCEL, 0);
        DialogAnswerer::cancelsSent++;
    }
    return CallNextHookEx(PaintHook, code, wParam, lParam);
}

bool IsDialog(HWND window)
{
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    // "#32770" is the system dialog class, so only standard dialog windows count. Class names
    // longer than the buffer are cut short and fail the match.
    return lstrcmpA(cls, "#32770") == 0;
}

// Runs on each dialog activation. A dialog holding the progress control becomes the tracked box
// and is counted once even if it is activated again. Any other dialog with Cancel but neither OK
// nor the main scan button gets IDCANCEL posted, so the main dialog and dialogs with OK stay open.
LRESULT CALLBACK WatchActivations(int code, WPARAM wParam, LPARAM lParam)
{
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && IsDialog(window)) {
        if (GetDlgItem(window, PROGRESS_MESSAGE) != nullptr) {
            if (window != ProgressBox) {
                ProgressBox = window;
                PaintsSeen = 0;
                DialogAnswerer::progressBoxes++;
            }
        } else if (GetDlgItem(window, MAIN_SCAN_BUTTON) == nullptr && GetDlgItem(window, IDOK) == nullptr &&
                   GetDlgItem(window, IDCANCEL) != nullptr) {
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        }
    }
    return CallNextHookEx(CbtHook, code, wParam, lParam);
}

BOOL CALLBACK CollectVisibleDialog(HWND window, LPARAM list)
{
    // Enumeration callback; it always returns TRUE, so every top-level window of the thread is
    // visited.
    if (IsWindowVisible(window) && IsDialog(window))
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

} // namespace

int DialogAnswerer::progressBoxes;
int DialogAnswerer::cancelsSent;

DialogAnswerer::DialogAnswerer()
{
    // Both hooks are local to the calling thread, so the answerer must be built on the thread that
    // calls into the source.
    CbtHook = SetWindowsHookExA(WH_CBT, WatchActivations, nullptr, GetCurrentThreadId());
    PaintHook = SetWindowsHookExA(WH_CALLWNDPROC, WatchPaints, nullptr, GetCurrentThreadId());
}

DialogAnswerer::~DialogAnswerer()
{
    UnhookWindowsHookEx(CbtHook);
    UnhookWindowsHookEx(PaintHook);
}

void DialogAnswerer::CancelProgressAfter(int paints)
{
    // Forgetting the box means the next progress dialog counts as new: progressBoxes increments
    // and the paint count restarts.
    CancelAfter = paints;
    PaintsSeen = 0;
    ProgressBox = nullptr;
}

std::vector<HWND> VisibleDialogs()
{
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), CollectVisibleDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

HWND FindMainDialog()
{
    // Returns the first visible dialog of this thread that carries the main scan button.
    for (HWND window : VisibleDialogs())
        if (GetDlgItem(window, MAIN_SCAN_BUTTON) != nullptr)
            return window;
    return nullptr;
}

// ---- temporary directory ----

std::string TempDirectory()
{
    char dir[MAX_PATH];
    // GetTempPathA returns the length it copied; on failure that is zero, and the path stays empty
    // with no backslash added.
    DWORD n = GetTempPathA(sizeof dir, dir);
    std::string path(dir, n);
    // Ending in a backslash lets callers append a file name or wildcard directly.
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

std::set<std::string> TempDirectoryListing()
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    // When the directory cannot be searched, the empty set is returned. Subdirectories are
    // skipped, so only file names are compared.
    HANDLE search = FindFirstFileA((TempDirectory() + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.insert(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool KeptBetweenSessions(const std::string &name)
{
    // The match is case-insensitive, so any spelling of these five names counts as kept, and every
    // other name is treated as left from a session.
    static const char *const kept[] = {"QS71B0.TMP", "QS52D0.TMP", "QSZOOM.TMP", "~VASP.TMP", "QSMAPX.MAP"};
    for (const char *k : kept)
        if (lstrcmpiA(k, name.c_str()) == 0)
            return true;
    return false;
}

// ---- the application ----

namespace {

void FillIdentity(TW_IDENTITY &id, TW_UINT32 number, const char *product)
{
    // Zeroing first terminates every string field and leaves unset fields at zero; the protocol is
    // set to 1.5, with control and image groups.
    memset(&id, 0, sizeof id);
    id.Id = number;
    id.Version.MajorNum = 1;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 5;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    strcpy(id.Manufacturer, "Harness");
    strcpy(id.ProductFamily, "Harness");
    strcpy(id.ProductName, product);
}

} // namespace

Application::Application()
{
    // The application's Id is fixed at 7; the source's placeholder gets 42, the same number Open
    // writes back.
    FillIdentity(app, 7, "Harness Application");
    FillIdentity(ds, 42, "");
    // A plain STATIC window is the parent handed to the source in the user-interface structure.
    parent = CreateWindowA("STATIC", "harness parent", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
}

Application::~Application()
{
    // Unload closes a source still open before freeing the library.
    Unload();
    if (parent != nullptr)
        DestroyWindow(parent);
}

bool Application::Load()
{
    open = false;
    return source.Load();
}

void Application::Unload()
{
    if (source.loaded() && open)
        Close();
    source.Unload();
    open = false;
}

TW_UINT16 Application::Open()
{
    TW_IDENTITY identity;
    memset(&identity, 0, sizeof identity);
    // The source's own identity is fetched so that the open request carries its names. The get's
    // result is not checked; on failure, the zeroed structure with Id 42 is used.
    Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity);
    identity.Id = 42;
    ds = identity;
    TW_UINT16 rc = Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &ds);
    // The flag stays set once open, so a failed second OPENDS does not clear it.
    open = open || rc == TWRC_SUCCESS;
    return rc;
}

TW_UINT16 Application::Enable(bool showUI)
{
    TW_USERINTERFACE ui = {TW_BOOL(showUI), 0, parent};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
}

TW_UINT16 Application::Disable()
{
    TW_USERINTERFACE ui = {0, 0, parent};
    return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
}

TW_UINT16 Application::Close()
{
    TW_UINT16 rc = Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &ds);
    // The flag clears only on a successful close, so Unload tries again after a failed one.
    open = open && rc != TWRC_SUCCESS;
    return rc;
}

TW_UINT16 Application::Status()
{
    // Both fields start at 0xEEEE, so a call that writes nothing returns that value instead of
    // zero, which would read as success.
    TW_STATUS s = {0xEEEE, 0xEEEE};
    Call(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
    return s.ConditionCode;
}

TW_UINT16 Application::SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value)
{
    // The container is a moveable global block. It is freed after the call whatever the result, so
    // the source must not keep it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(TW_ONEVALUE));
    TW_ONEVALUE *one = static_cast<TW_ONEVALUE *>(GlobalLock(h));
    one->ItemType = type;
    one->Item = value;
    GlobalUnlock(h);
    TW_CAPABILITY c = {cap, TWON_ONEVALUE, h};
    TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    GlobalFree(h);
    return rc;
}

TW_UINT16 Application::SetFrame(double left, double top, double right, double bottom)
{
    // Converts inches to 16.16 fixed point. 8.5 gives raw 557056, so Whole is 8 and Frac is 32768.
    // -0.25 gives raw -16384; the shift yields Whole -1 and Frac 49152, which sum back to -0.25.
    auto fix = [](double v) {
        TW_FIX32 f;
        int32_t raw = int32_t(v * 65536.0);
        f.Whole = TW_INT16(raw >> 16);
        f.Frac = TW_UINT16(raw & 0xFFFF);
        return f;
    };
    TW_IMAGELAYOUT layout;
    memset(&layout, 0, sizeof layout);
    layout.Frame.Left = fix(left);
    layout.Frame.Top = fix(top);
    layout.Frame.Right = fix(right);
    layout.Frame.Bottom = fix(bottom);
    return Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

TW_UINT16 Application::ImageInfo(TW_IMAGEINFO &info)
{
    memset(&info, 0, sizeof info);
    return Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
}

TW_UINT16 Application::SetupFile(const std::string &path)
{
    TW_SETUPFILEXFER setup;
    memset(&setup, 0, sizeof setup);
    // lstrcpynA truncates long paths and always terminates within FileName.
    lstrcpynA(setup.FileName, path.c_str(), sizeof setup.FileName);
    setup.Format = TWFF_BMP;
    return Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
}

TW_UINT16 Application::EndXfer()
{
    TW_PENDINGXFERS pending = {0, 0};
    return Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
}

uint64_t ExpectedDibBytes(const TW_IMAGEINFO &info)
{
    // Rows are padded to four bytes after a 40-byte header, with a palette of 2 or 256 four-byte
    // entries for 1 and 8 bits and none otherwise. For a 100-pixel-wide 1-bit image 50 rows high,
    // stride is (100+31)/32*4 = 16, giving 40 + 8 + 800 = 848 bytes.
    uint64_t stride = (uint64_t(info.ImageWidth) * info.BitsPerPixel + 31) / 32 * 4;
    uint64_t palette = info.BitsPerPixel == 1 ? 8 : info.BitsPerPixel == 8 ? 1024 : 0;
    return 40 + palette + stride * info.ImageLength;
}

TW_UINT16 Application::Native(const TW_IMAGEINFO &info, bool &sound, std::string &detail)
{
    TW_UINT32 handle = 0;
    TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    sound = true;
    // The handle comes back in a 32-bit slot and is widened back to an HGLOBAL.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(UINT_PTR(handle));
    if (rc != TWRC_XFERDONE) {
        // A handle that arrives with any code but XFERDONE is reported, and is neither locked nor
        // freed here.
        if (block != nullptr) {
            sound = false;
            detail = "a handle came back without TWRC_XFERDONE";
        }
        return rc;
    }
    if (block == nullptr) {
        sound = false;
        detail = "TWRC_XFERDONE without a bitmap";
        return rc;
    }
    uint64_t want = ExpectedDibBytes(info);
    const BITMAPINFOHEADER *h = static_cast<const BITMAPINFOHEADER *>(GlobalLock(block));
    // The block must be at least the expected size and match the image's width, height and depth.
    // A failed lock also counts as unsound, and the message then prints zeros for the header
    // values.
    if (GlobalSize(block) < want || h == nullptr || h->biWidth != LONG(info.ImageWidth) ||
        h->biHeight != LONG(info.ImageLength) || h->biBitCount != info.BitsPerPixel) {
        sound = false;
        char text[160];
        snprintf(text, sizeof text, "bitmap of %lu bytes, %ldx%ld/%u, for an image of %lux%lu/%u (%llu bytes)",
                 (unsigned long)GlobalSize(block), h ? long(h->biWidth) : 0L, h ? long(h->biHeight) : 0L,
                 h ? unsigned(h->biBitCount) : 0u, (unsigned long)info.ImageWidth, (unsigned long)info.ImageLength,
                 unsigned(info.BitsPerPixel), (unsigned long long)want);
        detail = text;
    }
    GlobalUnlock(block);
    // The block now belongs to the application, so it is removed from the source's ledger before
    // being freed.
    ReleaseHandedBlock(block);
    return rc;
}

TW_UINT16 Application::Memory(uint32_t length, uint32_t &rows)
{
    // One buffer, owned by the application, is reused for every strip and passed by pointer with
    // its length.
    std::vector<uint8_t> buffer(length);
    rows = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    // The loop stops at the first code other than success, or after 100000 strips so a source that
    // never ends cannot loop forever. Rows are counted from every successful strip and from the
    // final XFERDONE strip.
    for (int strip = 0; strip < 100000 && rc == TWRC_SUCCESS; strip++) {
        TW_IMAGEMEMXFER xfer;
        memset(&xfer, 0, sizeof xfer);
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = length;
        xfer.Memory.TheMem = buffer.data();
        rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE)
            rows += xfer.Rows;
    }
    return rc;
}

void Application::Pump()
{
    MSG msg;
    // At most 200 messages are handled per call, so a steady stream of posted messages cannot keep
    // Pump from returning.
    for (int i = 0; i < 200 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
        TW_EVENT event = {&msg, MSG_NULL};
        // Every message is offered to the source first; with no source loaded, none counts as its
        // event. Only messages the source does not claim are dispatched normally.
        TW_UINT16 rc = source.loaded() ? Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) : TW_UINT16(TWRC_NOTDSEVENT);
        if (rc != TWRC_DSEVENT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}
