/*
 * Turns the command line into an Options record through the kOptions table. Each entry pairs an
 * option name with how it takes a value, its help text and an apply function that checks the text
 * and writes the fields. OptionsParse hands each argument to ParseOne, which finds the entry by
 * its name up to any '=' and passes on the value after '=' or the next argument. The expected
 * order is OptionsDefaults, then OptionsParse, then OptionsCheck for rules that span several
 * options; OptionsHelp prints from the same table. Numbers go through hand-written decimal
 * parsers, and ParseFix32 turns decimals into 16.16 fixed-point bits.
 */
#include "acquire/options.h"
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>

namespace {

// NONE is a flag, and a value given with '=' is refused as OPT_NOT_A_FLAG. REQUIRED takes the text
// after '=' or else the next argument. OPTIONAL takes a value only through '='.
enum ValueKind { VALUE_NONE = 0, VALUE_REQUIRED = 1, VALUE_OPTIONAL = 2 };

// valueHelp is printed only for options that take a value, so flag entries leave it null.
// Continuation lines in help are indented six spaces to line up with OptionsHelp's layout.
struct OptionSpec {
    const char *name; // without the leading "--"
    int valueKind;
    const char *valueHelp;
    int (*apply)(Options *opt, const char *value); // value is null when none was given
    const char *help;
};

// Keyword tables end with an entry whose word is null, which stops LookUp.
struct Keyword {
    const char *word;
    int value;
};

// Exact, case-sensitive match; several words may map to one value, as with "grey" and "gray". On a
// miss *value is left as it was.
int LookUp(const Keyword *words, const char *text, int *value)
{
    for (; words->word != nullptr; ++words) {
        if (strcmp(words->word, text) == 0) {
            *value = words->value;
            return OPT_OK;
        }
    }
    return OPT_BAD_VALUE;
}

// Plain decimal only: "1e3", "+5" or trailing junk are refused rather than
// silently read as something else.
int ParseInt(const char *text, int low, int high, int *value)
{
    // Nine digits at most keep v at or below 999999999, so v * 10 never overflows an int. The
    // empty string is refused here because the loop below would accept it as 0.
    if (text[0] == '\0' || strlen(text) > 9)
        return OPT_BAD_VALUE;
    int v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return OPT_BAD_VALUE;
        v = v * 10 + (*p - '0');
    }
    // The range is checked only after every character is a digit. On failure *value is not
    // written, so the option keeps its earlier value.
    if (v < low || v > high)
        return OPT_BAD_VALUE;
    *value = v;
    return OPT_OK;
}

int ApplyDs(Options *opt, const char *value)
{
    if (value[0] == '\0')
        return OPT_BAD_VALUE;
    opt->dsPath = value;
    return OPT_OK;
}

int ApplyProduct(Options *opt, const char *value)
{
    // Empty names and names longer than 33 characters are refused.
    if (value[0] == '\0' || strlen(value) > 33)
        return OPT_BAD_VALUE;
    opt->product = value;
    return OPT_OK;
}

int ApplyDsm(Options *opt, const char *value)
{
    static const Keyword words[] = {{"own", DSM_OWN}, {"wine", DSM_WINE}, {nullptr, 0}};
    return LookUp(words, value, &opt->dsm);
}

int ApplyShowUI(Options *opt, const char *value)
{
    // Only "0" and "1" are accepted.
    return ParseInt(value, 0, 1, &opt->showUI);
}

int ApplyTimeout(Options *opt, const char *value)
{
    return ParseInt(value, 1, 3600, &opt->timeoutSec);
}

int ApplyAutoAnswer(Options *opt, const char *value)
{
    static const Keyword words[] = {{"default", ANSWER_DEFAULT}, {"ok", ANSWER_OK},
                                    {"cancel", ANSWER_CANCEL},   {"yes", ANSWER_YES},
                                    {"no", ANSWER_NO},           {nullptr, 0}};
    // A null value means --auto-answer was given without '='. It then picks the default button,
    // while OptionsDefaults leaves ANSWER_NONE, so the option itself turns answering on.
    if (value == nullptr) {
        opt->answer = ANSWER_DEFAULT;
        return OPT_OK;
    }
    return LookUp(words, value, &opt->answer);
}

