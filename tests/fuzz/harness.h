// What the fuzzer and the fault matrix share: the loaded source with an
// application identity, the well-behaved calls of an application, the
// simulated scanner's controls, the dialogs nobody may leave waiting, and
// the temporary directory's listing.
#pragma once
#include <windows.h>
#include <set>
#include <string>
#include <vector>
#include "ds/twain_types.h"
#include "sim/sim_control.h"
#include "tests/fuzz/loaded_source.h"

// The name of the build under test, as its library is called.
const char *VariantName();

struct SimulatorControls {
    HMODULE module = nullptr;
    SimConfigureFn configure = nullptr;
    SimResetFn reset = nullptr;
    SimLogCountFn logCount = nullptr;
    SimLogEntryFn logEntry = nullptr;
    bool Load();
    // This build's scanner, then `extra`; false when the text is refused.
    bool Configure(const std::string &extra = "");
    std::vector<SimLogEntry> Log() const;
};

// Answers every dialog the source opens on this thread that the message
// box capture does not: a dialog with a cancel button and no OK button is
// cancelled. The progress box is cancelled once it has been painted
// `cancelAfterPaints` times (0: never). The main dialog is left alone.
class DialogAnswerer {
public:
    DialogAnswerer();
    ~DialogAnswerer();
    static void CancelProgressAfter(int paints);
    static int progressBoxes;     // progress boxes seen since the last reset
    static int cancelsSent;
};

// The thread's visible main dialog of the source, or null.
HWND FindMainDialog();
// Visible dialogs of this thread.
std::vector<HWND> VisibleDialogs();

// Names of the files in the temporary directory.
std::set<std::string> TempDirectoryListing();
std::string TempDirectory();
// Files the source keeps there between sessions (previews, working file, map).
bool KeptBetweenSessions(const std::string &name);

// The application's side of a session, calls made as a careful application
// makes them.
struct Application {
    LoadedSource source;
    TW_IDENTITY app;
    TW_IDENTITY ds;
    HWND parent = nullptr;
    bool open = false;

    Application();
    ~Application();
    bool Load();
    void Unload();
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data)
    {
        return source.Entry(&app, dg, dat, msg, data);
    }
    TW_UINT16 Open();
    TW_UINT16 Enable(bool showUI);
    TW_UINT16 Disable();
    TW_UINT16 Close();
    TW_UINT16 Status();
    TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value);
    TW_UINT16 SetFrame(double left, double top, double right, double bottom);   // inches
    TW_UINT16 ImageInfo(TW_IMAGEINFO &info);
    TW_UINT16 SetupFile(const std::string &path);
    TW_UINT16 EndXfer();
    // Native transfer; the bitmap (when any) is checked against the image
    // information and freed. `detail` says what was wrong.
    TW_UINT16 Native(const TW_IMAGEINFO &info, bool &sound, std::string &detail);
    // Strips of `length` bytes until the image ends; the last code.
    TW_UINT16 Memory(uint32_t length, uint32_t &rows);
    // Passes the thread's queued messages through the source, as an
    // application's loop does.
    void Pump();
};

// Bytes of the bitmap a native transfer of this image must deliver.
uint64_t ExpectedDibBytes(const TW_IMAGEINFO &info);
