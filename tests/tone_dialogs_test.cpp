// The brightness and contrast, colour balance and hue and saturation
// dialogs, run from the library's resources and driven with real window
// messages inside their own modal loops: their mappings against references
// written out from their descriptions, composition after the tables found on
// opening, typed and scrolled values, validation, and Enter.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "adjust/adjust_dialog.h"
#include "adjust/tone_dialogs.h"
#include "adjust/tone_mappings.h"
#include "adjust/tone_state.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/library_attach.h"
#include "ds/source_state.h"
#include "device/aspi_library.h"
#include "scan/pixel_routines.h"
#include "scan/scan_window.h"
#include "scan/temp_files.h"
#include "tests/support/modal_script.h"
#include "tests/support/random_bytes.h"
#include "tests/support/simulator.h"
#include "tests/support/source_session.h"
#include "tests/support/window_probe.h"
#include "ui/main_dialog.h"
#include "ui/preview_pane.h"
#include "ui/scan_settings.h"
#include "ui/settings_store.h"

namespace {

// ---- references, written out from the descriptions of the mappings ----

uint8_t Clip(long long v)
{
    // Saturates to 0..255 before narrowing; without it a value of 256 would wrap to 0 in the
    // uint8_t cast and -1 would wrap to 255.
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Gain k in single precision; offsets C x 0.96 and B x 1.92 rounded to
// single precision; the sum in extended precision, truncated.
uint8_t BrightnessContrastOf(int x, int b, int c)
{
    // Zero brightness and zero contrast map each value to itself, so no rounding in the float
    // arithmetic can move an entry.
    if (b == 0 && c == 0)
        return uint8_t(x);
    // For c=30 the gain is (90+100)/100 = 1.9, and for c=-30 it is 100/190, about 0.526; positive
    // contrast stretches and negative contrast compresses.
    float k = c >= 0 ? float(3 * c + 100) / 100.0f : 100.0f / float(100 - 3 * c);
    // Both offsets are rounded to float before use: c=10 gives c0 = float(9.6), and b=100 gives b0
    // = 192. The last bit of these roundings can decide a truncated entry.
    float c0 = float(c * 0.96), b0 = float(b * 1.92);
    // Positive contrast stretches about c0 and then adds the brightness offset. Negative contrast
    // scales first and then adds -c0, which is positive. For b=0, c=100: k=4 and c0=96, so x=127
    // gives 31×4 = 124. For b=0, c=-100: k=0.25 and c0=-96, so x=255 gives 63.75+96 = 159.75.
    long double v = c >= 0 ? ((long double)x - c0) * k + b0 : (long double)x * k - c0 + b0;
    // The cast truncates toward zero (159.75 → 159) before clipping, so -0.9 becomes 0 rather than
    // -1.
    return Clip((long long)v);
}

// Parameters of one channel's levels mapping: a and h are the input shadow and highlight, o and q
// the output shadow and highlight, and g the gamma. The defaults give the identity.
struct Levels {
    int a = 0, h = 255, o = 0, q = 255;
    float g = 1.0f;
};

// One slider value of one tone range; integer divisions truncate.
void SetRange(Levels &p, int range, int v)
{
    // Converts the slider percent to 0..255 steps with integer truncation: 20 → 51, -20 → -51, 100
    // → 255.
    int s = v * 255 / 100;
    // In the shadows, a positive value raises the output shadow o and a negative one raises the
    // input shadow a. The other member of the pair goes negative and is clamped to 0.
    if (range == 0) {
        int a = -s, o = s;
        // Keeps a within 0..254 and below h, so the input span h-a that LevelsOf divides by stays
        // positive; -100 gives a=255, which becomes 254.
        a = a < 0 ? 0 : a >= 255 ? 254 : a;
        p.a = a >= p.h ? p.h - 1 : a;
        // o likewise stays within 0..254 and below q, so the output span d stays positive.
        o = o < 0 ? 0 : o >= 255 ? 254 : o;
        p.o = o >= p.q ? p.q - 1 : o;
    } else if (range == 1) {
        // Midtones set only the gamma. 50 gives 1-0.45 = 0.55, which brightens; -50 gives 1/0.55,
        // about 1.818. The double is rounded to float.
        p.g = v >= 0 ? float(1 - 0.009 * v) : float(1 / (1 + 0.009 * v));
    } else {
        // In the highlights, a positive value lowers the input highlight h and a negative value
        // lowers the output highlight q. For example, 20 gives h=204 and q=306, and q is then
        // clamped to 255.
        int h = 255 - s, q = s + 255;
        // h and q stay within 1..255 and above the a and o already in p, so the result depends on
        // the order in which the ranges are set.
        h = h <= 0 ? 1 : h > 255 ? 255 : h;
        p.h = h <= p.a ? p.a + 1 : h;
        q = q <= 0 ? 1 : q > 255 ? 255 : q;
        p.q = q <= p.o ? p.o + 1 : q;
    }
}

// The output always lies between the output shadow and highlight.
uint8_t LevelsOf(int x, const Levels &p)
{
    // Neutral parameters return the input unchanged, matching the identity tables the dialogs
    // start from after a reset.
    if (p.a == 0 && p.h == 255 && p.o == 0 && p.q == 255 && p.g == 1.0f)
        return uint8_t(x);
    // d is the output span, c scales the input span onto it, and e moves a onto o. For shadows +20
    // (o=51): c = 204/255 = 0.8 and e = -51, so x=16 gives 12.8+51 = 63.8, which truncates to 63.
    float d = float(p.q - p.o);
    float c = d / float(p.h - p.a);
    float e = float(p.a * c - p.o);
    // The linear part is computed in double and truncated; results at or beyond either end skip
    // the gamma step.
    long long v = (long long)(x * (double)c - e);
    if (v <= 0)
        v = 0;
    else if (v >= 255)
        v = 255;
    else if (p.g != 1.0f)
        v = (long long)(pow(v / (double)d, (double)p.g) * d + 0.5);
    // The final clamp into [o, q] is the bound the combining test asserts for every entry.
    return uint8_t(v < p.o ? p.o : v > p.q ? p.q : v);
}

// ---- driving a dialog ----

void Type(HWND dialog, int control, const char *text)
{
    // SetDlgItemTextA replaces the whole text at once and makes the edit notify the dialog of the
    // change, as typing would, so a value takes effect without key messages.
    SetDlgItemTextA(dialog, control, text);
}

void Press(HWND dialog, int control)
{
    // BM_CLICK makes the button send the dialog the same WM_COMMAND a mouse click would.
    SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
}

void Scroll(HWND dialog, int bar, int code, int position = 0)
{
    // The thumb position travels in the high word as a 16-bit value, so -80 arrives as 0xFFB0 and
    // must be read back as signed. lParam names the bar control, as it does for a scroll bar
    // control's own notifications.
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(code, WORD(short(position))),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, bar)));
}

std::string Text(HWND dialog, int control)
{
    // Reads the text as UTF-8 so it compares directly with the UTF-8 literals in the tests.
    return WindowTextUtf8(GetDlgItem(dialog, control));
}

int BarPosition(HWND dialog, int bar)
{
    // SB_CTL reads the position of the scroll bar control itself, not of a window's standard bar.
    return GetScrollPos(GetDlgItem(dialog, bar), SB_CTL);
}

