// One application session against a scanner that may misbehave, and what
// the fault tests check after it: the boxes the source showed (by string
// id), what it left in the temporary directory, and whether the settings
// and map files kept their bytes.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>
#include "tests/fuzz/harness.h"
#include "tests/support/msgbox_capture.h"

enum Mechanism { XFER_NATIVE, XFER_MEMORY, XFER_FILE, XFER_MECHANISMS };
extern const char *const kMechanismNames[XFER_MECHANISMS];

struct SessionResult {
    TW_UINT16 open = 0xFFFF, enable = 0xFFFF, info = 0xFFFF, xfer = 0xFFFF;
    bool delivered = false;        // an image of the reported size arrived
    const char *failedAt = "";     // "enable" or "info" when the session stopped before the transfer
    std::string detail;
    int logAfterEnable = 0;        // simulator requests up to the end of MSG_ENABLEDS (identification)
};

class FaultBench {
public:
    FaultBench();
    // A full session: open, a small colour set-up, enable without UI, image
    // information, one transfer, end, disable, close, unload.
    SessionResult Run(Mechanism mechanism);
    // String ids of the captured boxes (0 for a text the table does not hold).
    std::vector<int> BoxIds();
    std::string BoxText(size_t i) const { return boxes_.boxes()[i].text; }
    size_t BoxCount() const { return boxes_.boxes().size(); }
    void ClearBoxes() { boxes_.clear(); }
    // Temporary files that were not there at the start and that the source
    // does not keep between sessions.
    std::vector<std::string> NewTempFiles();
    void RemoveNewTempFiles();
    // The settings and map files' bytes now.
    std::string SavedFiles();
    std::string outFile;
    SimulatorControls sim;
    Application app;

private:
    void LoadStrings();
    MessageBoxCapture boxes_;
    DialogAnswerer answerer_;
    std::set<std::string> baseline_;
    std::map<std::string, int> strings_;
};
