// Buses, adapters, targets and what each target says about itself.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "sim/tests/sim_dll.h"

namespace {

std::string Bytes(const uint8_t *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

bool AllZero(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (p[i]) return false;
    }
    return true;
}

// The DLL reads its environment file and then its configuration text when it loads, before any
// test calls Configure. This test checks what that load left behind: the support info, and a
// target-4 INQUIRY whose model text came from the file while its feeder byte came from the text.
TEST(SimLoad, EnvironmentFileThenTextConfigureTheFreshDll)
{
    const SimDll &d = Sim();
    // The high byte of the support info is the status and the low byte is the adapter count, as
    // the adapters=3 test shows, so this is completion with a single adapter.
    EXPECT_EQ((uint32_t)SS_COMP << 8 | 1, d.loadSupportInfo);
    ASSERT_EQ(SS_COMP, d.loadInquiryStatus);  // target 4: the text overrode the file's 5
    EXPECT_EQ("Vasp QS52D0", Bytes(d.loadInquiry + 42, 11));  // model from the file
    EXPECT_EQ(1, d.loadInquiry[40]);                          // feeder from the text
}

// configure and amend return 0 on success, or the 1-based position of the first item they refuse.
// A refused text applies none of its items, not even the valid ones before the refused item, so
// target 3 from the first Configure survives every call below.
TEST(SimConfig, RefusedItemIsNamedAndLeavesTheConfigurationAlone)
{
    Configure("target=3");
    EXPECT_EQ(2, Sim().configure("model=QS71B0; bogus=1"));
    EXPECT_EQ(1, Sim().configure("target=8"));
    // Newlines separate items just as semicolons do. A line starting with # is skipped and is not
    // counted, so the refused item here is fail=28 at position 3, not 4.
    EXPECT_EQ(3, Sim().configure("ha=0\n# a comment line\ntpu=1;fail=28"));
    EXPECT_EQ(1, Sim().amend("feeder=sideways"));
    uint8_t data[53];
    // Target 3 answering and the default target 2 being absent together prove that the refused
    // model, target, tpu and feeder items changed nothing.
    EXPECT_EQ(SS_COMP, Inquiry(3, -1, 53, data));
    EXPECT_EQ(SS_NO_DEVICE, Inquiry(2, -1, 53, data));
}

TEST(SimBus, AdaptersAnswerWithTheirCountAndOwnId)
{
    Configure("adapters=3;ha_id=6");
    EXPECT_EQ((uint32_t)SS_COMP << 8 | 3, Sim().supportInfo());
    // ha runs one past the configured count, so id 3 must be refused as an invalid adapter, not
    // reported as an empty one.
    for (uint8_t ha = 0; ha < 4; ha++) {
        SRB_HAInquiry h = {};
        h.SRB_Cmd = SC_HA_INQUIRY;
        h.SRB_HaId = ha;
        uint32_t r = Sim().send(&h);
        if (ha < 3) {
            EXPECT_EQ(SS_COMP, h.SRB_Status) << (int)ha;
            EXPECT_EQ(SS_COMP, r);
            EXPECT_EQ(6, h.HA_SCSI_ID);
            EXPECT_EQ(3, h.HA_Count);
        } else {
            EXPECT_EQ(SS_INVALID_HA, h.SRB_Status);
        }
    }
    Configure("adapters=0");
    // With no adapters, the status byte of the support info is no longer completion.
    EXPECT_NE(SS_COMP, (Sim().supportInfo() >> 8) & 0xFF);
}

// One probe: the configuration, the adapter and target addressed, and the expected
// standard-INQUIRY status. The type is the expected byte 0 and is compared only when the status is
// SS_COMP.
struct TargetCase {
    const char *config;
    uint8_t ha, target;
    uint8_t status;  // of a standard INQUIRY
    uint8_t type;
};

TEST(SimBus, EveryAddressAnswersAsConfigured)
{
    // By default the scanner sits at 0:2 with type 6 and empty addresses report no device, unless
    // empty=err is set. ha=1 moves the scanner to adapter 1. disk=4 places a type-0 device, and
    // disk=0:5,1:3 places one per adapter:target pair. type= overrides the scanner's type byte.
    const TargetCase cases[] = {
        {"", 0, 2, SS_COMP, 6},
        {"", 0, 3, SS_NO_DEVICE, 0},
        {"empty=err", 0, 3, SS_ERR, 0},
        {"target=7;ha_id=7", 0, 7, SS_NO_DEVICE, 0},  // the adapter's own id is not a target
        {"adapters=2;ha=1", 0, 2, SS_NO_DEVICE, 0},
        {"adapters=2;ha=1", 1, 2, SS_COMP, 6},
        {"adapters=1", 1, 2, SS_INVALID_HA, 0},
        {"disk=4", 0, 4, SS_COMP, 0},
        {"adapters=2;disk=0:5,1:3", 1, 3, SS_COMP, 0},
        {"type=3", 0, 2, SS_COMP, 3},
    };
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.config);
        Configure(c.config);
        uint8_t data[53] = {};
        ASSERT_EQ(c.status, Inquiry(c.target, -1, 53, data, c.ha)) << (int)c.ha << ":" << (int)c.target;
        if (c.status == SS_COMP) {
            EXPECT_EQ(c.type, data[0]);
        }
    }
}

