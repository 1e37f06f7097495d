// A disk that fills up, without mounting one: the source's writes to the
// temporary scan file, or to the BMP file of a file transfer, fail with
// ERROR_DISK_FULL from a chosen byte on. The user is told once, nothing
// half-written is left, and the next scan succeeds.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/fuzz/fault_session.h"

namespace {

enum { MSG_DISK_ERROR = 150, MSG_TRANSFER_FILE_FAILED = 187, MSG_MEMORY_SHORT = 205 };

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.sim.Configure("chunk=3000"));
        SessionResult good = bench.Run(XFER_NATIVE);
        ASSERT_TRUE(good.delivered) << good.detail;
        bench.ClearBoxes();
    }
    void TearDown() override { LimitSourceWrites("", 0); }
    void ExpectNextScanSucceeds()
    {
        LimitSourceWrites("", 0);
        bench.ClearBoxes();
        SessionResult next = bench.Run(XFER_NATIVE);
        EXPECT_TRUE(next.delivered) << next.detail;
        EXPECT_EQ(bench.BoxCount(), 0u);
        EXPECT_TRUE(bench.NewTempFiles().empty());
    }
    FaultBench bench;
};

struct FullCase {
    Mechanism mechanism;
    const char *file;                  // which file's writes fail
    unsigned long long after;          // bytes written before the disk is full
    TW_UINT16 result;
    std::vector<int> boxes;            // string ids of the boxes, in order
};

TEST_F(DiskFull, WritesFailingAtAChosenByteAreToldOnceAndLeaveNothing)
{
    const FullCase cases[] = {
        // The temporary scan file: the scan stops as if cancelled.
        {XFER_NATIVE, "\\VAS", 0, TWRC_CANCEL, {MSG_DISK_ERROR}},
        {XFER_NATIVE, "\\VAS", 12000, TWRC_CANCEL, {MSG_DISK_ERROR}},
        // The file transfer says that its scan failed, after the scan's own box.
        {XFER_FILE, "\\VAS", 12000, TWRC_CANCEL, {MSG_DISK_ERROR, MSG_TRANSFER_FILE_FAILED}},
        // The BMP file: the header, then the rows.
        {XFER_FILE, "fault transfer.bmp", 0, TWRC_FAILURE, {MSG_TRANSFER_FILE_FAILED}},
        {XFER_FILE, "fault transfer.bmp", 8000, TWRC_FAILURE, {MSG_TRANSFER_FILE_FAILED}},
    };
    for (const FullCase &c : cases) {
        SCOPED_TRACE(std::string(kMechanismNames[c.mechanism]) + ", writes to " + c.file + " fail after " +
                     std::to_string(c.after) + " bytes");
        bench.ClearBoxes();
        LimitSourceWrites(c.file, c.after);
        SessionResult r = bench.Run(c.mechanism);
        EXPECT_GT(RefusedSourceWrites(), 0u) << "the disk never filled";
        EXPECT_EQ(r.xfer, c.result);
        EXPECT_EQ(bench.BoxIds(), c.boxes);
        if (c.mechanism == XFER_FILE && !c.boxes.empty() && c.boxes.back() == MSG_TRANSFER_FILE_FAILED &&
            c.boxes.size() == 1) {
            ASSERT_EQ(bench.BoxCount(), 1u);
            EXPECT_NE(bench.BoxText(0).find("ディスクアクセスエラー。"), std::string::npos) << bench.BoxText(0);
        }
        EXPECT_TRUE(r.detail.empty()) << r.detail;
        EXPECT_EQ(GetFileAttributesA(bench.outFile.c_str()), INVALID_FILE_ATTRIBUTES) << "partial BMP file";
        EXPECT_TRUE(bench.NewTempFiles().empty()) << "a scan file was left";
        bench.RemoveNewTempFiles();
        ExpectNextScanSucceeds();
    }
}

} // namespace