int ApplyExpect(Options *opt, const char *value)
{
    static const Keyword words[] = {{"any", EXPECT_ANY},
                                    {"xferready", EXPECT_XFERREADY},
                                    {"closedsreq", EXPECT_CLOSEDSREQ},
                                    {nullptr, 0}};
    return LookUp(words, value, &opt->expect);
}

// A signed decimal, for values TWAIN allows below zero.
int ParseSigned(const char *text, int low, int high, int *value)
{
    // A leading '-' is stripped and the rest parsed as plain decimal. "+5" and "--3" are still
    // refused, and a lone "-" fails because ParseInt refuses the empty string. Example: "-250"
    // gives magnitude 250 and then v = -250.
    bool negative = text[0] == '-';
    int magnitude;
    if (ParseInt(text + (negative ? 1 : 0), 0, 999999999, &magnitude) != OPT_OK)
        return OPT_BAD_VALUE;
    int v = negative ? -magnitude : magnitude;
    if (v < low || v > high)
        return OPT_BAD_VALUE;
    *value = v;
    return OPT_OK;
}

int ApplyMode(Options *opt, const char *value)
{
    // Both spellings of grey and colour map to the same mode.
    static const Keyword words[] = {{"bw", MODE_BW},         {"grey", MODE_GREY},
                                    {"gray", MODE_GREY},     {"colour", MODE_COLOUR},
                                    {"color", MODE_COLOUR},  {nullptr, 0}};
    return LookUp(words, value, &opt->mode);
}

// "300" for both directions, "300x600" for X and Y. TW_FIX32 holds whole
// numbers up to 32767.
int ApplyResolution(Options *opt, const char *value)
{
    // The text is split at the first 'x'. For "300x600", xLength is 3, x becomes "300" and Y is
    // parsed from "600". "300x" and "x300" fail on an empty part, and "300x600x2" fails because
    // "600x2" holds a non-digit.
    char x[16];
    const char *cross = strchr(value, 'x');
    size_t xLength = cross ? size_t(cross - value) : strlen(value);
    if (xLength >= sizeof x)
        return OPT_BAD_VALUE;
    memcpy(x, value, xLength);
    x[xLength] = '\0';
    int xRes, yRes;
    if (ParseInt(x, 1, 32767, &xRes) != OPT_OK)
        return OPT_BAD_VALUE;
    if (cross == nullptr)
        yRes = xRes;
    else if (ParseInt(cross + 1, 1, 32767, &yRes) != OPT_OK)
        return OPT_BAD_VALUE;
    // Both fields are written only after both parts have parsed, so a bad value leaves the earlier
    // resolution whole.
    opt->xResolution = xRes;
    opt->yResolution = yRes;
    return OPT_OK;
}

int ApplyUnits(Options *opt, const char *value)
{
    static const Keyword words[] = {{"inches", UNITS_INCHES},
                                    {"cm", UNITS_CM},
                                    {"pixels", UNITS_PIXELS},
                                    {nullptr, 0}};
    return LookUp(words, value, &opt->units);
}

int ApplyArea(Options *opt, const char *value)
{
    // Edges are 16.16 fixed-point bits in the order LEFT, TOP, RIGHT, BOTTOM.
    int edges[4];
    bool anyFraction = false;
    const char *p = value;
    for (int i = 0; i < 4; ++i) {
        const char *comma = strchr(p, ',');
        // The first three parts must end at a comma and the fourth must not. So "1,1,5" fails at
        // the fourth part because no comma is found, and "1,1,5,7,8" fails there because one is.
        if ((i < 3) != (comma != nullptr))
            return OPT_BAD_VALUE;
        int length = comma ? int(comma - p) : int(strlen(p));
        bool fractional;
        // ParseFix32 reads only length characters, so the part needs no copy or terminator.
        if (!ParseFix32(p, length, &edges[i], &fractional))
            return OPT_BAD_VALUE;
        anyFraction = anyFraction || fractional;
        p = comma ? comma + 1 : p + length;
    }
    // The area is stored only when all four edges parse. areaFractional lets OptionsCheck refuse
    // fractions for pixel units.
    memcpy(opt->area, edges, sizeof edges);
    opt->areaFractional = anyFraction;
    opt->hasArea = 1;
    return OPT_OK;
}

