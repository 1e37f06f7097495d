// Capability negotiation on the library's own code: containers in this
// build's layout, values before and after identification, what a set
// changes, and containers an application gets wrong.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <vector>
#include "adjust/tone_state.h"
#include "device/aspi_library.h"
#include "device/identify.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "ds/triplets.h"
#include "tests/support/msgbox_capture.h"
#include "tests/support/simulator.h"
#include "ui/scan_settings.h"

namespace {

// Offsets of the layout this build exchanges.
const size_t kOneItem = DS_PACKED ? 2 : 4;
// An enumeration holds the item type, then NumItems, CurrentIndex and DefaultIndex at 4 bytes
// each, so the items start at 2 + 12 = 14 when packed and at 4 + 12 = 16 when the type is padded.
const size_t kEnumCount = DS_PACKED ? 2 : 4, kEnumItems = DS_PACKED ? 14 : 16;
// A range holds MinValue, MaxValue, StepSize, DefaultValue and CurrentValue at 4 bytes each after
// the type, so the tests read max at +4, default at +12 and current at +16, giving 22- or 24-byte
// blocks.
const size_t kRangeMin = DS_PACKED ? 2 : 4;

// Fixture that drives the capability triplet handler directly, keeps every container the source
// hands back so it can be freed, and captures message boxes so tests can check that failures stay
// quiet or speak.
class Capabilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Attaches the library to the test executable's own module; every test stops here if that
        // fails.
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        // Each test starts unloaded, and TearDown unloads again so a scanner identified in one
        // test never carries over into the next.
        AspiUnload();
        Identification.opticalResolution = 0;   // no scanner until a test identifies one
    }
    void TearDown() override
    {
        // Only containers recorded by Call are freed here; blocks built by Set are freed inside
        // Set, so none is freed twice.
        for (HGLOBAL h : handed)
            GlobalFree(h);
        AspiUnload();
    }
    // The extra text is handed on to the simulator, as in "feeder=loaded".
    void IdentifyScanner(const char *extra = "") { ASSERT_TRUE(IdentifySimulatedScanner(sim, extra)); }
    // Runs one DG_CONTROL / DAT_CAPABILITY triplet through HandleCapability and returns its return
    // code.
    TW_UINT16 Call(TW_UINT16 msg, TW_CAPABILITY &cap)
    {
        // The triplet's first field, its origin, is left null here.
        TripletCall call = {nullptr, DG_CONTROL, DAT_CAPABILITY, msg, &cap};
        TW_UINT16 rc = HandleCapability(call);
        // With the standard message values only MSG_GET, MSG_GETCURRENT and MSG_GETDEFAULT are at
        // or below MSG_GETDEFAULT; those are the replies whose containers the application owns, so
        // only they are kept for TearDown. A MSG_SET block stays with Set.
        if (msg <= MSG_GETDEFAULT && cap.hContainer != nullptr)
            handed.push_back(static_cast<HGLOBAL>(cap.hContainer));
        return rc;
    }
    // The container the source answers with, as raw bytes.
    std::vector<uint8_t> Get(TW_UINT16 capId, TW_UINT16 expectedType, TW_UINT16 msg = MSG_GET)
    {
        // ConType starts at 0 so the type check below sees only what the source wrote.
        TW_CAPABILITY cap = {capId, 0, nullptr};
        EXPECT_EQ(Call(msg, cap), TWRC_SUCCESS);
        EXPECT_EQ(cap.ConType, expectedType);
        std::vector<uint8_t> bytes;
        // A call that produced no container yields an empty vector; the size checks in the tests
        // then fail instead of reading a null block.
        if (cap.hContainer == nullptr)
            return bytes;
        // The whole block is copied, so the exact size checks in the tests see any bytes the
        // source allocated past the last item.
        bytes.resize(GlobalSize(cap.hContainer));
        // The source must return the block with a lock count of zero, since the application locks
        // it itself.
        EXPECT_EQ(GlobalFlags(cap.hContainer) & GMEM_LOCKCOUNT, 0u) << "handed over unlocked";
        memcpy(bytes.data(), GlobalLock(cap.hContainer), bytes.size());
        GlobalUnlock(cap.hContainer);
        return bytes;
    }
    // A container as an application would build it.
    static HGLOBAL Container(const std::vector<uint8_t> &bytes)
    {
        // A zero-length request is raised to one byte, because a zero-size moveable allocation has
        // no memory behind it and GlobalLock would give no pointer.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
        memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        return h;
    }
    TW_UINT16 Set(TW_UINT16 capId, TW_UINT16 conType, const std::vector<uint8_t> &bytes)
    {
        HGLOBAL h = Container(bytes);
        TW_CAPABILITY cap = {capId, conType, h};
        TW_UINT16 rc = Call(MSG_SET, cap);
        // The application's block is freed right after the call, so the source cannot be relying
        // on it afterwards in any test that passes.
        GlobalFree(h);
        return rc;
    }
    static std::vector<uint8_t> OneValue(TW_UINT16 type, uint32_t value)
    {
        // Type in the first two bytes and the 4-byte item at kOneItem; for example
        // OneValue(TWTY_FIX32, 150) puts 150 in the whole-number half of a FIX32, which is 150.0.
        std::vector<uint8_t> b(kOneItem + 4, 0);
        memcpy(&b[0], &type, 2);
        memcpy(&b[kOneItem], &value, 4);
        return b;
    }
    static std::vector<uint8_t> Enumeration(const std::vector<uint16_t> &items, uint32_t count)
    {
        // The count is written independently of how many items are supplied, so a test can claim
        // more items than the block holds; both indices stay zero.
        std::vector<uint8_t> b(kEnumItems + 2 * items.size(), 0);
        uint16_t type = TWTY_UINT16;
        memcpy(&b[0], &type, 2);
        memcpy(&b[kEnumCount], &count, 4);
        memcpy(&b[kEnumItems], items.data(), 2 * items.size());
        return b;
    }
    static uint32_t U32(const std::vector<uint8_t> &b, size_t at)
    {
        // Reads go through memcpy so unaligned offsets such as 2 or 14 in the packed layout are
        // fine.
        uint32_t v;
        memcpy(&v, &b[at], 4);
        return v;
    }
    static uint16_t U16(const std::vector<uint8_t> &b, size_t at)
    {
        uint16_t v;
        memcpy(&v, &b[at], 2);
        return v;
    }
    // Containers returned by GET-type messages, freed in TearDown.
    std::vector<HGLOBAL> handed;
    Simulator sim;
    // Records every message box shown during the test, so tests can insist on none or on an exact
    // count and text.
    MessageBoxCapture boxes;
};