std::vector<uint8_t> Tables()
{
    // Copies the tables of every mode, so a test can compare before and after as a whole,
    // including modes that must not change.
    return std::vector<uint8_t>(ToneState.ToneTables, ToneState.ToneTables + TONE_TABLES_SIZE);
}

std::vector<uint8_t> ModeBytes(int mode)
{
    // Copies one mode's MODE_TABLE_SIZE bytes, so later changes to the tables do not show in the
    // copy.
    return std::vector<uint8_t>(ModeTable(mode), ModeTable(mode) + MODE_TABLE_SIZE);
}

// Tables that are not the identity anywhere near: an earlier adjustment.
void NonIdentityTables(uint32_t seed)
{
    // Random bytes stand for an earlier adjustment, so composition with the old tables shows in
    // every entry. The seed gives each case its own contents.
    std::vector<uint8_t> bytes = RandomBytes(TONE_TABLES_SIZE, seed);
    memcpy(ToneState.ToneTables, bytes.data(), TONE_TABLES_SIZE);
}

// Filled by CountPreview, which SetUp installs as PreviewRedraw. Tests read how many redraws a
// dialog requested and for which window.
int PreviewRequests;
HWND PreviewOwner;
void CountPreview(HWND owner)
{
    PreviewRequests++;
    PreviewOwner = owner;
}

// Runs each dialog directly under a plain owner window, with no main dialog. Scan settings and
// tone defaults are reset around each test and the scan settings are restored afterwards.
class ToneDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        // Saved whole so TearDown can restore any mode a test chooses.
        saved = ScanSettings;
        ScanSettings.Mode = MODE_COLOUR;
        ResetToneDefaults();
        // Replaces the redraw hook, so a Preview is counted instead of redrawing a pane that does
        // not exist here.
        PreviewRedraw = CountPreview;
        PreviewRequests = 0;
        PreviewOwner = nullptr;
        // A visible owner placed to the right; the placement test expects positions worked out
        // from the screen's size, not from this window.
        owner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 20, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        // Destroyed before the hook and the defaults are reset, after any dialog it owned has
        // ended.
        DestroyWindow(owner);
        PreviewRedraw = nullptr;
        ResetToneDefaults();
        ScanSettings = saved;
    }
    // Runs dialog `id` with the script inside its loop; the script must end it.
    void Run(int id, const std::function<void(HWND)> &script)
    {
        // Pairs each dialog id with its procedure and its Preview button id, which is the control
        // passed to RunModalScript.
        static const struct {
            int id;
            DLGPROC procedure;
            int control;
        } kDialogs[] = {{DIALOG_BRIGHTNESS_CONTRAST, BrigCont, ID_BC_PREVIEW},
                        {DIALOG_COLOUR_BALANCE, Balance, ID_CB_PREVIEW},
                        {DIALOG_HUE_SATURATION, HueSat, ID_HS_PREVIEW}};
        // Only ids listed in this table run anything.
        for (auto &d : kDialogs)
            if (d.id == id) {
                // -2 marks a dialog call that never returned, as distinct from the 0 every ending
                // must give.
                INT_PTR result = -2;
                HWND seen = RunModalScript(
                    d.control, [&] { result = RunModalDialog(d.id, owner, d.procedure); },
                    [&](HWND dialog) {
                        script(dialog);
                        // Checked right after the script. A dialog that is gone or hidden has
                        // ended, which lets tests tell OK and Cancel from Preview, which leaves
                        // the dialog shown.
                        ended = !IsWindow(dialog) || !IsWindowVisible(dialog);
                    });
                ASSERT_NE(seen, nullptr) << "dialog " << id << " never showed";
                // OK, Cancel and the close box all return 0 here, so only the tables can tell
                // those endings apart.
                EXPECT_EQ(result, 0) << "every ending gives 0";
            }
    }
    // Opening with values typed and OK pressed.
    void Confirm(int id, const std::function<void(HWND)> &typing)
    {
        // The values are typed before OK is pressed, so OK itself validates and applies them.
        Run(id, [&](HWND dialog) {
            typing(dialog);
            Press(dialog, IDOK);
        });
        EXPECT_TRUE(ended) << "OK ends the dialog";
    }
    std::string BoxTexts()
    {
        // Joins every captured message box text, each followed by "|", so a single warning reads
        // as its text and one "|".
        std::string all;
        for (const CapturedBox &box : boxes.boxes())
            all += box.text + "|";
        return all;
    }

    ScanSettingsRecord saved;
    HWND owner = nullptr;
    bool ended = false;
    MessageBoxCapture boxes;
};

// The templates: caption, size in dialog units, the controls' texts, plain
// radio buttons, and Preview as the default button.
TEST_F(ToneDialogs, TemplatesAsDescribed)
{
    // For each dialog: its caption, its client size in dialog units, texts that some child must
    // carry, the count of BS_RADIOBUTTON children, and the expected default button.
    struct {
        int id;
        const char *caption;
        int width, height;
        std::vector<std::string> texts;
        int radios;
        int preview;
    } dialogs[] = {
        {DIALOG_BRIGHTNESS_CONTRAST, "ブライト／コントラスト", 191, 79,
         {"ブライト(&B)", "コントラスト(&C)", ":", "%", "OK(&O)", "中止(&C)", "プレビュー(&P)"}, 0, ID_BC_PREVIEW},
        {DIALOG_COLOUR_BALANCE, "色バランス", 191, 105,
         {"シャドウ(&S)", "中間調(&M)", "ハイライト(&H)", "シアン", "マゼンタ", "イエロー", "赤", "緑", "青", "OK(&O)",
          "中止(&C)", "プレビュー(&P)"},
         3, ID_CB_PREVIEW},
        {DIALOG_HUE_SATURATION, "色相／彩度", 191, 120,
         {"色相(&H) :", "彩度(&S) :", "明るさ(&L) :", "マスター(&A)", "&R", "&Y", "&G", "&C", "&B", "&M", "OK(&O)",
          "中止(&C)", "プレビュー(&P)"},
         7, ID_HS_PREVIEW},
    };
    for (auto &d : dialogs) {
        SCOPED_TRACE(d.caption);
        Run(d.id, [&](HWND dialog) {
            EXPECT_EQ(WindowTextUtf8(dialog), d.caption);
            // MapDialogRect converts dialog units with this dialog's own font, so the client
            // rectangle must match it exactly.
            RECT units = {0, 0, d.width, d.height}, client;
            MapDialogRect(dialog, &units);
            GetClientRect(dialog, &client);
            EXPECT_EQ(client.right, units.right);
            EXPECT_EQ(client.bottom, units.bottom);
            std::vector<std::string> texts;
            int radios = 0;
            for (HWND child : ChildrenOf(dialog)) {
                texts.push_back(WindowTextUtf8(child));
                // BS_TYPEMASK isolates the button type; auto radio buttons are a different type
                // and are not counted.
                if (ClassOf(child) == "Button" && (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_RADIOBUTTON)
                    radios++;
            }
            // Each expected text must appear on some child; children with other texts are allowed.
            for (const std::string &text : d.texts)
                EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
            EXPECT_EQ(radios, d.radios) << "plain radio buttons";
            // DM_GETDEFID returns the default button's id in its low word.
            EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), d.preview);
            // Cancel ends each opening so the next dialog can run.
            Press(dialog, IDCANCEL);
        });
    }
}

// ---- brightness and contrast ----