struct InquiryCase {
    const char *config;
    uint8_t target;
    const char *standardText;  // at byte 42; null: bytes 42..52 zero
    uint8_t feeder, tpu;
    int page82At;  // -1: page 82h carries no text
};

TEST(SimInquiry, IdentityFeederAndTransparencyBytesFollowTheConfiguration)
{
    // Defaults: model text QS71B0 at byte 42, feeder byte 2, tpu byte 1, and blank page 82h.
    // feeder=loaded gives 0 and feeder=empty gives 1. ident=page82 moves the text into page 82h at
    // offset 5, ident=both puts it in both places, page82_at picks the offset, and ident=none
    // removes it. The page text stays QS71B0 even when model changes the standard text.
    const InquiryCase cases[] = {
        {"", 2, "Vasp QS71B0", 2, 1, -1},
        {"model=QS52D0;feeder=loaded;tpu=0", 2, "Vasp QS52D0", 0, 0, -1},
        {"model=QS22K0;target=5;feeder=empty", 5, "Vasp QS22K0", 1, 1, -1},
        {"ident=page82", 2, nullptr, 2, 1, 5},
        {"ident=both;page82_at=9", 2, "Vasp QS71B0", 2, 1, 9},
        {"ident=none", 2, nullptr, 2, 1, -1},
    };
    for (const InquiryCase &c : cases) {
        SCOPED_TRACE(c.config);
        Configure(c.config);
        // Page 82h is fetched with 33 bytes: a 4-byte header and 29 bytes after it. At offset 9
        // the 11-byte text ends at byte 19.
        uint8_t std53[53], page[33];
        ASSERT_EQ(SS_COMP, Inquiry(c.target, -1, 53, std53));
        ASSERT_EQ(SS_COMP, Inquiry(c.target, 0x82, 33, page));
        EXPECT_EQ(6, std53[0]);
        EXPECT_EQ(c.feeder, std53[40]);
        EXPECT_EQ(c.tpu, std53[41]);
        if (c.standardText) {
            EXPECT_EQ(c.standardText, Bytes(std53 + 42, 11));
        } else {
            EXPECT_TRUE(AllZero(std53 + 42, 11));
        }
        EXPECT_EQ(0x82, page[1]);
        if (c.page82At >= 0) {
            // Bytes between the 4-byte page header and the text must be zero. For offset 5 that is
            // byte 4 alone.
            EXPECT_TRUE(AllZero(page + 4, (size_t)c.page82At - 4));
            EXPECT_EQ("Vasp QS71B0", Bytes(page + c.page82At, 11));
        } else {
            EXPECT_TRUE(AllZero(page + 4, 29));
        }
    }
}

TEST(SimInquiry, DeliveredLengthFollowsAllocationAndDeviceLimit)
{
    Configure("");
    uint8_t full[53], shortForm[41];
    ASSERT_EQ(SS_COMP, Inquiry(2, -1, 53, full));
    Request r;
    // Byte 4 of a 6-byte INQUIRY CDB is the allocation length. Asking for 41 must yield exactly
    // the first 41 bytes of the 53-byte answer.
    r.cdb = {0x12, 0, 0, 0, 41, 0};
    r.buffer = shortForm;
    r.length = 41;
    Answer a = Execute(r);
    EXPECT_EQ(SS_COMP, a.status());
    EXPECT_EQ(0, memcmp(full, shortForm, 41));

    // A device that delivers 36 bytes leaves the rest of the buffer alone.
    Configure("inq_len=36");
    uint8_t data[53];
    // The 0xEE fill marks bytes the device never wrote. With inq_len=36, bytes 36 to 52 keep it
    // even though 53 were requested.
    memset(data, 0xEE, sizeof data);
    ASSERT_EQ(SS_COMP, Inquiry(2, -1, 53, data));
    EXPECT_EQ(6, data[0]);
    for (int i = 36; i < 53; i++) EXPECT_EQ(0xEE, data[i]) << i;
}