// Capabilities whose answer does not depend on the scanner must come back in exactly this build's
// layout for all three GET messages.
TEST_F(Capabilities, ConstantAnswersInThisBuildsLayout)
{
    struct {
        TW_UINT16 cap;
        std::vector<uint16_t> items;
    } enumerations[] = {
        {ICAP_PIXELTYPE, {0, 1, 2}}, {ICAP_UNITS, {0, 1, 5}}, {ICAP_XFERMECH, {2, 0, 1}}, {ICAP_PLANARCHUNKY, {0, 1}},
    };
    for (auto &e : enumerations) {
        for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
            std::vector<uint8_t> b = Get(e.cap, TWON_ENUMERATION, msg);
            // The expected block is one byte longer than header plus items when packed (14 + 2n +
            // 1) and three bytes longer otherwise (16 + 2n + 3); three pixel types give 21 or 25
            // bytes.
            ASSERT_EQ(b.size(), 2 * e.items.size() + (DS_PACKED ? 15 : 19)) << e.cap;
            EXPECT_EQ(U16(b, 0), TWTY_UINT16);
            EXPECT_EQ(U32(b, kEnumCount), e.items.size());
            // Both indices must point at the first item, so the first listed value is current and
            // default.
            EXPECT_EQ(U32(b, kEnumCount + 4), 0u) << "current index";
            EXPECT_EQ(U32(b, kEnumCount + 8), 0u) << "default index";
            for (size_t i = 0; i < e.items.size(); i++)
                EXPECT_EQ(U16(b, kEnumItems + 2 * i), e.items[i]) << e.cap;
        }
    }
    struct {
        TW_UINT16 cap, type;
        uint32_t value;
    } ones[] = {
        {CAP_XFERCOUNT, TWTY_INT16, 0}, {ICAP_COMPRESSION, TWTY_UINT16, 0}, {ICAP_PIXELFLAVOR, TWTY_UINT16, 0},
        {ICAP_XSCALING, TWTY_FIX32, 1}, {ICAP_YSCALING, TWTY_FIX32, 1}, {CAP_FEEDERENABLED, TWTY_BOOL, 0},
        {CAP_FEEDERLOADED, TWTY_BOOL, 0},
    };
    for (auto &o : ones) {
        std::vector<uint8_t> b = Get(o.cap, TWON_ONEVALUE);
        ASSERT_EQ(b.size(), DS_PACKED ? 6u : 8u);
        EXPECT_EQ(U16(b, 0), o.type) << o.cap;
        // For 16-bit types only the low half of the 4-byte item is compared, since the other two
        // bytes are not defined; a FIX32 is compared whole, and 1 there is Whole 1 with Frac 0,
        // that is 1.0.
        EXPECT_EQ(U32(b, kOneItem) & (o.type == TWTY_FIX32 ? 0xFFFFFFFFu : 0xFFFFu), o.value) << o.cap;
    }
}