TEST_F(ToneDialogs, BrightnessContrastFollowsItsTables)
{
    // Inputs near the ends and the midpoint, where truncation and clipping decide the output.
    const int inputs[] = {0, 1, 64, 96, 127, 128, 159, 160, 200, 255};
    // Each row gives b, c and the expected output for each input. b=100, c=0 adds 192, so 0 → 192
    // and 64 → 256, which is clipped to 255.
    struct {
        int b, c;
        int out[10];
    } rows[] = {
        {100, 0, {192, 193, 255, 255, 255, 255, 255, 255, 255, 255}},
        {-100, 0, {0, 0, 0, 0, 0, 0, 0, 0, 8, 63}},
        {0, 100, {0, 0, 0, 0, 124, 128, 252, 255, 255, 255}},
        {0, -100, {96, 96, 112, 120, 127, 128, 135, 136, 146, 159}},
        {50, 50, {0, 0, 136, 216, 255, 255, 255, 255, 255, 255}},
        {10, 0, {19, 20, 83, 115, 146, 147, 178, 179, 219, 255}},
        {0, 10, {0, 0, 70, 112, 152, 153, 194, 195, 247, 255}},
        {-30, -30, {0, 0, 4, 21, 38, 38, 54, 55, 76, 105}},
    };
    for (auto &r : rows) {
        uint8_t mapping[256];
        // The library's mapping for the same pair, checked against both the row and the reference.
        BrightnessContrastMapping(r.b, r.c, mapping);
        for (int i = 0; i < 10; i++) {
            EXPECT_EQ(BrightnessContrastOf(inputs[i], r.b, r.c), r.out[i]) << r.b << "/" << r.c << " at " << inputs[i];
            EXPECT_EQ(mapping[inputs[i]], r.out[i]) << r.b << "/" << r.c << " at " << inputs[i];
        }
    }
    // Then every fifth step of both sliders, 41×41 pairs over all 256 inputs, with no entry
    // allowed to differ.
    int differing = 0;
    for (int b = -100; b <= 100; b += 5)
        for (int c = -100; c <= 100; c += 5) {
            uint8_t mapping[256];
            BrightnessContrastMapping(b, c, mapping);
            for (int x = 0; x < 256; x++)
                differing += mapping[x] != BrightnessContrastOf(x, b, c);
        }
    EXPECT_EQ(differing, 0);
}

