// Scanner faults against the built source: every command the scanner sees
// while the source identifies it and while it scans, made to fail, to never
// complete, or to find the scanner gone, at its first, second and a middle
// occurrence, under each transfer mechanism. Each case must end with a
// failure or cancel code (or a sound image when the source recovered), at
// most the one message that explains it, nothing left in the temporary
// directory, the settings and map files as they were, and a good scan once
// the fault has cleared. The table printed at the end shows every case.
#include <gtest/gtest.h>
#include <stdio.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "tests/fuzz/fault_session.h"

namespace {

enum { OP_ADAPTER = 0x100, MSG_TRANSFER_FILE_FAILED = 187 };
const DWORD kFastTicks = 250;     // a 120 s device time-out passes in 480 polls

struct Command {
    int op;
    const char *name;
};
const Command kCommandNames[] = {
    {0x00, "TEST UNIT READY"}, {0x09, "op 09 (vendor)"}, {0x0E, "op 0E (vendor)"}, {0x03, "REQUEST SENSE"}, {0x12, "INQUIRY"}, {0x15, "MODE SELECT"},
    {0x16, "RESERVE UNIT"}, {0x17, "RELEASE UNIT"}, {0x1B, "SCAN"}, {0x24, "SET WINDOW"}, {0x25, "GET WINDOW"},
    {0x28, "READ"}, {0x2A, "SEND"}, {0x34, "GET DATA BUFFER STATUS"}, {OP_ADAPTER, "adapter inquiry"},
};
const char *const kActions[] = {"fail", "hang", "gone"};

std::string CommandName(int op)
{
    for (const Command &c : kCommandNames)
        if (c.op == op)
            return c.name;
    char text[16];
    snprintf(text, sizeof text, "op %02X", op);
    return text;
}

std::string FaultText(const char *action, int op, int occurrence)
{
    char text[48];
    if (op == OP_ADAPTER)
        snprintf(text, sizeof text, "%s=ha:%d", action, occurrence);
    else
        snprintf(text, sizeof text, "%s=%02X:%d", action, op, occurrence);
    return text;
}

// Where each command's occurrences fall in a good session: request indexes.
typedef std::map<int, std::vector<int>> Occurrences;

Occurrences Count(const std::vector<SimLogEntry> &log)
{
    Occurrences found;
    for (size_t i = 0; i < log.size(); i++) {
        const SimLogEntry &e = log[i];
        if (e.srbCmd == 0)           // SC_HA_INQUIRY
            found[OP_ADAPTER].push_back(int(i));
        else if (e.srbCmd == 2 && e.target == 2)
            found[e.cdb[0]].push_back(int(i));
    }
    return found;
}

const char *ResultName(TW_UINT16 rc)
{
    switch (rc) {
    case TWRC_SUCCESS: return "SUCCESS";
    case TWRC_FAILURE: return "FAILURE";
    case TWRC_CANCEL: return "CANCEL";
    case TWRC_XFERDONE: return "XFERDONE";
    default: return "?";
    }
}

struct Cell {
    std::string text;
    bool sound = true;
};

class FaultMatrix : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.sim.Configure("chunk=3000"));
        // A first good session writes the settings and map files.
        SessionResult good = bench.Run(XFER_NATIVE);
        ASSERT_TRUE(good.delivered) << good.detail;
        bench.ClearBoxes();
    }
    void TearDown() override { SetSourceClockStep(0); }

    Cell RunCase(const std::string &fault, Mechanism mechanism)
    {
        Cell cell;
        std::string before = bench.SavedFiles();
        bench.ClearBoxes();
        EXPECT_TRUE(bench.sim.Configure("chunk=3000;" + fault)) << fault;
        SetSourceClockStep(kFastTicks);
        SessionResult r = bench.Run(mechanism);
        std::vector<int> ids = bench.BoxIds();
        std::string problems;
        // A transfer must fail or be cancelled, unless the source recovered
        // and delivered the whole image.
        // The session may stop at the enable or the image information.
        TW_UINT16 result = *r.failedAt ? (r.info != 0xFFFF ? r.info : r.enable) : r.xfer;
        if (result == TWRC_XFERDONE ? !r.delivered : result != TWRC_FAILURE && result != TWRC_CANCEL)
            problems += std::string(" ") + ResultName(result) + " " + r.detail + ";";
        if (!r.detail.empty() && r.xfer != TWRC_XFERDONE)
            problems += " " + r.detail + ";";
        // One message explains the fault; a file transfer adds its own
        // failure box after the scan's.
        size_t allowed = mechanism == XFER_FILE && !ids.empty() && ids.back() == MSG_TRANSFER_FILE_FAILED ? 2 : 1;
        if (ids.size() > allowed)
            problems += " " + std::to_string(ids.size()) + " boxes;";
        for (size_t i = 0; i < ids.size(); i++)
            if (ids[i] == 0)
                problems += " box not from the string table: " + bench.BoxText(i) + ";";
        std::vector<std::string> left = bench.NewTempFiles();
        for (const std::string &name : left)
            problems += " left " + name + ";";
        bench.RemoveNewTempFiles();
        if (bench.SavedFiles() != before)
            problems += " settings or map file changed;";
        // The fault clears; the next scan must succeed.
        SetSourceClockStep(0);
        bench.sim.Configure("chunk=3000");
        bench.ClearBoxes();
        SessionResult next = bench.Run(XFER_NATIVE);
        if (!next.delivered || bench.BoxCount() != 0)
            problems += " next scan failed (" + std::string(ResultName(next.xfer)) + " " + next.detail + ");";
        bench.RemoveNewTempFiles();
        cell.text = std::string(*r.failedAt ? r.failedAt : "") + (*r.failedAt ? " " : "") + ResultName(result);
        for (int id : ids)
            cell.text += " " + std::to_string(id);
        if (!problems.empty()) {
            cell.sound = false;
            cell.text += " ✗" + problems;
        }
        return cell;
    }
    FaultBench bench;
};