int ApplyBrightness(Options *opt, const char *value)
{
    // hasBrightness marks the option as given, since 0 is a valid brightness.
    if (ParseSigned(value, -1000, 1000, &opt->brightness) != OPT_OK)
        return OPT_BAD_VALUE;
    opt->hasBrightness = 1;
    return OPT_OK;
}

int ApplySource(Options *opt, const char *value)
{
    // "reflective" is another word for flatbed. "transparency" is accepted here but rejected later
    // by OptionsCheck.
    static const Keyword words[] = {{"flatbed", SOURCE_FLATBED},
                                    {"reflective", SOURCE_FLATBED},
                                    {"feeder", SOURCE_FEEDER},
                                    {"transparency", SOURCE_TRANSPARENCY},
                                    {nullptr, 0}};
    return LookUp(words, value, &opt->source);
}

int ApplyReapply(Options *opt, const char *value)
{
    static const Keyword words[] = {
        {"auto", REAPPLY_AUTO}, {"yes", REAPPLY_YES}, {"no", REAPPLY_NO}, {nullptr, 0}};
    return LookUp(words, value, &opt->reapply);
}

// A flag: the value is never passed, so it is ignored.
int ApplyModern(Options *opt, const char *)
{
    opt->modern = 1;
    return OPT_OK;
}

int ApplyXfer(Options *opt, const char *value)
{
    static const Keyword words[] = {{"native", XFER_NATIVE}, {"memory", XFER_MEMORY},
                                    {"file", XFER_FILE},     {"none", XFER_NONE},
                                    {nullptr, 0}};
    return LookUp(words, value, &opt->xfer);
}

int ApplyMemory(Options *opt, const char *value)
{
    static const Keyword words[] = {
        {"pointer", MEM_POINTER}, {"handle", MEM_HANDLE}, {nullptr, 0}};
    return LookUp(words, value, &opt->memory);
}

int ApplyBuffer(Options *opt, const char *value)
{
    // From 1 byte up to 16 MiB.
    return ParseInt(value, 1, 16 * 1024 * 1024, &opt->bufferSize);
}

int ApplyPages(Options *opt, const char *value)
{
    // "all" maps to PAGES_ALL. Numbers stop one below it, so a count never equals that value.
    if (strcmp(value, "all") == 0) {
        opt->pages = PAGES_ALL;
        return OPT_OK;
    }
    return ParseInt(value, 1, PAGES_ALL - 1, &opt->pages);
}

int ApplyOut(Options *opt, const char *value)
{
    if (value[0] == '\0')
        return OPT_BAD_VALUE;
    opt->out = value;
    return OPT_OK;
}

int ApplyDialog(Options *opt, const char *value)
{
    if (value[0] == '\0')
        return OPT_BAD_VALUE;
    opt->dialog = value;
    return OPT_OK;
}

int ApplyHelp(Options *opt, const char *)
{
    opt->help = 1;
    return OPT_OK;
}

