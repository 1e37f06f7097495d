/*
 * Binds tests to the simulator's exported controls. Simulator resolves them from the ASPI library
 * that the source's own code loaded, and reads the request log from a mark onward.
 * SimulatorLibrary loads the library by itself for tests that run the built source, and computes
 * the reference image of the last scan through Expected.
 */
#include "tests/support/simulator.h"
#include <windows.h>
#include "device/aspi_library.h"
#include "device/identify.h"
#include "ui/scan_settings.h"

namespace {

template <typename Fn>
bool Take(Fn &fn, const char *name)
{
    // Resolved from the library handle held in Aspi, so Attach first checks AspiLoaded.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(Aspi.library, name)));
    return fn != nullptr;
}

} // namespace

bool Simulator::Attach()
{
    first = 0;
    return AspiLoaded() && Take(configure, "Sim_Configure") && Take(reset, "Sim_Reset") &&
           Take(logCount, "Sim_LogCount") && Take(logEntry, "Sim_LogEntry") &&
           Take(logPayload, "Sim_LogPayload") && Take(finishHung, "Sim_FinishHung") &&
           Take(lastScan, "Sim_LastScan");
}

std::vector<SimLogEntry> Simulator::Log() const
{
    // Entries before first, set by Mark, are skipped; a count below first gives an empty list.
    int count = logCount() - first;
    std::vector<SimLogEntry> entries(count > 0 ? count : 0);
    for (size_t i = 0; i < entries.size(); i++)
        logEntry(first + int(i), &entries[i]);
    return entries;
}

std::vector<uint8_t> Simulator::Payload(int index) const
{
    // Asked first with no buffer for the length, then again to fill a buffer of that size.
    int length = logPayload(first + index, nullptr, 0);
    std::vector<uint8_t> bytes(length > 0 ? length : 0);
    if (length > 0)
        logPayload(first + index, bytes.data(), length);
    return bytes;
}

const char *OwnModelConfig()
{
#if DS_MODEL_600
    return "model=QS71B0";
#else
    return "model=QS52D0";
#endif
}

bool IdentifySimulatedScanner(Simulator &sim, const std::string &extra)
{
    if (!AspiLoaded())
        AspiLoad();
    if (!sim.Attach())
        return false;
    // The model text and extra are joined by a semicolon; a nonzero result fails the call before
    // identification.
    if (sim.configure((std::string(OwnModelConfig()) + ";" + extra).c_str()) != 0)
        return false;
    ScanSettings.InterfaceIndex = 25;
    ScanSettings.Model = 0;
    Identify(nullptr);
    return ScannerPresent();
}

bool SimulatorLibrary::Load()
{
    HMODULE library = LoadLibraryA("wnaspi32.dll");
    module = library;
    if (library == nullptr)
        return false;
    configure = reinterpret_cast<SimConfigureFn>(reinterpret_cast<void *>(GetProcAddress(library, "Sim_Configure")));
    lastScan = reinterpret_cast<SimLastScanFn>(reinterpret_cast<void *>(GetProcAddress(library, "Sim_LastScan")));
    amend = reinterpret_cast<SimConfigureFn>(reinterpret_cast<void *>(GetProcAddress(library, "Sim_Amend")));
    // All three exports must exist and the build's model must configure cleanly. module is kept
    // even on failure, so Unload still frees it.
    return configure != nullptr && lastScan != nullptr && amend != nullptr && configure(OwnModelConfig()) == 0;
}

void SimulatorLibrary::Unload()
{
    if (configure != nullptr)
        configure("adapters=0");
    if (module != nullptr)
        FreeLibrary(static_cast<HMODULE>(module));
    module = nullptr;
}

Bytes SimulatorLibrary::Reference(int mode, uint32_t x, uint32_t y, ChartWindow *window)
{
    // Lines beyond the scanner's maximum vertical resolution are stretched.
    const uint32_t yLimit = DS_MODEL_600 ? 2400 : 1600;
    ChartWindow w;
    ChartTone tone;
    if (lastScan(&w, &tone) != 0)
        return Bytes();
    if (window != nullptr)
        *window = w;
    return Expected(w, tone, mode, false, x, y, yLimit);
}