// Before identification the range is a fixed 1 to 1200 with current 300; afterwards the maximum
// and the default follow the identified model.
TEST_F(Capabilities, ResolutionRangeBeforeAndAfterIdentification)
{
    // Resolution 600 with both effective values zero leaves no resolution to report, so the reply
    // uses 300 as current.
    ScanSettings.Resolution = 600;
    ScanSettings.XEffective = 0;
    ScanSettings.YEffective = 0;
    std::vector<uint8_t> b = Get(ICAP_XRESOLUTION, TWON_RANGE);
    ASSERT_EQ(b.size(), DS_PACKED ? 22u : 24u);
    EXPECT_EQ(U16(b, 0), TWTY_FIX32);
    EXPECT_EQ(U32(b, kRangeMin), 1u);
    EXPECT_EQ(U32(b, kRangeMin + 4), 1200u);
    EXPECT_EQ(U32(b, kRangeMin + 16), 300u) << "current, with no resolution to report";

    IdentifyScanner();
    b = Get(ICAP_YRESOLUTION, TWON_RANGE);
    // The maximum is 9600 for the 600 model and 4800 otherwise.
    EXPECT_EQ(U32(b, kRangeMin + 4), DS_MODEL_600 ? 9600u : 4800u);
    EXPECT_EQ(U32(b, kRangeMin + 12), DS_MODEL_600 ? 600u : 400u) << "default";
    EXPECT_EQ(U32(b, kRangeMin + 16), DS_MODEL_600 ? 600u : 400u) << "current";
    EXPECT_EQ(ScanSettings.Resolution, 600) << "a query changes nothing";
}

// What the next scan will use is what every query reports as current, and
// no query moves it: neither the settings' own effective resolution nor the
// values an application set.
TEST_F(Capabilities, ResolutionQueriesReportTheNextScansResolutionAndChangeNothing)
{
    // Identification first, so the default reflects the model; then the settings resolution and
    // both effective values are forced to 450.
    IdentifyScanner();
    ScanSettings.Resolution = 450;
    ScanSettings.XEffective = 450;
    ScanSettings.YEffective = 450;
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
        EXPECT_EQ(U32(Get(ICAP_XRESOLUTION, TWON_RANGE, msg), kRangeMin + 16), 450u) << msg;
        // Y is checked against the default here, the model's 600 or 400, which no query moves
        // either.
        EXPECT_EQ(U32(Get(ICAP_YRESOLUTION, TWON_RANGE, msg), kRangeMin + 12), DS_MODEL_600 ? 600u : 400u);
    }
    // Sets land in the effective values only: X becomes 150, Y 250, and Resolution stays at 450.
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWON_ONEVALUE, OneValue(TWTY_FIX32, 150)), TWRC_SUCCESS);
    EXPECT_EQ(Set(ICAP_YRESOLUTION, TWON_ONEVALUE, OneValue(TWTY_FIX32, 250)), TWRC_SUCCESS);
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
        EXPECT_EQ(U32(Get(ICAP_XRESOLUTION, TWON_RANGE, msg), kRangeMin + 16), 150u) << msg;
        EXPECT_EQ(U32(Get(ICAP_YRESOLUTION, TWON_RANGE, msg), kRangeMin + 16), 250u) << msg;
    }
    EXPECT_EQ(ScanSettings.XEffective, 150);
    EXPECT_EQ(ScanSettings.YEffective, 250);
    EXPECT_EQ(ScanSettings.Resolution, 450);
}