// The table's order is the order of the help text. Names must be unique because FindOption returns
// the first match.
const OptionSpec kOptions[] = {
    {"ds", VALUE_REQUIRED, "PATH", ApplyDs,
     "the source (.ds) to drive; Windows path, e.g. Z:\\build\\DXHR_32.ds"},
    {"dsm", VALUE_REQUIRED, "own|wine", ApplyDsm,
     "own: act as source manager (4.12, natural layout; TWAIN32.DLL beside the tool)\n"
     "      wine: use Wine's TWAIN_32.DLL (4.12X, packed layout; the caller copies the source\n"
     "      over C:\\windows\\twain_32\\gphoto2.ds and sets WINEDLLOVERRIDES=gphoto2.ds=n)\n"
     "      default: own for acquire, wine for acquirex"},
    {"product", VALUE_REQUIRED, "NAME", ApplyProduct,
     "wine: ProductName to open\n"
     "      (default: that of --ds, else the first source not made by Wine)"},
    {"showui", VALUE_REQUIRED, "0|1", ApplyShowUI, "ShowUI of MSG_ENABLEDS (default 0)"},
    {"timeout", VALUE_REQUIRED, "SECONDS", ApplyTimeout,
     "give up waiting for the source's event this long after the start, and start no\n"
     "      further page after it (default 60); 10 s later the tool ends, whatever it is doing"},
    {"auto-answer", VALUE_OPTIONAL, "default|ok|cancel|yes|no", ApplyAutoAnswer,
     "press a button of every message box (default: its default button)"},
    {"expect", VALUE_REQUIRED, "any|xferready|closedsreq", ApplyExpect,
     "event that counts as success (default any)"},
    {"mode", VALUE_REQUIRED, "bw|grey|colour", ApplyMode,
     "ICAP_PIXELTYPE to set (gray, color also accepted); default: the source's"},
    {"resolution", VALUE_REQUIRED, "DPI[xDPI]", ApplyResolution,
     "ICAP_XRESOLUTION and ICAP_YRESOLUTION to set, 1 to 32767 and within the source's range"},
    {"units", VALUE_REQUIRED, "inches|cm|pixels", ApplyUnits,
     "ICAP_UNITS to set: the unit of --area (default inches when --area is given)"},
    {"area", VALUE_REQUIRED, "LEFT,TOP,RIGHT,BOTTOM", ApplyArea,
     "DAT_IMAGELAYOUT frame in --units, e.g. 1,1,5,7 or 0.5,0.5,2.25,3; in inches and cm\n"
     "      it must lie within the frame MSG_GET reports (the bed); whole numbers in pixels"},
    {"brightness", VALUE_REQUIRED, "N", ApplyBrightness,
     "ICAP_BRIGHTNESS to set, within the source's range"},
    {"source", VALUE_REQUIRED, "flatbed|feeder|transparency", ApplySource,
     "document source, checked through CAP_FEEDERENABLED / CAP_FEEDERLOADED (read-only:\n"
     "      the source takes the feeder whenever it holds paper); feeder needs a loaded feeder,\n"
     "      flatbed an empty one; transparency has no capability and is refused"},
    {"reapply", VALUE_REQUIRED, "auto|yes|no", ApplyReapply,
     "set the values again after MSG_XFERREADY, before DAT_IMAGEINFO, for a source that\n"
     "      replaces values set in state 4 with its saved settings at MSG_ENABLEDS (auto: no;\n"
     "      the source keeps them for a scan without the dialog, and with the dialog the\n"
     "      user's own settings count). Without the dialog, or when set again, an image of\n"
     "      another pixel type or resolution than --mode and --resolution ends with exit 7;\n"
     "      with the dialog it is a note"},
    {"modern", VALUE_NONE, nullptr, ApplyModern,
     "negotiate as applications of later TWAIN generations do: MSG_QUERYSUPPORT before each\n"
     "      capability (MSG_GET when it fails), ICAP_BRIGHTNESS always queried, every value\n"
     "      read back with MSG_GETCURRENT after its set, the bed asked with MSG_GETDEFAULT and\n"
     "      the frame set without checking it against the bed (TWRC_CHECKSTATUS accepted) and\n"
     "      read back with MSG_GET; a value read back other than the one set is an error"},
    {"xfer", VALUE_REQUIRED, "native|memory|file|none", ApplyXfer,
     "transfer mechanism (ICAP_XFERMECH; default native); none disables after MSG_XFERREADY"},
    {"mem", VALUE_REQUIRED, "pointer|handle", ApplyMemory,
     "memory transfer: buffer passed as TWMF_APPOWNS|TWMF_POINTER (default) or TWMF_HANDLE"},
    {"buffer", VALUE_REQUIRED, "BYTES", ApplyBuffer,
     "memory transfer: Memory.Length (default: Preferred of DAT_SETUPMEMXFER)"},
    {"pages", VALUE_REQUIRED, "N|all", ApplyPages,
     "images to take while DAT_PENDINGXFERS reports more (default 1); the rest is reset"},
    {"out", VALUE_REQUIRED, "PATH", ApplyOut,
     "BMP file to write; Windows path, or a Unix path taken on drive Z:; with --pages\n"
     "      other than 1 each page gets -N before the extension. file transfer without\n"
     "      --out: the source's default name (DAT_SETUPFILEXFER MSG_GET); others: none written"},
    {"dialog", VALUE_REQUIRED, "STEPS", ApplyDialog,
     "with --showui 1: play a user at the source's dialog once it is up, steps separated\n"
     "      by ';': click:ID, select:ID:INDEX (combo box entry), type:ID:TEXT (edit text),\n"
     "      drag:ID:X0,Y0,X1,Y1 (left-button drag over control ID, points in percent of\n"
     "      its size); after a click that opens a modal dialog, the steps go to it until\n"
     "      one ends it; a step the dialog cannot take ends the run with exit 1"},
    {"help", VALUE_NONE, nullptr, ApplyHelp, "this text"},
};

