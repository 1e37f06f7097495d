/*
 * Runs one whole application session against the simulated scanner and then inspects what the
 * source left behind. The constructor loads the simulator, records the temporary directory's
 * listing as a baseline and fixes the output path in the current directory. Run loads the source
 * and only then fills the string table from its module. BoxIds maps each captured box back to a
 * string id through that table. NewTempFiles and RemoveNewTempFiles compare against the baseline,
 * and SavedFiles reads the settings and map files so that a caller can compare them before and
 * after a session.
 */
#include "tests/fuzz/fault_session.h"
#include <stdio.h>
#include <string.h>
#include "tests/support/source_session.h"

const char *const kMechanismNames[XFER_MECHANISMS] = {"native", "memory", "file"};

FaultBench::FaultBench()
{
    sim.Load();
    baseline_ = TempDirectoryListing();
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof dir, dir);
    outFile = std::string(dir) + "\\fault transfer.bmp";
}

void FaultBench::LoadStrings()
{
    // Filled at most once, and only after the source is loaded, because the texts come from the
    // source's module.
    if (!strings_.empty() || !app.source.loaded())
        return;
    for (int id = 1; id < 1000; id++) {
        char text[256];
        // LoadStringA returns a character count, so texts of three characters or fewer are
        // skipped. When two ids hold the same text, emplace keeps the first, lower id.
        if (LoadStringA(app.source.module(), UINT(id), text, sizeof text) > 3)
            strings_.emplace(AnsiToUtf8(text), id);
    }
}

std::vector<int> FaultBench::BoxIds()
{
    std::vector<int> ids;
    for (const CapturedBox &box : boxes_.boxes()) {
        // A failed triplet's box is its primary string followed by the
        // condition's; the free-space message starts with the drive letter.
        int found = 0;
        size_t longest = 0;
        // Of all the texts the box starts with, the longest decides the id. A shorter text that
        // happens to begin a longer one does not claim the box. found stays 0 when nothing
        // matches.
        for (const auto &s : strings_) {
            const std::string &t = s.first;
            bool prefix = box.text.compare(0, t.size(), t) == 0;
            // A text that begins with a space is compared from its second character on, so the box
            // may hold any character in that first place.
            bool drive = t[0] == ' ' && box.text.size() >= t.size() &&
                         box.text.compare(1, t.size() - 1, t, 1, t.size() - 1) == 0;
            if ((prefix || drive) && t.size() > longest) {
                longest = t.size();
                found = s.second;
            }
        }
        ids.push_back(found);
    }
    return ids;
}

std::vector<std::string> FaultBench::NewTempFiles()
{
    std::vector<std::string> left;
    for (const std::string &name : TempDirectoryListing())
        if (!baseline_.count(name) && !KeptBetweenSessions(name))
            left.push_back(name);
    return left;
}

void FaultBench::RemoveNewTempFiles()
{
    for (const std::string &name : NewTempFiles())
        DeleteFileA((TempDirectory() + name).c_str());
}

std::string FaultBench::SavedFiles()
{
    // A null section, key and value flush the system's cached copy of the profile file, so the
    // bytes read next are those on disk.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "QSXXXX.INI");
    return ReadWholeFile(SettingsFilePath()) + "\n--map--\n" + ReadWholeFile(MapFilePath());
}

SessionResult FaultBench::Run(Mechanism mechanism)
{
    SessionResult r;
    if (!app.Load()) {
        r.detail = "the library did not load";
        return r;
    }
    // After Load, because LoadStrings needs the source's module.
    LoadStrings();
    r.open = app.Open();
    app.SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES);
    // Units are inches, so the frame is 1 by 0.5 inch: 100 by 50 pixels in colour at 100 dpi.
    app.SetFrame(1, 1, 2, 1.5);
    app.SetOne(ICAP_XRESOLUTION, TWTY_FIX32, 100);
    app.SetOne(ICAP_YRESOLUTION, TWTY_FIX32, 100);
    app.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB);
    // As an application does, the session goes no further than the first
    // step that fails.
    r.enable = app.Enable(false);
    // The simulator's request count here marks the end of identification. The fault matrix uses it
    // to label each occurrence.
    r.logAfterEnable = sim.logCount();
    TW_IMAGEINFO info;
    if (r.enable == TWRC_SUCCESS)
        r.info = app.ImageInfo(info);
    // info keeps its 0xFFFF default when the enable failed, so this branch covers both early
    // stops.
    if (r.info != TWRC_SUCCESS) {
        r.failedAt = r.enable == TWRC_SUCCESS ? "info" : "enable";
    } else if (mechanism == XFER_NATIVE) {
        bool sound;
        r.xfer = app.Native(info, sound, r.detail);
        r.delivered = r.xfer == TWRC_XFERDONE && sound;
    } else if (mechanism == XFER_MEMORY) {
        // The row stride is rounded up to 32 bits: width 100 at 24 bits is 2400 bits, 300 bytes.
        // The buffer holds eight rows or 4096 bytes, whichever is larger.
        uint32_t stride = (info.ImageWidth * info.BitsPerPixel + 31) / 32 * 4, rows = 0;
        r.xfer = app.Memory(stride * 8 > 4096 ? stride * 8 : 4096, rows);
        r.delivered = r.xfer == TWRC_XFERDONE && rows == uint32_t(info.ImageLength);
    } else {
        DeleteFileA(outFile.c_str());
        app.SetupFile(outFile);
        r.xfer = app.Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
        WIN32_FILE_ATTRIBUTE_DATA data;
        bool exists = GetFileAttributesExA(outFile.c_str(), GetFileExInfoStandard, &data) != 0;
        // Delivered only when the file is the image's DIB plus a 14-byte file header.
        r.delivered = r.xfer == TWRC_XFERDONE && exists && data.nFileSizeLow == 14 + ExpectedDibBytes(info);
        if (r.xfer != TWRC_XFERDONE && exists)
            r.detail = "a partial BMP file was left";
        DeleteFileA(outFile.c_str());
    }
    // Only a session that reached the image information ends its transfer. Disable, close, pump
    // and unload run every time.
    if (r.info == TWRC_SUCCESS)
        app.EndXfer();
    app.Disable();
    app.Close();
    app.Pump();
    app.Unload();
    return r;
}