TEST_F(Capabilities, BrightnessQueryKeepsTheToneStateAndSetStoresTheThreshold)
{
    // A 0x5A pattern over the whole tone state would reveal any byte a brightness query writes.
    memset(&ToneState, 0x5A, sizeof ToneState);
    ScanSettings.Brightness = 40;
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
        std::vector<uint8_t> b = Get(ICAP_BRIGHTNESS, TWON_RANGE, msg);
        EXPECT_EQ(U32(b, kRangeMin), 1u);
        EXPECT_EQ(U32(b, kRangeMin + 4), 255u);
        // Default and current are both reported as 128 no matter what ScanSettings.Brightness
        // holds; it is 40 here.
        EXPECT_EQ(U32(b, kRangeMin + 12), 128u);
        EXPECT_EQ(U32(b, kRangeMin + 16), 128u);
    }
    EXPECT_EQ(ScanSettings.Brightness, 40);
    const uint8_t *state = reinterpret_cast<const uint8_t *>(&ToneState);
    for (size_t i = 0; i < sizeof ToneState; i++)
        ASSERT_EQ(state[i], 0x5A) << "byte " << i << " of the tone state";

    const struct {
        uint32_t set;
        int32_t brightness;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {200, 199}};
    for (auto &c : cases) {
        EXPECT_EQ(Set(ICAP_BRIGHTNESS, TWON_ONEVALUE, OneValue(TWTY_FIX32, c.set)), TWRC_SUCCESS);
        EXPECT_EQ(ScanSettings.Brightness, c.brightness) << c.set;
    }
}

TEST_F(Capabilities, PixelTypeSetShapesTheModeList)
{
    // Starting in colour mode makes the switch to grey visible.
    ScanSettings.Mode = MODE_COLOUR;
    EXPECT_EQ(Set(ICAP_PIXELTYPE, TWON_ONEVALUE, OneValue(TWTY_UINT16, TWPT_GRAY)), TWRC_SUCCESS);
    EXPECT_EQ(PixelTypeList[0], TWPT_GRAY);
    // After a ONEVALUE every slot past the first is filled with 0xFFFF.
    for (int i = 1; i < PIXEL_TYPE_SLOTS; i++)
        EXPECT_EQ(PixelTypeList[i], 0xFFFF);
    EXPECT_EQ(ScanSettings.Mode, MODE_GREY);

    // An enumeration fills the list in its own order, ends it with 0xFFFF, and leaves the mode as
    // it was.
    EXPECT_EQ(Set(ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration({TWPT_BW, TWPT_GRAY}, 2)), TWRC_SUCCESS);
    EXPECT_EQ(PixelTypeList[0], TWPT_BW);
    EXPECT_EQ(PixelTypeList[1], TWPT_GRAY);
    EXPECT_EQ(PixelTypeList[2], 0xFFFF);
    EXPECT_EQ(ScanSettings.Mode, MODE_GREY) << "an enumeration leaves the mode";

    // The value 7 in a ONEVALUE selects MODE_BW.
    EXPECT_EQ(Set(ICAP_PIXELTYPE, TWON_ONEVALUE, OneValue(TWTY_UINT16, 7)), TWRC_SUCCESS);
    EXPECT_EQ(ScanSettings.Mode, MODE_BW);
}

TEST_F(Capabilities, ResolutionsUnitsAndIgnoredSets)
{
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWON_ONEVALUE, OneValue(TWTY_FIX32, 200)), TWRC_SUCCESS);
    EXPECT_EQ(Set(ICAP_YRESOLUTION, TWON_ONEVALUE, OneValue(TWTY_FIX32, 150)), TWRC_SUCCESS);
    EXPECT_EQ(ScanSettings.XEffective, 200);
    EXPECT_EQ(ScanSettings.YEffective, 150);
    // ICAP_UNITS goes straight to LayoutUnit.
    EXPECT_EQ(Set(ICAP_UNITS, TWON_ONEVALUE, OneValue(TWTY_UINT16, TWUN_PIXELS)), TWRC_SUCCESS);
    EXPECT_EQ(LayoutUnit, TWUN_PIXELS);
    // A RANGE container for X resolution returns success without being read, so XEffective keeps
    // 200.
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWON_RANGE, OneValue(TWTY_FIX32, 999)), TWRC_SUCCESS)
        << "another container type is not read";
    EXPECT_EQ(ScanSettings.XEffective, 200);
    EXPECT_EQ(Set(0x7777, TWON_ONEVALUE, OneValue(TWTY_UINT16, 1)), TWRC_SUCCESS) << "unknown: accepted, ignored";
    // None of these sets may show a message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Capabilities, FeederStateFromTheScanner)
{
    // The simulator starts with paper in its feeder; the reflective source set afterwards must be
    // overridden by the feeder query.
    IdentifyScanner("feeder=loaded");
    ScanSettings.Source = SOURCE_REFLECTIVE;
    std::vector<uint8_t> b = Get(CAP_FEEDERLOADED, TWON_ONEVALUE);
    EXPECT_EQ(U16(b, kOneItem), 1);
    EXPECT_EQ(ScanSettings.Source, SOURCE_FEEDER) << "paper in the feeder selects it";
    // Reconfigures the same simulated model with an empty feeder, so the next query sees the
    // change without a new identification.
    ASSERT_EQ(sim.configure((std::string(OwnModelConfig()) + ";feeder=empty").c_str()), 0);
    b = Get(CAP_FEEDERLOADED, TWON_ONEVALUE);
    EXPECT_EQ(U16(b, kOneItem), 0);
    // With no paper the source goes back to reflective.
    EXPECT_EQ(ScanSettings.Source, SOURCE_REFLECTIVE);
    b = Get(CAP_FEEDERENABLED, TWON_ONEVALUE);
    // An empty feeder is still reported as enabled; only "feeder=none" reports it absent.
    EXPECT_EQ(U16(b, kOneItem), 1);
    ASSERT_EQ(sim.configure((std::string(OwnModelConfig()) + ";feeder=none").c_str()), 0);
    b = Get(CAP_FEEDERENABLED, TWON_ONEVALUE);
    EXPECT_EQ(U16(b, kOneItem), 0);
}