// Comparing lengths first makes matching exact, so "--mod" matches neither "mode" nor "modern".
// name itself may go on past '=', so strcmp cannot be used.
const OptionSpec *FindOption(const char *name, size_t length)
{
    for (const OptionSpec &spec : kOptions) {
        if (strlen(spec.name) == length && strncmp(spec.name, name, length) == 0)
            return &spec;
    }
    return nullptr;
}

// Parses argv[*index]; advances *index past the value when one follows.
int ParseOne(Options *opt, int argc, char **argv, int *index)
{
    // Any argument without a leading "--", positional ones included, is reported as unknown.
    const char *arg = argv[*index];
    if (strncmp(arg, "--", 2) != 0)
        return OPT_UNKNOWN;
    const char *name = arg + 2;
    const char *equals = strchr(name, '=');
    // For "--resolution=300x600" the name is "resolution" with length 10 and the value is
    // "300x600". For "--resolution 300" the value comes from the next argument.
    size_t length = equals ? size_t(equals - name) : strlen(name);
    const OptionSpec *spec = FindOption(name, length);
    if (spec == nullptr)
        return OPT_UNKNOWN;
    const char *value = equals ? equals + 1 : nullptr;
    if (spec->valueKind == VALUE_NONE && value != nullptr)
        return OPT_NOT_A_FLAG;
    // An optional value must be attached with '=' so that a following
    // option is never taken for it.
    if (spec->valueKind == VALUE_REQUIRED && value == nullptr) {
        // The next argument is taken even when it looks like an option, so "--out --pages" sets
        // out to "--pages".
        if (*index + 1 >= argc)
            return OPT_NO_VALUE;
        // Advancing *index makes OptionsParse's loop skip the consumed value.
        value = argv[++*index];
    }
    // Only OPTIONAL and NONE entries can receive null here. Their apply functions check for it or
    // ignore the value, while REQUIRED ones dereference it freely.
    return spec->apply(opt, value);
}

} // namespace

void OptionsDefaults(Options *opt)
{
    // Every field not set below keeps all-zero bytes.
    memset(opt, 0, sizeof *opt);
    opt->dsm = DSM_DEFAULT;
    opt->timeoutSec = 60;
    opt->answer = ANSWER_NONE;
    opt->expect = EXPECT_ANY;
    opt->xfer = XFER_NATIVE;
    opt->pages = 1;
}

int OptionsParse(Options *opt, int argc, char **argv, char *err, int errSize)
{
    // Each apply overwrites its fields, so when an option is repeated the last occurrence wins.
    for (int i = 1; i < argc; ++i) {
        // arg is kept because ParseOne may move i on to the value. The error text therefore names
        // the option, not its value.
        const char *arg = argv[i];
        int rc = ParseOne(opt, argc, argv, &i);
        if (rc != OPT_OK) {
            snprintf(err, errSize, "%s", arg);
            return rc;
        }
    }
    return OPT_OK;
}