// Through the dialog: typed values and OK compose the mapping after the
// tables found on opening, in the current mode's table only.
TEST_F(ToneDialogs, BrightnessContrastComposesInEveryMode)
{
    // fromIdentity chooses whether the dialog finds reset tables or random ones. The seed
    // mode×1000+b differs between cases.
    struct {
        int mode, b, c;
        bool fromIdentity;
    } cases[] = {
        {MODE_COLOUR, 37, -12, false}, {MODE_COLOUR, -55, 70, true}, {MODE_GREY, -55, 70, false},
        {MODE_GREY, 37, -12, true},    {MODE_BW, 37, 0, false},      {MODE_COLOUR, 0, 0, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.b << "/" << c.c);
        ScanSettings.Mode = c.mode;
        if (c.fromIdentity)
            ResetToneState();
        else
            NonIdentityTables(uint32_t(c.mode * 1000 + c.b));
        std::vector<uint8_t> before = Tables();
        bool contrastEnabled = true;
        // Both fields read "0" on each opening, so the typed values are not added to earlier ones.
        Confirm(DIALOG_BRIGHTNESS_CONTRAST, [&](HWND dialog) {
            EXPECT_EQ(Text(dialog, ID_BC_BRIGHTNESS), "0");
            EXPECT_EQ(Text(dialog, ID_BC_CONTRAST), "0");
            // Read inside the script, while the dialog still exists.
            contrastEnabled = IsWindowEnabled(GetDlgItem(dialog, ID_BC_CONTRAST)) &&
                              IsWindowEnabled(GetDlgItem(dialog, ID_BC_CONTRAST_BAR));
            Type(dialog, ID_BC_BRIGHTNESS, std::to_string(c.b).c_str());
            // Black and white disables contrast, so only brightness is typed; c is 0 in that case.
            if (c.mode != MODE_BW)
                Type(dialog, ID_BC_CONTRAST, std::to_string(c.c).c_str());
        });
        EXPECT_EQ(contrastEnabled, c.mode != MODE_BW) << "black and white has no contrast";
        // Applies the typed mapping to each old entry of the current mode only, so new =
        // mapping(old); the other modes keep their bytes.
        std::vector<uint8_t> want = before;
        for (int i = 0; i < MODE_TABLE_SIZE; i++) {
            uint8_t &entry = want[c.mode * MODE_TABLE_SIZE + i];
            entry = BrightnessContrastOf(entry, c.b, c.c);
        }
        EXPECT_EQ(Tables(), want) << "only the current mode's four tables change";
    }
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

TEST_F(ToneDialogs, TwoConfirmedOpeningsCompose)
{
    // Contrast 10 twice: 128 gives (128−9.6)×1.3 = 153.92, which truncates to 153, and then
    // (153−9.6)×1.3 = 186.42, which truncates to 186.
    for (int round = 0; round < 2; round++)
        Confirm(DIALOG_BRIGHTNESS_CONTRAST, [](HWND dialog) { Type(dialog, ID_BC_CONTRAST, "10"); });
    EXPECT_EQ(ModeTable(MODE_COLOUR)[128], 186) << "contrast +10 twice";
    // A single contrast of 20 gives (128−19.2)×1.6 = 174.08, which truncates to 174. Two openings
    // therefore compose their mappings; they do not add their values.
    EXPECT_NE(ModeTable(MODE_COLOUR)[128], BrightnessContrastOf(128, 0, 20));
    for (int i = 0; i < MODE_TABLE_SIZE; i++)
        ASSERT_EQ(ModeTable(MODE_COLOUR)[i], BrightnessContrastOf(BrightnessContrastOf(i % 256, 0, 10), 0, 10)) << i;

    // From the identity, -100 then +100: 255 becomes 159.75, truncated to 159, then (159−96)×4 =
    // 252. Meanwhile 0, 64, 128 and 192 come back exactly.
    ResetToneState();
    Confirm(DIALOG_BRIGHTNESS_CONTRAST, [](HWND dialog) { Type(dialog, ID_BC_CONTRAST, "-100"); });
    Confirm(DIALOG_BRIGHTNESS_CONTRAST, [](HWND dialog) { Type(dialog, ID_BC_CONTRAST, "100"); });
    const uint8_t *red = ModeTable(MODE_COLOUR);
    EXPECT_EQ(std::vector<int>({red[0], red[64], red[128], red[192], red[255]}),
              std::vector<int>({0, 64, 128, 192, 252}));
}

// Every scroll code moves the value within -100 to 100 and writes it into
// the edit; the edit moves the bar.
TEST_F(ToneDialogs, TypingAndEveryScrollCode)
{
    // Each step starts from the value the previous one left: 37, line left 36, line right 37, page
    // left 27 (a page is 10), page right 37. At the ends, line and page steps stay at -100 or 100,
    // and SB_ENDSCROLL changes nothing.
    struct {
        int code, thumb;
        int want;
    } steps[] = {
        {SB_LINELEFT, 0, 36}, {SB_LINERIGHT, 0, 37},     {SB_PAGELEFT, 0, 27},  {SB_PAGERIGHT, 0, 37},
        {SB_THUMBPOSITION, -80, -80}, {SB_THUMBTRACK, 12, 12}, {SB_LEFT, 0, -100}, {SB_LINELEFT, 0, -100},
        {SB_PAGELEFT, 0, -100}, {SB_RIGHT, 0, 100},      {SB_PAGERIGHT, 0, 100}, {SB_ENDSCROLL, 0, 100},
    };
    Confirm(DIALOG_BRIGHTNESS_CONTRAST, [&](HWND dialog) {
        for (int bar : {ID_BC_BRIGHTNESS_BAR, ID_BC_CONTRAST_BAR}) {
            // Each edit's id follows its bar's id.
            int edit = bar + 1;
            int low = 0, high = 0;
            GetScrollRange(GetDlgItem(dialog, bar), SB_CTL, &low, &high);
            EXPECT_EQ(low, -100);
            EXPECT_EQ(high, 100);
            // Typing sets the bar, so the scroll steps start from 37 on both bars.
            Type(dialog, edit, "37");
            EXPECT_EQ(BarPosition(dialog, bar), 37);
            for (auto &s : steps) {
                Scroll(dialog, bar, s.code, s.thumb);
                EXPECT_EQ(Text(dialog, edit), std::to_string(s.want)) << "code " << s.code;
                EXPECT_EQ(BarPosition(dialog, bar), s.want) << "code " << s.code;
            }
            // Leaves both sliders at -7, so OK applies brightness -7 and contrast -7, which the
            // check below compares with the reference applied to each index.
            Scroll(dialog, bar, SB_THUMBTRACK, -7);
        }
    });
    for (int x = 0; x < 256; x++)
        ASSERT_EQ(ModeTable(MODE_COLOUR)[x], BrightnessContrastOf(x, -7, -7)) << x;
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

// A number out of range warns once as it is typed; letters wait silently,
// and stop Preview and OK with one warning each. Nothing changes meanwhile.
TEST_F(ToneDialogs, BadValuesWarnOnceAndChangeNothing)
{
    // Random tables make any accidental change visible.
    NonIdentityTables(7);
    const std::vector<uint8_t> before = Tables();
    struct {
        int control;
        const char *text;
        size_t typingBoxes;
    } cases[] = {{ID_BC_BRIGHTNESS, "150", 1}, {ID_BC_CONTRAST, "-101", 1}, {ID_BC_BRIGHTNESS, "1a", 0},
                 {ID_BC_CONTRAST, "x", 0}};
    Run(DIALOG_BRIGHTNESS_CONTRAST, [&](HWND dialog) {
        // Brightness is set to 20 first, so a bad value must leave the bar where the last good
        // value put it.
        Type(dialog, ID_BC_BRIGHTNESS, "20");
        for (auto &c : cases) {
            SCOPED_TRACE(c.text);
            boxes.clear();
            Type(dialog, c.control, c.text);
            EXPECT_EQ(boxes.boxes().size(), c.typingBoxes) << BoxTexts();
            // A bar's id is one below its edit's id. Bad text leaves the brightness bar at 20 and
            // the contrast bar at its opening 0.
            EXPECT_EQ(BarPosition(dialog, c.control - 1), c.control == ID_BC_BRIGHTNESS ? 20 : 0);
            for (int button : {int(ID_BC_PREVIEW), IDOK}) {
                boxes.clear();
                Press(dialog, button);
                // Each button must show exactly one warning, keep the dialog open, leave every
                // table as it was and request no preview.
                EXPECT_EQ(BoxTexts(), "値が不正です|") << "button " << button;
                EXPECT_TRUE(IsWindowVisible(dialog));
                EXPECT_EQ(Tables(), before);
                EXPECT_EQ(PreviewRequests, 0);
            }
            // Puts a valid value back, so the next case starts with both fields good.
            Type(dialog, c.control, c.control == ID_BC_BRIGHTNESS ? "20" : "0");
        }
        boxes.clear();
        // With both fields valid again, Cancel raises no box.
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

// Enter presses the default button, Preview: the tables change and the
// owner is asked to redraw, the dialog stays; Cancel then restores them.
TEST_F(ToneDialogs, EnterPreviewsAndCancelRestores)
{
    // Random tables make both the composition and the restoration visible.
    NonIdentityTables(11);
    const std::vector<uint8_t> before = Tables();
    bool openAfterEnter = false;
    std::vector<uint8_t> previewed;
    RECT placed = {};
    Run(DIALOG_BRIGHTNESS_CONTRAST, [&](HWND dialog) {
        // Position recorded at the start of the script, before any change.
        GetWindowRect(dialog, &placed);
        Type(dialog, ID_BC_BRIGHTNESS, "-45");
        // Focus goes into an edit, so Return reaches the dialog through an ordinary control.
        SetFocus(GetDlgItem(dialog, ID_BC_BRIGHTNESS));
        // Posted rather than sent, so they pass through the dialog's own loop, which turns Return
        // into a press of the default button. The up message's high bits mark a key that was down
        // and is being released.
        PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageA(GetFocus(), WM_KEYUP, VK_RETURN, 0xC01C0001);
        // Runs the dialog's loop until the posted keys are handled.
        PumpModal(dialog);
        openAfterEnter = IsWindowVisible(dialog) != 0;
        // Snapshot while the dialog is open, between the preview and Cancel.
        previewed = ModeBytes(MODE_COLOUR);
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(openAfterEnter) << "Enter is not OK";
    EXPECT_EQ(PreviewRequests, 1);
    EXPECT_EQ(PreviewOwner, owner);
    for (int i = 0; i < MODE_TABLE_SIZE; i++)
        ASSERT_EQ(previewed[i], BrightnessContrastOf(before[i], -45, 0)) << i;
    EXPECT_EQ(Tables(), before) << "cancel after preview";
    // Left of the main dialog: centred down the screen; 4.12 centres it on a
    // quarter of the screen's width, 4.12X puts it at the left edge.
    int width = placed.right - placed.left, height = placed.bottom - placed.top;
    // DS_BUILD_X decides the x position; the y position centres the dialog down the screen.
    EXPECT_EQ(placed.left, DS_BUILD_X ? 2 : GetSystemMetrics(SM_CXSCREEN) / 4 - width / 2);
    EXPECT_EQ(placed.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);

    // The close box restores as Cancel does.
    Run(DIALOG_BRIGHTNESS_CONTRAST, [&](HWND dialog) {
        Type(dialog, ID_BC_CONTRAST, "60");
        Press(dialog, ID_BC_PREVIEW);
        // SC_CLOSE reaches the dialog as the system command a click on the close box sends.
        SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

// ---- colour balance ----

TEST_F(ToneDialogs, BalanceFollowsItsTables)
{
    const int inputs[] = {0, 16, 64, 128, 192, 255};
    // Each row gives a tone range (0 shadows, 1 midtones, 2 highlights), a cyan-red value and
    // red's expected outputs. Shadows -20 sends 64 to 64×1.25−63.75 = 16.25, which truncates to
    // 16.
    struct {
        int range, value;
        int out[6];
    } rows[] = {
        {0, 20, {51, 63, 102, 153, 204, 255}},  {0, -20, {0, 0, 16, 96, 176, 255}},
        {1, 50, {0, 56, 119, 175, 218, 255}},   {1, -50, {0, 2, 21, 73, 152, 255}},
        {1, -30, {0, 6, 38, 99, 173, 255}},     {2, 20, {0, 20, 80, 160, 240, 255}},
        {2, -20, {0, 12, 51, 102, 153, 204}},
    };
    // One opening: each row previewed from the identity the dialog found,
    // then set back to 0.
    std::vector<std::vector<uint8_t>> previewed;
    // Confirm ends with OK after the extremes below, so the final table holds the extremes, not
    // the rows.
    Confirm(DIALOG_COLOUR_BALANCE, [&](HWND dialog) {
        // Shadows is the range selected on opening.
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_CB_SHADOWS), BST_CHECKED);
        for (auto &r : rows) {
            // Radio ids run shadows, midtones, highlights in order, so ID_CB_SHADOWS + range
            // selects the row's range.
            Press(dialog, ID_CB_SHADOWS + r.range);
            EXPECT_EQ(IsDlgButtonChecked(dialog, ID_CB_SHADOWS + r.range), BST_CHECKED);
            Type(dialog, ID_CB_CYAN_RED, std::to_string(r.value).c_str());
            Press(dialog, ID_CB_PREVIEW);
            previewed.push_back(ModeBytes(MODE_COLOUR));
            // Set back to 0 before the next row, so each preview starts from the identity again.
            Type(dialog, ID_CB_CYAN_RED, "0");
        }
        // The extremes: a whole channel goes to black, or to white.
        Press(dialog, ID_CB_SHADOWS);
        // -100 in the shadows gives s = -255 and an input shadow of 255, clamped to 254. Green
        // inputs up to 254 map to 0, and only 255 stays at 255.
        Type(dialog, ID_CB_MAGENTA_GREEN, "-100");
        Press(dialog, ID_CB_HIGHLIGHTS);
        // +100 in the highlights gives an input highlight of 0, raised to 1, so every blue input
        // above 0 maps to 255.
        Type(dialog, ID_CB_YELLOW_BLUE, "100");
    });
    ASSERT_EQ(previewed.size(), sizeof rows / sizeof rows[0]);
    for (size_t n = 0; n < previewed.size(); n++) {
        auto &r = rows[n];
        SCOPED_TRACE(testing::Message() << "range " << r.range << " value " << r.value);
        const uint8_t *table = previewed[n].data();
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(table[inputs[i]], r.out[i]) << "input " << inputs[i];
        Levels p;
        // Reference levels for the same single range and value. Green and blue must stay the
        // identity because only cyan-red moved.
        SetRange(p, r.range, r.value);
        for (int x = 0; x < 256; x++) {
            ASSERT_EQ(table[x], LevelsOf(x, p)) << x;
            ASSERT_EQ(table[256 + x], x) << "green stays";
            ASSERT_EQ(table[512 + x], x) << "blue stays";
        }
    }
    const uint8_t *table = ModeTable(MODE_COLOUR);
    for (int x = 0; x < 256; x++) {
        ASSERT_EQ(table[x], x) << "red back at 0";
        ASSERT_EQ(table[256 + x], x < 255 ? 0 : 255) << x;
        ASSERT_EQ(table[512 + x], x > 0 ? 255 : 0) << x;
        // The fourth table is checked only after OK, when it holds a copy of blue.
        ASSERT_EQ(table[768 + x], table[512 + x]) << "table 3 copies blue on OK";
    }
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

// All three ranges of all three sliders, typed and scrolled, switching
// ranges back and forth, after an earlier adjustment: each channel gets
// one levels mapping, its outputs within the output limits it set.
TEST_F(ToneDialogs, BalanceRangesCombinePerChannel)
{
    // Values are indexed [range][slider]; slider d drives channel d: red, green, then blue.
    const int values[3][3] = {{20, -30, 45}, {-40, 25, 0}, {15, 70, -60}};   // [range][slider]
    const int edits[3] = {ID_CB_CYAN_RED, ID_CB_MAGENTA_GREEN, ID_CB_YELLOW_BLUE};
    NonIdentityTables(23);
    const std::vector<uint8_t> before = Tables();
    std::vector<std::string> shownAgain;
    Confirm(DIALOG_COLOUR_BALANCE, [&](HWND dialog) {
        // Visits highlights, shadows, midtones. In each, "5" is typed and then the thumb is moved,
        // so the scroll must replace the typed value.
        for (int range : {2, 0, 1}) {
            Press(dialog, ID_CB_SHADOWS + range);
            for (int s = 0; s < 3; s++) {
                Type(dialog, edits[s], "5");
                Scroll(dialog, edits[s] - 1, SB_THUMBPOSITION, values[range][s]);
            }
        }
        // Uses another order and presses each range again before reading, so switching ranges must
        // bring back each range's own three values.
        for (int range : {0, 2, 1})
            for (int s = 0; s < 3; s++) {
                Press(dialog, ID_CB_SHADOWS + range);
                shownAgain.push_back(Text(dialog, edits[s]));
                EXPECT_EQ(BarPosition(dialog, edits[s] - 1), values[range][s]);
                EXPECT_EQ(IsDlgButtonChecked(dialog, ID_CB_SHADOWS + range), BST_CHECKED);
                // Selecting one range must clear the radio button of the next range.
                EXPECT_EQ(IsDlgButtonChecked(dialog, ID_CB_SHADOWS + (range + 1) % 3), BST_UNCHECKED);
            }
    });
    // The order follows the reading loop: shadows, then highlights, then midtones.
    EXPECT_EQ(shownAgain, (std::vector<std::string>{"20", "-30", "45", "15", "70", "-60", "-40", "25", "0"}));
    for (int d = 0; d < 3; d++) {
        Levels p;
        // Applied in the order the dialog received them, because SetRange clamps against the
        // values already set.
        for (int range : {2, 0, 1})
            SetRange(p, range, values[range][d]);
        for (int x = 0; x < 256; x++) {
            uint8_t got = ModeTable(MODE_COLOUR)[d * 256 + x];
            // Each channel is the levels mapping of the earlier adjustment's entries, so new =
            // levels(old).
            ASSERT_EQ(got, LevelsOf(before[d * 256 + x], p)) << "channel " << d << " entry " << x;
            ASSERT_GE(got, p.o);
            ASSERT_LE(got, p.q);
        }
    }
    EXPECT_EQ(0, memcmp(ModeTable(MODE_COLOUR) + 768, ModeTable(MODE_COLOUR) + 512, 256));
    // Two tables' worth from the grey mode on match the saved copy at the same offset, so the
    // other modes were not touched.
    EXPECT_EQ(0, memcmp(ModeTable(MODE_GREY), before.data() + MODE_TABLE_SIZE, 2 * MODE_TABLE_SIZE));
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();

    // Preview and cancel leave the tables as they were.
    const std::vector<uint8_t> confirmed = Tables();
    Run(DIALOG_COLOUR_BALANCE, [&](HWND dialog) {
        Type(dialog, ID_CB_CYAN_RED, "99");
        Press(dialog, ID_CB_PREVIEW);
        EXPECT_NE(Tables(), confirmed);
        // Bad text after a good preview: Preview must warn rather than use the text.
        Type(dialog, ID_CB_CYAN_RED, "1z");
        Press(dialog, ID_CB_PREVIEW);
        EXPECT_EQ(BoxTexts(), "値が不正です|");
        Press(dialog, IDCANCEL);
    });
    // Only the first Preview in this test reached the hook; the one that warned did not.
    EXPECT_EQ(PreviewRequests, 1);
    EXPECT_EQ(Tables(), confirmed);
}

// ---- hue and saturation ----

// A swatch's inside, inside its frame.
std::vector<COLORREF> SwatchColours(HWND dialog, int swatch)
{
    // Swatch ids follow ID_HS_FIRST_SWATCH in order.
    WindowPixels shot = CaptureWindow(GetDlgItem(dialog, ID_HS_FIRST_SWATCH + swatch), false);
    std::vector<COLORREF> colours;
    // A two-pixel margin skips the frame, and columns past HS_SWATCH_PIXELS are not read.
    for (int y = 2; y < shot.height - 2; y++)
        for (int x = 2; x < shot.width - 2 && x <= HS_SWATCH_PIXELS; x++)
            colours.push_back(shot.at(x, y));
    return colours;
}

bool AllOf(const std::vector<COLORREF> &colours, COLORREF want)
{
    for (COLORREF c : colours)
        if (c != want)
            return false;
    // An empty capture returns false, so it cannot pass as a match.
    return !colours.empty();
}

TEST_F(ToneDialogs, HueSaturationSwatchesShowTheValuesEntered)
{
    std::vector<COLORREF> red, yellow, greys[6];
    bool redAtOpening = false, entriesDisabled = true, masterKept = false;
    int hueRangeLow = 0, hueRangeHigh = 0;
    Run(DIALOG_HUE_SATURATION, [&](HWND dialog) {
        // Paints the dialog before the swatches are read.
        UpdateWindow(dialog);
        redAtOpening = AllOf(SwatchColours(dialog, 0), RGB(255, 0, 0));
        for (int id = ID_HS_RED; id <= ID_HS_MAGENTA; id++)
            entriesDisabled = entriesDisabled && !IsWindowEnabled(GetDlgItem(dialog, id));
        // ID_HS_RED + 1 is one of the disabled entries; pressing it must leave Master selected.
        Press(dialog, ID_HS_RED + 1);
        masterKept = IsDlgButtonChecked(dialog, ID_HS_MASTER) == BST_CHECKED &&
                     IsDlgButtonChecked(dialog, ID_HS_RED + 1) == BST_UNCHECKED;
        GetScrollRange(GetDlgItem(dialog, ID_HS_HUE_BAR), SB_CTL, &hueRangeLow, &hueRangeHigh);
        // A hue of 180 turns each swatch half way round the colour wheel.
        Type(dialog, ID_HS_HUE, "180");
        red = SwatchColours(dialog, 0);
        yellow = SwatchColours(dialog, 1);
        // A full repaint, so the screenshot shows the new colours.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(dialog, "hue-saturation");
        // Hue back to 0 and saturation to its minimum must leave every swatch grey.
        Scroll(dialog, ID_HS_HUE_BAR, SB_THUMBPOSITION, 0);
        Scroll(dialog, ID_HS_SATURATION_BAR, SB_LEFT);
        for (int s = 0; s < HS_SWATCH_COUNT; s++)
            greys[s] = SwatchColours(dialog, s);
        // 181 is beyond the hue bar's range and gives the single warning checked at the end.
        Type(dialog, ID_HS_HUE, "181");
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(redAtOpening);
    EXPECT_TRUE(entriesDisabled);
    EXPECT_TRUE(masterKept) << "a disabled entry cannot be chosen";
    EXPECT_EQ(hueRangeLow, -180);
    EXPECT_EQ(hueRangeHigh, 180);
    EXPECT_TRUE(AllOf(red, RGB(0, 255, 255))) << "red turned half round is cyan";
    EXPECT_TRUE(AllOf(yellow, RGB(0, 0, 255))) << "yellow turned half round is blue";
    for (int s = 0; s < HS_SWATCH_COUNT; s++) {
        ASSERT_FALSE(greys[s].empty());
        for (COLORREF c : greys[s])
            EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << "swatch " << s;
    }
    EXPECT_EQ(BoxTexts(), "値が不正です|") << "181 is beyond the master hue";
}

// The values entered add to the stored ones; Preview shows the sums without
// storing them, Cancel returns to what is stored, and a sum beyond a range
// is limited to it when stored.
TEST_F(ToneDialogs, HueSaturationAddsToTheStoredValues)
{
    // Every entry's stored saturation becomes 15.
    SetAllHueSat(0, 15, 0);   // as automatic tone leaves them
    const std::vector<uint8_t> tables = Tables();
    // Each entry holds two-byte fields, six bytes per entry; f=0 is hue and f=1 is saturation, as
    // the checks below read them.
    auto field = [](int entry, int f) {
        const uint8_t *p = ToneState.HueSatRecord + entry * 6 + f * 2;
        return std::vector<int>({p[0], p[1]});
    };
    Confirm(DIALOG_HUE_SATURATION, [](HWND dialog) {
        Type(dialog, ID_HS_HUE, "-30");
        Type(dialog, ID_HS_SATURATION, "25");
    });
    // The hue field's stored bytes are compared exactly as stored.
    EXPECT_EQ(field(0, 0), std::vector<int>({0xE2, 0x3F}));
    // Saturation 15 + 25 = 40.
    EXPECT_EQ(field(0, 1), std::vector<int>({40, 0}));
    EXPECT_EQ(HueSatValues.Hue[0], -30);
    EXPECT_EQ(HueSatValues.Saturation[0], 40);
    // Only the master entry takes the typed values; entries from 1 on keep their stored 15.
    for (int e = 1; e < HUESAT_ENTRY_COUNT; e++)
        EXPECT_EQ(HueSatValues.Saturation[e], 15) << "entry " << e << " keeps what is stored";

    // A copy of the record, to show that Preview and Cancel leave it untouched.
    std::vector<uint8_t> record(ToneState.HueSatRecord, ToneState.HueSatRecord + HUESAT_RECORD_SIZE);
    int previewedHue = 0;
    Run(DIALOG_HUE_SATURATION, [&](HWND dialog) {
        Type(dialog, ID_HS_HUE, "60");
        Press(dialog, ID_HS_PREVIEW);
        // Read while the dialog is open: stored -30 plus typed 60 gives 30.
        previewedHue = HueSatValues.Hue[0];
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(previewedHue, 30);
    EXPECT_EQ(PreviewRequests, 1);
    EXPECT_EQ(HueSatValues.Hue[0], -30) << "cancel decodes the record again";
    EXPECT_EQ(record, std::vector<uint8_t>(ToneState.HueSatRecord, ToneState.HueSatRecord + HUESAT_RECORD_SIZE));

    // Sums beyond the ranges are limited to them on OK.
    StoreHueSatEntry(0, 170, -90, 95);
    Confirm(DIALOG_HUE_SATURATION, [](HWND dialog) {
        Type(dialog, ID_HS_HUE, "30");
        Type(dialog, ID_HS_SATURATION, "-20");
        Type(dialog, ID_HS_LIGHTNESS, "10");
    });
    EXPECT_EQ(HueSatValues.Hue[0], 180);
    EXPECT_EQ(HueSatValues.Saturation[0], -100);
    EXPECT_EQ(HueSatValues.Lightness[0], 100);
    // Decoding the record again gives the limited values, so those are what was stored.
    DecodeHueSatValues();
    EXPECT_EQ(HueSatValues.Hue[0], 180);
    EXPECT_EQ(HueSatValues.Saturation[0], -100);
    EXPECT_EQ(HueSatValues.Lightness[0], 100);
    // The tables are compared with the copy taken right after SetAllHueSat.
    EXPECT_EQ(Tables(), tables) << "hue and saturation leave the tables alone";
    EXPECT_TRUE(boxes.boxes().empty()) << BoxTexts();
}

// Reading the map file decodes the record, so that a scan without the
// dialog applies the saved hue values; a missing file clears them.
TEST_F(ToneDialogs, ReadingTheMapFileDecodesTheRecord)
{
    const std::string path = MapFilePath();
    // Any existing map file is kept in memory and written back at the end.
    const std::string kept = ReadWholeFile(path);
    StoreHueSatEntry(0, -30, 40, -5);
    // The whole ToneState, record included, becomes the map file's contents.
    std::string block(reinterpret_cast<const char *>(&ToneState), sizeof ToneState);
    WriteWholeFile(path, block);
    // Clears the decoded values, so only ReadMapFile can bring them back.
    ResetToneDefaults();
    ASSERT_EQ(HueSatValues.Hue[0], 0);
    ReadMapFile();
    EXPECT_EQ(HueSatValues.Hue[0], -30);
    EXPECT_EQ(HueSatValues.Saturation[0], 40);
    EXPECT_EQ(HueSatValues.Lightness[0], -5);
    DeleteFileA(path.c_str());
    // With the file deleted, reading clears the values to 0.
    ReadMapFile();
    EXPECT_EQ(HueSatValues.Hue[0], 0);
    // Written back only if there was content; otherwise the file stays deleted.
    if (!kept.empty())
        WriteWholeFile(path, kept);
}

// ---- from the main dialog, over its preview pane ----

class ToneButtons : public ::testing::Test {
protected:
    // Opens the main dialog with a prescan in its pane. The tone dialogs are then opened with its
    // buttons, are owned by it, and redraw that pane.
    void SetUp() override
    {
        ASSERT_TRUE(AttachLibrary(GetModuleHandleA(nullptr)));
        AspiUnload();
        RemovePreviewFiles();
        ResetToneDefaults();
        ResetPixelTypeList();
        Job = JobFlags();
        saved = ScanSettings;
        // A fresh record: colour, 300 dpi, scaling 100, automatic on, and a selection from 100 to
        // 500 in each direction, 400 wide and long.
        ScanSettingsRecord s = {};
        s.Mode = MODE_COLOUR;
        s.Resolution = 300;
        s.XScaling = s.YScaling = 100;
        s.PrescanLength = 1100;
        s.Automatic = 1;
        s.Left = s.Top = 100;
        s.Right = s.Bottom = 500;
        s.Width = s.Length = 400;
        // The derived resolutions are filled in from the fields above before the record is
        // installed.
        DeriveEffectiveResolutions(s);
        ScanSettings = s;
        SourceState = 5;
        owner = CreateWindowA("STATIC", "application", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_TRUE(IdentifySimulatedScanner(sim));
        main = CreateModelessDialog(DIALOG_MAIN, owner, Setting);
        ASSERT_NE(main, nullptr);
        ShowWindow(main, SW_SHOW);
        SetActiveWindow(main);
        PumpMessages();
        // The prescan fills the pane with the image the tests compare.
        SendMessageA(GetDlgItem(main, ID_PRESCAN), BM_CLICK, 0, 0);
        PumpMessages();
    }
    void TearDown() override
    {
        // The main dialog is destroyed before its owner, and MainDialog is cleared after both.
        DestroyWindow(main);
        DestroyWindow(owner);
        ::MainDialog = nullptr;
        PreviewRedraw = nullptr;
        RemovePreviewFiles();
        AspiUnload();
        ResetToneDefaults();
        ScanSettings = saved;
    }
    // Presses a tone button of the main dialog and runs the script in the
    // dialog it opens.
    HWND Adjust(int button, int dialogControl, const std::function<void(HWND)> &script)
    {
        // Clicks the main dialog's button and runs the script in the dialog that opens; the
        // returned handle is what the callers check for null.
        return RunModalScript(
            dialogControl, [&] { SendMessageA(GetDlgItem(main, button), BM_CLICK, 0, 0); }, script);
    }
    WindowPixels PanePixels() { return CaptureWindow(GetDlgItem(main, CONTROL_PANE), false); }
    // Pixels of the image in the pane, away from the selection's outline,
    // must be `map` of the pixels before. Returns how many changed.
    int ExpectPaneMapped(const WindowPixels &before, const WindowPixels &after,
                         const std::function<COLORREF(COLORREF)> &map)
    {
        // Converts the selection rectangle into the pane's client coordinates, which are the
        // capture's coordinates.
        RECT sel = Pane.selection;
        OffsetRect(&sel, -Pane.pane.left, -Pane.pane.top);
        RECT outer = sel, inner = sel;
        // Skips pixels within 8 of the selection outline on either side.
        InflateRect(&outer, 8, 8);
        InflateRect(&inner, -8, -8);
        int compared = 0, wrong = 0, changed = 0;
        // Leaves margins of 3 at the left and top and 4 at the right, and omits the bottom 15% of
        // the pane.
        for (int y = 3; y < before.height * 85 / 100; y++)
            for (int x = 3; x < before.width - 4; x++) {
                POINT p = {x, y};
                if (PtInRect(&outer, p) && !PtInRect(&inner, p))
                    continue;
                // Each pixel is compared with the mapping of its own earlier value. changed counts
                // the pixels the mapping alters, so callers can require a visible change.
                COLORREF want = map(before.at(x, y));
                compared++;
                wrong += after.at(x, y) != want;
                changed += want != before.at(x, y);
            }
        // More than half the pane must be compared, so the exclusions cannot hide a failure.
        EXPECT_GT(compared, before.width * before.height / 2);
        EXPECT_EQ(wrong, 0) << "of " << compared << " pixels";
        return changed;
    }
    bool DefaultShown()
    {
        // True when the default tone box is both checked and disabled.
        return IsDlgButtonChecked(main, ID_DEFAULT_TONE) == BST_CHECKED &&
               !IsWindowEnabled(GetDlgItem(main, ID_DEFAULT_TONE));
    }

    ScanSettingsRecord saved;
    HWND owner = nullptr, main = nullptr;
    Simulator sim;
    MessageBoxCapture boxes;
};

// The bitmap buttons are 18 by 20 dialog units in the 4.12 layout (the 4.12X
// layout scales them as it scales the rest); the prescan marker takes the
// flip button's width and half its height; 795 is a plain black frame.
TEST_F(ToneButtons, BitmapButtonsAndThePaneFrame)
{
    RECT units = {0, 0, 18, 20};
    // The DS_BUILD_X layout uses 16 by 16 units.
    if (DS_BUILD_X)
        units = {0, 0, 16, 16};
    MapDialogRect(main, &units);
    for (int button : {ID_FLIP, ID_INVERT, ID_BRIGHTNESS, ID_CURVE, ID_LEVELS, ID_BALANCE, ID_HUESAT}) {
        RECT r = ChildRect(GetDlgItem(main, button));
        EXPECT_EQ(r.right - r.left, units.right) << button;
        EXPECT_EQ(r.bottom - r.top, units.bottom) << button;
    }
    // The marker is as wide as a button and half as high.
    EXPECT_EQ(Pane.markerWidth, units.right);
    EXPECT_EQ(Pane.markerHeight, units.bottom / 2);
    HWND frame = GetDlgItem(main, CONTROL_PANE_FRAME);
    EXPECT_EQ(ClassOf(frame), "Static");
    // SS_TYPEMASK isolates the static control's type.
    EXPECT_EQ(GetWindowLongA(frame, GWL_STYLE) & SS_TYPEMASK, SS_BLACKFRAME);
}

COLORREF MapChannels(COLORREF c, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    // Looks up each channel of a COLORREF in its own table.
    return RGB(red[GetRValue(c)], green[GetGValue(c)], blue[GetBValue(c)]);
}

// 740 and 743: Preview redraws the pane through the new tables, Cancel puts
// tables and pane back exactly, OK keeps them; the default button follows.
TEST_F(ToneButtons, TablesShowInThePaneUntilCancelled)
{
    const WindowPixels original = PanePixels();
    ASSERT_TRUE(DefaultShown());
    // Automatic tone gives way to the dialog before it opens.
    CheckDlgButton(main, ID_AUTO_TONE, BST_CHECKED);
    ScanSettings.Automatic = 0;
    int automaticInside = -1;
    bool autoBoxInside = true;
    HWND ownerInside = nullptr;
    WindowPixels previewed, cancelled;
    uint8_t mapping[256];
    // The same brightness and contrast as typed below, applied to all three channels.
    BrightnessContrastMapping(37, -12, mapping);
    HWND seen = Adjust(ID_BRIGHTNESS, ID_BC_PREVIEW, [&](HWND dialog) {
        automaticInside = ScanSettings.Automatic;
        autoBoxInside = IsDlgButtonChecked(main, ID_AUTO_TONE) == BST_CHECKED;
        // The dialog's owner must be the main dialog.
        ownerInside = GetWindow(dialog, GW_OWNER);
        SaveScreenshot(dialog, "brightness-contrast");
        Type(dialog, ID_BC_BRIGHTNESS, "37");
        Type(dialog, ID_BC_CONTRAST, "-12");
        Press(dialog, ID_BC_PREVIEW);
        previewed = PanePixels();
        Press(dialog, IDCANCEL);
    });
    ASSERT_NE(seen, nullptr) << "740 opened nothing";
    EXPECT_EQ(automaticInside, 1);
    EXPECT_FALSE(autoBoxInside);
    EXPECT_EQ(ownerInside, main);
    // More than 1000 compared pixels must change under the preview.
    EXPECT_GT(ExpectPaneMapped(original, previewed, [&](COLORREF c) { return MapChannels(c, mapping, mapping, mapping); }),
              1000);
    // After Cancel the pane must show the original pixels exactly.
    ExpectPaneMapped(original, PanePixels(), [](COLORREF c) { return c; });
    EXPECT_TRUE(ToneAtDefault(MODE_COLOUR));
    EXPECT_TRUE(DefaultShown());

    Adjust(ID_BRIGHTNESS, ID_BC_PREVIEW, [&](HWND dialog) {
        Type(dialog, ID_BC_BRIGHTNESS, "37");
        Type(dialog, ID_BC_CONTRAST, "-12");
        Press(dialog, IDOK);
    });
    const WindowPixels brightened = PanePixels();
    // After OK the pane keeps the mapping.
    ExpectPaneMapped(original, brightened, [&](COLORREF c) { return MapChannels(c, mapping, mapping, mapping); });
    EXPECT_FALSE(DefaultShown()) << "the tables are the user's own";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, ID_DEFAULT_TONE)));

    // Colour balance after it: red lifted in the shadows, blue lowered in
    // the highlights.
    LevelsParameters red = kNeutralLevels, blue = kNeutralLevels;
    // Shadows +30 on red and highlights -40 on blue, each from neutral levels. The neutral mapping
    // stands for green, which is left unchanged.
    SetBalanceParameters(&red, TONE_SHADOWS, 30);
    SetBalanceParameters(&blue, TONE_HIGHLIGHTS, -40);
    uint8_t redMap[256], blueMap[256], same[256];
    LevelsMapping(red, redMap);
    LevelsMapping(blue, blueMap);
    LevelsMapping(kNeutralLevels, same);
    // Cancel first, then OK. Both compare with the brightened pane, because Cancel put it back.
    for (bool confirm : {false, true}) {
        seen = Adjust(ID_BALANCE, ID_CB_PREVIEW, [&](HWND dialog) {
            if (confirm)
                SaveScreenshot(dialog, "colour-balance");
            Type(dialog, ID_CB_CYAN_RED, "30");
            // Cyan-red is typed in shadows, the range selected on opening; highlights are then
            // selected for yellow-blue.
            Press(dialog, ID_CB_HIGHLIGHTS);
            Type(dialog, ID_CB_YELLOW_BLUE, "-40");
            Press(dialog, ID_CB_PREVIEW);
            previewed = PanePixels();
            Press(dialog, confirm ? IDOK : IDCANCEL);
        });
        ASSERT_NE(seen, nullptr) << "743 opened nothing";
        auto balanced = [&](COLORREF c) { return MapChannels(c, redMap, same, blueMap); };
        EXPECT_GT(ExpectPaneMapped(brightened, previewed, balanced), 1000);
        if (confirm)
            ExpectPaneMapped(brightened, PanePixels(), balanced);
        else
            ExpectPaneMapped(brightened, PanePixels(), [](COLORREF c) { return c; });
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// 744: hue and saturation over the pane's pixels, per pixel as the preview
// applies them; Cancel puts the pane back; the record counts for the
// at-default test.
TEST_F(ToneButtons, HueAndSaturationShowInThePane)
{
    const WindowPixels original = PanePixels();
    WindowPixels previewed;
    // Reference: each pane colour goes through AdjustHueSat as one three-byte BGR pixel, and the
    // colour that comes back is the one the pane must show.
    auto turned = [](COLORREF c) {
        uint8_t pixel[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
        AdjustHueSat(pixel, 3, 1, 60, 120, 100, BYTE_ORDER_BGR);
        return RGB(pixel[2], pixel[1], pixel[0]);
    };
    for (bool confirm : {false, true}) {
        HWND seen = Adjust(ID_HUESAT, ID_HS_PREVIEW, [&](HWND dialog) {
            Type(dialog, ID_HS_HUE, "60");
            Type(dialog, ID_HS_SATURATION, "20");
            Press(dialog, ID_HS_PREVIEW);
            previewed = PanePixels();
            Press(dialog, confirm ? IDOK : IDCANCEL);
        });
        ASSERT_NE(seen, nullptr) << "744 opened nothing";
        EXPECT_GT(ExpectPaneMapped(original, previewed, turned), 1000);
        if (confirm) {
            ExpectPaneMapped(original, PanePixels(), turned);
            // After OK, the stored hue record alone keeps the tone from counting as default.
            EXPECT_FALSE(DefaultShown()) << "a hue record is no default";
        } else {
            ExpectPaneMapped(original, PanePixels(), [](COLORREF c) { return c; });
            EXPECT_TRUE(DefaultShown());
        }
    }
    SaveScreenshot(main, "hue-saturation-applied");
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