TEST(SimInquiry, GarbageInquiryHasNoZeroByteAndNoName)
{
    // inq_garbage keeps type 6 in byte 0 but makes every byte non-zero and removes both the vendor
    // text and the model prefix.
    Configure("inq_garbage=1");
    uint8_t data[53];
    ASSERT_EQ(SS_COMP, Inquiry(2, -1, 53, data));
    EXPECT_EQ(6, data[0]);
    std::string text = Bytes(data, 53);
    EXPECT_EQ(std::string::npos, text.find('\0'));
    EXPECT_EQ(std::string::npos, text.find("Vasp"));
    EXPECT_EQ(std::string::npos, text.find("QS"));
}

TEST(SimInquiry, DiskCarriesTheScannerTextOnlyWhenAskedTo)
{
    // A disk at target 6 has type 0 and blank identity bytes. Only disk_ident=1 gives it the
    // scanner's default model text.
    Configure("disk=6");
    uint8_t data[53];
    ASSERT_EQ(SS_COMP, Inquiry(6, -1, 53, data));
    EXPECT_EQ(0, data[0]);
    EXPECT_TRUE(AllZero(data + 42, 11));
    Configure("disk=6;disk_ident=1");
    ASSERT_EQ(SS_COMP, Inquiry(6, -1, 53, data));
    EXPECT_EQ(0, data[0]);
    EXPECT_EQ("Vasp QS71B0", Bytes(data + 42, 11));
}

TEST(SimInquiry, OtherDevicesTellTheirOwnTypeAndTexts)
{
    // Each device= entry is target/type/vendor/product/revision with an optional identity text,
    // and entries are separated by commas. Type names give cdrom 5, disk 0 and scanner 6. The
    // texts land space-padded in the standard fields, e.g. SIMCD padded to 8 bytes, then CD-ROM
    // DRIVE to 16, then 1.0A, making 28 bytes.
    Configure("device=0/cdrom/SIMCD/CD-ROM DRIVE/1.0A, 3/disk/SIMDISK/HARD DISK 540/2.01,"
              "5/scanner/Vasp/QS22K0 SCANNER/3.10/QS22K0");
    struct Expected {
        uint8_t target, type;
        const char *texts;   // bytes 8..35
        const char *ident;   // bytes 42..52, null: zero
    } const devices[] = {
        {0, 5, "SIMCD   CD-ROM DRIVE    1.0A", nullptr},
        {3, 0, "SIMDISK HARD DISK 540   2.01", nullptr},
        {5, 6, "Vasp    QS22K0 SCANNER  3.10", "Vasp QS22K0"},
    };
    for (const Expected &e : devices) {
        SCOPED_TRACE(int(e.target));
        // A 41-byte request covers bytes 8 to 35 without reaching the identity bytes at 42.
        uint8_t data[41] = {};
        ASSERT_EQ(SS_COMP, Inquiry(e.target, -1, 41, data));
        EXPECT_EQ(e.type, data[0]);
        EXPECT_EQ(e.texts, Bytes(data + 8, 28));
        uint8_t full[53] = {};
        ASSERT_EQ(SS_COMP, Inquiry(e.target, -1, 53, full));
        if (e.ident) {
            EXPECT_EQ(e.ident, Bytes(full + 42, 11));
        } else {
            EXPECT_TRUE(AllZero(full + 42, 11));
        }
        // None of these devices answers page 82h, not even the one typed as a scanner.
        EXPECT_NE(SS_COMP, Inquiry(e.target, 0x82, 33, full)) << "no vital product data";
    }
    uint8_t scanner[53];
    EXPECT_EQ(SS_COMP, Inquiry(2, -1, 53, scanner)) << "the scanner stays where it was";
    // The type tape is refused, and so is VENDORTOO because its nine characters exceed the 8-byte
    // vendor field; in both cases the first item is the one refused.
    EXPECT_EQ(1, Sim().configure("device=1/tape/X/Y/1"));
    EXPECT_EQ(1, Sim().configure("device=1/disk/VENDORTOO/Y/1"));
}