// Accepts unsigned decimals with at most 5 whole digits and 4 decimal places, whole part up to
// 32767. "5.", ".5" and "-1" are refused. The fraction is rounded up to 1/65536: "0.5" gives
// (5*65536+9)/10 = 32768, so the bits are 0x8000. Even "0.9999" gives 65530, so the fraction never
// spills into the whole part.
bool ParseFix32(const char *text, int length, int *fix32, bool *fractional)
{
    int whole = 0, fraction = 0, places = 0, digits = 0;
    bool afterDot = false;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        // A dot is taken only once, and only after a whole digit.
        if (c == '.' && !afterDot && digits > 0) {
            afterDot = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (afterDot) {
            if (++places > 4)
                return false;
            fraction = fraction * 10 + (c - '0');
        } else {
            if (++digits > 5)
                return false;
            whole = whole * 10 + (c - '0');
        }
    }
    // Five digits bound whole at 99999, so it cannot overflow before this check. 32767 << 16 still
    // fits a positive int.
    if (digits == 0 || (afterDot && places == 0) || whole > 32767)
        return false;
    int scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    // Computed in 64 bits.
    int frac16 = int((int64_t(fraction) * 65536 + scale - 1) / scale);
    *fix32 = whole << 16 | frac16;
    *fractional = fraction != 0;
    return true;
}

// With --help every other check is skipped. The source must be named by --ds, or with --dsm wine
// by --product; otherwise err names "--ds". The conflicts are tested in order and only the first
// is reported.
int OptionsCheck(const Options *opt, char *err, int errSize)
{
    if (opt->help)
        return OPT_OK;
    bool named = opt->dsPath != nullptr || (opt->dsm == DSM_WINE && opt->product != nullptr);
    if (!named) {
        snprintf(err, errSize, "--ds");
        return OPT_MISSING_DS;
    }
    const char *conflict = nullptr;
    if (opt->source == SOURCE_TRANSPARENCY)
        conflict = "--source transparency: the source has no capability for its transparency "
                   "unit; choose it in the source's dialog (--showui 1) and leave out --source";
    else if (opt->hasArea && (opt->area[0] >= opt->area[2] || opt->area[1] >= opt->area[3]))
        conflict = "--area: LEFT must be below RIGHT and TOP below BOTTOM";
    else if (opt->hasArea && opt->units == UNITS_PIXELS && opt->areaFractional)
        conflict = "--area in pixels takes whole numbers only";
    else if ((opt->memory != MEM_UNSET || opt->bufferSize != 0) && opt->xfer != XFER_MEMORY)
        conflict = "--mem and --buffer belong to --xfer memory";
    else if (opt->out != nullptr && opt->xfer == XFER_NONE)
        conflict = "--out needs a transfer (--xfer native, memory or file)";
    else if (opt->pages != 1 && opt->xfer == XFER_NONE)
        conflict = "--pages needs a transfer (--xfer native, memory or file)";
    else if (opt->dialog != nullptr && opt->showUI != 1)
        conflict = "--dialog plays a user at the source's dialog: it needs --showui 1";
    if (conflict != nullptr) {
        snprintf(err, errSize, "%s", conflict);
        return OPT_CONFLICT;
    }
    return OPT_OK;
}

// Each entry prints its heading on one line with two spaces of indent and its help on the next
// with six. The heading is cut to 63 characters.
void OptionsHelp(char *buf, int bufSize)
{
    int used = 0;
    buf[0] = '\0';
    for (const OptionSpec &spec : kOptions) {
        if (used >= bufSize)
            break;
        char head[64];
        if (spec.valueKind == VALUE_REQUIRED)
            snprintf(head, sizeof head, "--%s %s", spec.name, spec.valueHelp);
        else if (spec.valueKind == VALUE_OPTIONAL)
            snprintf(head, sizeof head, "--%s[=%s]", spec.name, spec.valueHelp);
        else
            snprintf(head, sizeof head, "--%s", spec.name);
        int n = snprintf(buf + used, bufSize - used, "  %s\n      %s\n", head, spec.help);
        // snprintf returns the length it would have written. After a cut, used passes bufSize and
        // the loop stops at its next check, with the output still terminated.
        if (n < 0)
            break;
        used += n;
    }
}
