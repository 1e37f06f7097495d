// The simulated scanner as the library's own code reaches it: loads ASPI
// through the same path the source uses and gives the test the simulator's
// controls.
#pragma once
#include <string>
#include <vector>
#include "sim/sim_control.h"
#include "tests/support/reference_image.h"

struct Simulator {
    SimConfigureFn configure = nullptr;
    SimResetFn reset = nullptr;
    SimLogCountFn logCount = nullptr;
    SimLogEntryFn logEntry = nullptr;
    SimLogPayloadFn logPayload = nullptr;
    SimFinishHungFn finishHung = nullptr;
    SimLastScanFn lastScan = nullptr;

    bool Attach();                         // after AspiLoad()
    // Requests from here on are what Log() and Payload() see; the
    // scanner's state is left alone.
    void Mark() { first = logCount(); }
    std::vector<SimLogEntry> Log() const;
    std::vector<uint8_t> Payload(int index) const;
    int first = 0;
};

// The scanner of this build's model, as the configuration text names it.
const char *OwnModelConfig();

// Puts the scanner of this build's model, configured further by `extra`, on
// the simulated bus, binds ASPI as the source does (when not yet bound) and
// identifies it. False when any step fails.
bool IdentifySimulatedScanner(Simulator &sim, const std::string &extra = "");

// The simulator library loaded by a test that drives the built source (which
// loads the same library): this build's scanner on the bus, and the image the
// chart gives for the last scan.
struct SimulatorLibrary {
    void *module = nullptr;
    SimConfigureFn configure = nullptr;
    SimConfigureFn amend = nullptr;
    SimLastScanFn lastScan = nullptr;

    bool Load();       // with this build's scanner
    void Unload();     // the bus emptied, the library freed
    // Expected image of the last scan at these effective resolutions.
    Bytes Reference(int mode, uint32_t x, uint32_t y, ChartWindow *window = nullptr);
};