TEST_F(Capabilities, UnofferedAndUnknownMessages)
{
    // CAP_SUPPORTEDCAPS is not offered: the GET fails, but without a message box.
    TW_CAPABILITY cap = {CAP_SUPPORTEDCAPS, 0, nullptr};
    EXPECT_EQ(Call(MSG_GET, cap), TWRC_FAILURE);
    EXPECT_TRUE(boxes.boxes().empty());
    // Later generations' messages fail quietly: the application falls back.
    cap.Cap = ICAP_XRESOLUTION;
    // MSG_QUERYSUPPORT and other values outside the handled messages, including 0xFFFF, all fail
    // with TWCC_BADPROTOCOL and leave hContainer null.
    for (TW_UINT16 msg : {TW_UINT16(MSG_QUERYSUPPORT), TW_UINT16(9), TW_UINT16(0x0100), TW_UINT16(0xFFFF)}) {
        // The condition code is cleared before each call, so a stale value from the previous
        // message cannot pass the check.
        ConditionCode = TWCC_SUCCESS;
        EXPECT_EQ(Call(msg, cap), TWRC_FAILURE) << msg;
        EXPECT_EQ(ConditionCode, TWCC_BADPROTOCOL) << msg;
        EXPECT_EQ(cap.hContainer, nullptr);
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // MSG_GETFIRST and MSG_GETNEXT fail with the same code but, unlike the messages above, each
    // shows a box, hence exactly two afterwards.
    for (TW_UINT16 msg : {MSG_GETFIRST, MSG_GETNEXT}) {
        cap.Cap = ICAP_PIXELTYPE;
        EXPECT_EQ(Call(msg, cap), TWRC_FAILURE);
        EXPECT_EQ(ConditionCode, TWCC_BADPROTOCOL);
    }
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, "General failure in response to DAT_CAPS.  プロトコルエラー。");
}

TEST_F(Capabilities, ContainersAnApplicationGetsWrongAreNeverReadPastTheirEnd)
{
    // Colour mode first, so the check below shows the enumeration did not touch the mode.
    ScanSettings.Mode = MODE_COLOUR;
    // NumItems claims far more items than the block holds.
    EXPECT_EQ(Set(ICAP_PIXELTYPE, TWON_ENUMERATION, Enumeration({TWPT_GRAY}, 1000000)), TWRC_SUCCESS);
    // Only the one item really in the block is taken; the million-item claim reads nothing past
    // it, and slot 1 stays 0xFFFF.
    EXPECT_EQ(PixelTypeList[0], TWPT_GRAY);
    EXPECT_EQ(PixelTypeList[1], 0xFFFF);
    // A ONEVALUE block too short for its item, and one of an unknown item type.
    std::vector<uint8_t> shortOne = OneValue(TWTY_UINT32, 77);
    // Cut to one byte of item, shorter than a UINT32 needs.
    shortOne.resize(kOneItem + 1);
    ScanSettings.XEffective = 300;
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWON_ONEVALUE, shortOne), TWRC_SUCCESS);
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWON_ONEVALUE, OneValue(99, 77)), TWRC_SUCCESS);
    // Neither the cut block nor the unknown item type 99 changes XEffective from 300, even though
    // both sets return success.
    EXPECT_EQ(ScanSettings.XEffective, 300);
    // No container at all.
    TW_CAPABILITY cap = {ICAP_XRESOLUTION, TWON_ONEVALUE, nullptr};
    // A SET with no container at all fails with TWCC_BADVALUE, again without a message box.
    EXPECT_EQ(Call(MSG_SET, cap), TWRC_FAILURE);
    EXPECT_EQ(ConditionCode, TWCC_BADVALUE);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