TEST_F(FaultMatrix, EveryCommandFailingHangingOrVanishingEndsCleanly)
{
    // The commands of a good session of each mechanism and where they fall.
    Occurrences seen[XFER_MECHANISMS];
    int identified[XFER_MECHANISMS];
    for (int m = 0; m < XFER_MECHANISMS; m++) {
        bench.sim.Configure("chunk=3000");
        SessionResult good = bench.Run(Mechanism(m));
        ASSERT_TRUE(good.delivered) << kMechanismNames[m] << ": " << good.detail;
        seen[m] = Count(bench.sim.Log());
        identified[m] = good.logAfterEnable;
    }
    std::vector<int> ops;
    for (int m = 0; m < XFER_MECHANISMS; m++)
        for (const auto &o : seen[m])
            if (std::find(ops.begin(), ops.end(), o.first) == ops.end())
                ops.push_back(o.first);
    std::sort(ops.begin(), ops.end());

    std::string table = "| Command | Fault | Occurrence | native | memory | file |\n|---|---|---|---|---|---|\n";
    int cases = 0, unsound = 0;
    for (int op : ops) {
        // First, second and the middle occurrence of the longest session.
        size_t most = 0;
        for (int m = 0; m < XFER_MECHANISMS; m++)
            most = std::max(most, seen[m][op].size());
        std::vector<int> occurrences = {1};
        if (most >= 2)
            occurrences.push_back(2);
        if (most >= 5)
            occurrences.push_back(int(most / 2) + 1);
        for (const char *action : kActions) {
            for (int occurrence : occurrences) {
                const std::vector<int> &at = seen[XFER_NATIVE][op];
                const char *phase = size_t(occurrence) <= at.size() && at[occurrence - 1] < identified[XFER_NATIVE]
                                        ? "identification" : "scan";
                std::string row = "| " + CommandName(op) + " | " + action + " | " + std::to_string(occurrence) +
                                  " (" + phase + ") |";
                for (int m = 0; m < XFER_MECHANISMS; m++) {
                    if (size_t(occurrence) > seen[m][op].size()) {
                        row += " not reached |";
                        continue;
                    }
                    Cell cell = RunCase(FaultText(action, op, occurrence), Mechanism(m));
                    cases++;
                    if (!cell.sound) {
                        unsound++;
                        ADD_FAILURE() << CommandName(op) << " " << action << " #" << occurrence << " "
                                      << kMechanismNames[m] << ": " << cell.text;
                    }
                    row += " " + cell.text + " |";
                }
                table += row + "\n";
            }
        }
    }
    printf("\nScanner faults, %s: %d cases, %d unsound. Cells: the transfer's result and the string ids of "
           "the boxes shown.\n\n%s\n", VariantName(), cases, unsound, table.c_str());
    fflush(stdout);
}

} // namespace