TEST(SimBus, ScannerComesAndGoesBetweenTwoRequests)
{
    Configure("present=0");
    uint8_t data[53];
    EXPECT_EQ(SS_NO_DEVICE, Inquiry(2, -1, 53, data));
    // amend changes the running configuration in place, so present toggles target 2 between two
    // requests without a fresh Configure.
    ASSERT_EQ(0, Sim().amend("present=1"));
    EXPECT_EQ(SS_COMP, Inquiry(2, -1, 53, data));
    ASSERT_EQ(0, Sim().amend("present=0"));
    EXPECT_EQ(SS_NO_DEVICE, Inquiry(2, -1, 53, data));

    // Two more requests see it as it was; the third sees it gone.
    Configure("flip_after=2");
    // flip_after=2 counts only requests to the scanner's own address. After the second one,
    // presence flips and stays flipped.
    EXPECT_EQ(SS_COMP, Inquiry(2, -1, 53, data));
    EXPECT_EQ(SS_NO_DEVICE, Inquiry(3, -1, 53, data)) << "another address does not count";
    EXPECT_EQ(SS_COMP, Inquiry(2, -1, 53, data));
    EXPECT_EQ(SS_NO_DEVICE, Inquiry(2, -1, 53, data));
    EXPECT_EQ(SS_NO_DEVICE, Inquiry(2, -1, 53, data)) << "it flips once";
}

struct RequestCheckCase {
    const char *what;
    const char *config;
    std::vector<uint8_t> cdb;
    uint8_t flags;
    uint32_t bufferLength;
    uint8_t status;
};

// The bus refuses what a real one could not carry out.
TEST(SimRequests, MalformedRequestsFailAndGoodOnesPass)
{
    // The CDB length must match the operation (INQUIRY is a 6-byte command), and the buffer must
    // hold the allocation length. Unless strict=0, the direction flag must match the data-in
    // transfer. A command that moves no data passes with a data-in flag and length 0. Page 80h
    // with the EVPD bit set is refused.
    const RequestCheckCase cases[] = {
        {"good inquiry", "", {0x12, 0, 0, 0, 53, 0}, SRB_DIR_IN, 53, SS_COMP},
        {"buffer shorter than allocation", "", {0x12, 0, 0, 0, 53, 0}, SRB_DIR_IN, 20, SS_ERR},
        {"data-in sent as out", "", {0x12, 0, 0, 0, 53, 0}, SRB_DIR_OUT, 53, SS_ERR},
        {"direction unchecked when not strict", "strict=0", {0x12, 0, 0, 0, 53, 0}, SRB_DIR_OUT, 53, SS_COMP},
        {"6-byte command as 10 bytes", "", {0x12, 0, 0, 0, 53, 0, 0, 0, 0, 0}, SRB_DIR_IN, 53, SS_ERR},
        {"unknown operation", "", {0x08, 0, 0, 0, 1, 0}, SRB_DIR_IN, 53, SS_ERR},
        {"no-data command flagged in", "", {0x00, 0, 0, 0, 0, 0}, SRB_DIR_IN, 0, SS_COMP},
        {"unsupported page", "", {0x12, 1, 0x80, 0, 33, 0}, SRB_DIR_IN, 53, SS_ERR},
    };
    for (const RequestCheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        Configure(c.config);
        // 64 bytes cover the largest claimed length of 53. r.length carries the claimed
        // bufferLength, not the array size.
        uint8_t buffer[64];
        Request r;
        r.cdb = c.cdb;
        r.flags = c.flags;
        r.buffer = buffer;
        r.length = c.bufferLength;
        EXPECT_EQ(c.status, Execute(r).status());
    }
}

TEST(SimRequests, RequestSenseReportsTheLastFailureOnce)
{
    Configure("");
    uint8_t sense[18];
    // A READ before any SCAN fails. The first REQUEST SENSE then returns fixed-format sense 0x70
    // with key 5, and the second returns key 0, so reading the sense consumes it.
    EXPECT_EQ(SS_ERR, Send({0x28, 0, 0, 0, 0, 0, 0, 0, 16, 0}, SRB_DIR_IN, sense, 16));  // READ before SCAN
    ASSERT_EQ(SS_COMP, Send({0x03, 0, 0, 0, 18, 0}, SRB_DIR_IN, sense, 18));
    EXPECT_EQ(0x70, sense[0]);
    EXPECT_EQ(0x05, sense[2] & 0x0F);  // illegal request
    ASSERT_EQ(SS_COMP, Send({0x03, 0, 0, 0, 18, 0}, SRB_DIR_IN, sense, 18));
    EXPECT_EQ(0x00, sense[2] & 0x0F);
}

}  // namespace
