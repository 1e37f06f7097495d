// Parsing of the simulator's configuration text. Each key has a small
// setter; the table below lists them all.
#include "sim/sim_config.h"

#include <stdlib.h>
#include <string.h>

#include "device/aspi_layouts.h"

namespace {

// Text is a non-owning view of pointer plus length and is not terminated. Every parser below
// slices the caller's string in place, so a view stays valid only while that string lives.
struct Text {
    const char *p;
    size_t n;
};

// The length test comes first, so "ha" never matches "hang". strncmp then compares exactly n
// bytes, so the missing terminator in t never matters.
bool Equals(Text t, const char *word)
{
    return strlen(word) == t.n && strncmp(t.p, word, t.n) == 0;
}

// Strips spaces, tabs and carriage returns from both ends, so "key = value\r" from CRLF text still
// matches. An all-blank view comes back with n == 0.
Text Trim(Text t)
{
    while (t.n && (*t.p == ' ' || *t.p == '\t' || *t.p == '\r')) t.p++, t.n--;
    while (t.n && (t.p[t.n - 1] == ' ' || t.p[t.n - 1] == '\t' || t.p[t.n - 1] == '\r')) t.n--;
    return t;
}

// Whole text as a number; base 0 accepts 0x for hex.
bool Number(Text t, int base, int64_t lo, int64_t hi, int64_t *out)
{
    // strtoll needs a terminated string, so the view is copied into a local buffer. Empty views
    // and views of 32 or more characters fail instead of being truncated.
    char buf[32];
    if (t.n == 0 || t.n >= sizeof buf) return false;
    memcpy(buf, t.p, t.n);
    buf[t.n] = 0;
    char *end;
    long long v = strtoll(buf, &end, base);
    // Requiring *end == 0 rejects trailing junk such as "12x". The range is inclusive:
    // Number("0x10", 0, 0, 7, &v) parses 16 and fails.
    if (*end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The range is checked before the cast, so every caller's [lo, hi] must fit T. The field is left
// untouched on failure.
template <typename T>
bool SetNumber(Text t, int64_t lo, int64_t hi, T *field)
{
    int64_t v;
    if (!Number(t, 0, lo, hi, &v)) return false;
    *field = (T)v;
    return true;
}

// Rejects empty text and text longer than maxLength. The field must hold maxLength + 1 bytes,
// which the callers' arrays provide, e.g. vendor[5] for 4 characters.
bool SetText(Text t, size_t maxLength, char *field)
{
    if (t.n == 0 || t.n > maxLength) return false;
    memcpy(field, t.p, t.n);
    field[t.n] = 0;
    return true;
}

// Splits "a,b,c" and hands each trimmed part to the parser.
template <typename F>
bool ForEachPart(Text t, F parse)
{
    // Parts are parsed in order, and the first failing part stops the loop. A trailing comma
    // yields an empty last part, which every setter here rejects.
    while (true) {
        const char *comma = (const char *)memchr(t.p, ',', t.n);
        size_t len = comma ? (size_t)(comma - t.p) : t.n;
        if (!parse(Trim(Text{t.p, len}))) return false;
        if (!comma) return true;
        t.p += len + 1;
        t.n -= len + 1;
    }
}

// "H:T" or "T" (adapter 0).
bool ParseAddress(Text t, uint8_t *ha, uint8_t *target)
{
    // Without a colon the adapter stays 0. For example, "1:5" gives ha 1 and target 5, while "9"
    // fails the 0..7 target range.
    const char *colon = (const char *)memchr(t.p, ':', t.n);
    int64_t h = 0, id;
    if (colon) {
        if (!Number(Text{t.p, (size_t)(colon - t.p)}, 10, 0, SIM_MAX_ADAPTERS - 1, &h)) return false;
        // Keeps only the text after the colon. "1:" leaves an empty view, which Number rejects.
        t = Text{colon + 1, t.n - (size_t)(colon - t.p) - 1};
    }
    if (!Number(t, 10, 0, 7, &id)) return false;
    *ha = (uint8_t)h;
    *target = (uint8_t)id;
    return true;
}

// "OP:N": OP a hex operation code or "ha", N an occurrence or '*' for all.
bool ParseFault(Text t, uint8_t action, SimConfig *cfg)
{
    const char *colon = (const char *)memchr(t.p, ':', t.n);
    // The capacity test comes first, so a full fault table rejects the item before any parsing.
    if (!colon || cfg->faultCount >= SIM_MAX_FAULTS) return false;
    Text op = Trim(Text{t.p, (size_t)(colon - t.p)});
    Text count = Trim(Text{colon + 1, t.n - (size_t)(colon - t.p) - 1});
    SimFault f;
    int64_t v;
    // "ha" selects adapter inquiries. Otherwise op is read in base 16, so "28:2" gives op 0x28 at
    // its second occurrence.
    if (Equals(op, "ha")) {
        f.op = FAULT_OP_HA_INQUIRY;
    } else if (Number(op, 16, 0, 255, &v)) {
        f.op = (uint16_t)v;
    } else {
        return false;
    }
    // '*' stores 0, which SimFault treats as every occurrence. Written counts start at 1, so 0
    // cannot be given as a number.
    if (Equals(count, "*")) {
        f.occurrence = 0;
    } else if (Number(count, 10, 1, 0x7FFFFFFF, &v)) {
        f.occurrence = (uint32_t)v;
    } else {
        return false;
    }
    // fail, hang and gone items all append to this one table in the order given.
    f.action = action;
    cfg->faults[cfg->faultCount++] = f;
    return true;
}

// Base-0 parsing with range 0..1, so only 0 or 1 (or "0x1") is accepted.
bool SetFlag(Text t, uint8_t *field) { return SetNumber(t, 0, 1, field); }

// This is a count, so it may equal SIM_MAX_ADAPTERS, while adapter addresses stop at
// SIM_MAX_ADAPTERS - 1.
bool KeyAdapters(Text v, SimConfig *c) { return SetNumber(v, 0, SIM_MAX_ADAPTERS, &c->adapters); }
bool KeyHaId(Text v, SimConfig *c) { return SetNumber(v, 0, 7, &c->haScsiId); }
bool KeyHa(Text v, SimConfig *c) { return SetNumber(v, 0, SIM_MAX_ADAPTERS - 1, &c->scannerHa); }
bool KeyTarget(Text v, SimConfig *c) { return SetNumber(v, 0, 7, &c->scannerTarget); }
bool KeyVendor(Text v, SimConfig *c) { return SetText(v, 4, c->vendor); }
bool KeyOptical(Text v, SimConfig *c) { return SetNumber(v, 1, 9600, &c->optical); }
bool KeyMaxRes(Text v, SimConfig *c) { return SetNumber(v, 1, 65535, &c->maxResolution); }
bool KeyType(Text v, SimConfig *c) { return SetNumber(v, 0, 31, &c->peripheralType); }
bool KeyFeederPages(Text v, SimConfig *c) { return SetNumber(v, 0, 0x7FFFFFFF, &c->feederPages); }
bool KeyTpu(Text v, SimConfig *c) { return SetFlag(v, &c->tpu); }
// The upper bound keeps an 11-byte span starting at page82At inside the 33 bytes of page 82h: 22 +
// 11 = 33.
bool KeyPage82At(Text v, SimConfig *c) { return SetNumber(v, 4, 33 - 11, &c->page82At); }
bool KeyInqLen(Text v, SimConfig *c) { return SetNumber(v, 1, 53, &c->inquiryLength); }
bool KeyInqGarbage(Text v, SimConfig *c) { return SetFlag(v, &c->inquiryGarbage); }
bool KeyStatus17(Text v, SimConfig *c) { return SetNumber(v, 0, 255, &c->status17); }
bool KeyChunk(Text v, SimConfig *c) { return SetNumber(v, 0, 0xFFFFFF, &c->chunk); }
bool KeyEmptyPolls(Text v, SimConfig *c) { return SetNumber(v, 0, 0x7FFFFFFF, &c->emptyPolls); }
bool KeyAlign(Text v, SimConfig *c) { return SetFlag(v, &c->alignReady); }
bool KeyStrict(Text v, SimConfig *c) { return SetFlag(v, &c->strict); }
bool KeyDiskIdent(Text v, SimConfig *c) { return SetFlag(v, &c->diskIdent); }
bool KeyVanish(Text v, SimConfig *c)
{
    // "never" stores -1, the same value the defaults use. A number is a byte count from 0 up.
    return Equals(v, "never") ? (c->vanishAfter = -1, true) : SetNumber(v, 0, INT64_MAX, &c->vanishAfter);
}

// Setting model reloads optical, maxres and bed from the profile. Within one text, those keys
// therefore take effect only when they come after model.
bool KeyModel(Text v, SimConfig *c)
{
    if (!SetText(v, 6, c->model)) return false;
    SimModelProfile(c);
    return true;
}

bool KeyBed(Text v, SimConfig *c)
{
    // Splits at the first 'x', so "826x1167" gives width 826 and length 1167, each limited to
    // 1..10000.
    const char *x = (const char *)memchr(v.p, 'x', v.n);
    int64_t w, l;
    if (!x || !Number(Text{v.p, (size_t)(x - v.p)}, 10, 1, 10000, &w)) return false;
    if (!Number(Text{x + 1, v.n - (size_t)(x - v.p) - 1}, 10, 1, 10000, &l)) return false;
    c->bedWidth = (uint16_t)w;
    c->bedLength = (uint16_t)l;
    return true;
}

bool KeyEmpty(Text v, SimConfig *c)
{
    if (Equals(v, "nodevice")) c->emptyStatus = SS_NO_DEVICE;
    else if (Equals(v, "err")) c->emptyStatus = SS_ERR;
    else return false;
    return true;
}

bool KeyFeeder(Text v, SimConfig *c)
{
    // Each name stores its index, matching byte-40 codes 0 loaded, 1 empty and 2 none. Any other
    // byte value can be given as a number up to 255.
    static const char *const names[3] = {"loaded", "empty", "none"};
    for (uint8_t i = 0; i < 3; i++) {
        if (Equals(v, names[i])) return c->feeder = i, true;
    }
    return SetNumber(v, 0, 255, &c->feeder);
}

bool KeyIdent(Text v, SimConfig *c)
{
    // Each name's index equals its SimIdentPlace value. There is no numeric form.
    static const char *const names[4] = {"none", "standard", "page82", "both"};
    for (uint8_t i = 0; i < 4; i++) {
        if (Equals(v, names[i])) return c->identPlace = i, true;
    }
    return false;
}

// "ID/KIND/VENDOR/PRODUCT/REVISION[/MODEL]", ID as in "disk", KIND
// "disk", "cdrom", "scanner" or a type number.
bool ParseDevice(Text t, SimConfig *c)
{
    // Cuts up to six slash-separated fields, each trimmed. Fewer than five is rejected below, and
    // a sixth field sets model.
    Text field[6];
    int count = 0;
    while (count < 6) {
        const char *slash = (const char *)memchr(t.p, '/', t.n);
        size_t len = slash ? (size_t)(slash - t.p) : t.n;
        field[count++] = Trim(Text{t.p, len});
        if (!slash) break;
        t = Text{slash + 1, t.n - len - 1};
    }
    if (count < 5 || c->deviceCount >= SIM_MAX_DEVICES) return false;
    // The device is zero-initialised, so model stays empty, leaving bytes 42.. zero, when only
    // five fields are given. For example, "0:4/disk/VEND/PROD/1.00" gives ha 0, target 4, type 0.
    SimDevice d = {};
    if (!ParseAddress(field[0], &d.ha, &d.target)) return false;
    static const struct { const char *name; uint8_t type; } kinds[] = {{"disk", 0}, {"cdrom", 5}, {"scanner", 6}};
    bool named = false;
    for (const auto &k : kinds) {
        if (Equals(field[1], k.name)) d.type = k.type, named = true;
    }
    // A field that matches none of the kind names must be a type number from 0 to 31.
    if (!named && !SetNumber(field[1], 0, 31, &d.type)) return false;
    // The limits 8, 16 and 4 match the sizes of the INQUIRY vendor, product and revision fields.
    if (!SetText(field[2], 8, d.vendor) || !SetText(field[3], 16, d.product) || !SetText(field[4], 4, d.revision))
        return false;
    if (count == 6 && !SetText(field[5], 6, d.model)) return false;
    c->devices[c->deviceCount++] = d;
    return true;
}

bool KeyDevice(Text v, SimConfig *c)
{
    // "none" empties the list. Any other value appends, so a second device item adds to the first
    // instead of replacing it.
    if (Equals(v, "none")) return c->deviceCount = 0, true;
    return ForEachPart(v, [c](Text part) { return ParseDevice(part, c); });
}

bool KeyPresent(Text v, SimConfig *c) { return SetFlag(v, &c->scannerPresent); }
bool KeyFlipAfter(Text v, SimConfig *c) { return SetNumber(v, 0, 0x7FFFFFFF, &c->flipAfter); }

bool KeyDisk(Text v, SimConfig *c)
{
    if (Equals(v, "none")) return c->diskCount = 0, true;
    return ForEachPart(v, [c](Text part) {
        // The address is parsed straight into the next slot. diskCount grows only on success, so a
        // failed part leaves no counted entry.
        if (c->diskCount >= SIM_MAX_DISKS) return false;
        SimDisk &d = c->disks[c->diskCount];
        if (!ParseAddress(part, &d.ha, &d.target)) return false;
        c->diskCount++;
        return true;
    });
}

// "none" clears the faults of every kind.
bool KeyFail(Text v, SimConfig *c)
{
    // The fault table is shared, so "none" here also clears hang and gone faults, just as it does
    // under those keys.
    if (Equals(v, "none")) return c->faultCount = 0, true;
    return ForEachPart(v, [c](Text part) { return ParseFault(part, FAULT_FAIL, c); });
}

bool KeyHang(Text v, SimConfig *c)
{
    if (Equals(v, "none")) return c->faultCount = 0, true;
    return ForEachPart(v, [c](Text part) { return ParseFault(part, FAULT_HANG, c); });
}

// The device leaves the bus at the chosen request: that request and every
// later one find an empty address until Sim_Reset.
bool KeyGone(Text v, SimConfig *c)
{
    if (Equals(v, "none")) return c->faultCount = 0, true;
    return ForEachPart(v, [c](Text part) { return ParseFault(part, FAULT_GONE, c); });
}

bool KeyLog(Text v, SimConfig *c)
{
    // "none" empties logPath, which means no log file. The SIM_PATH_MAX - 1 limit leaves room for
    // the terminator.
    if (Equals(v, "none")) return c->logPath[0] = 0, true;
    return SetText(v, SIM_PATH_MAX - 1, c->logPath);
}

struct KeyEntry {
    const char *name;
    bool (*set)(Text, SimConfig *);
};

// Keys are compared whole against each name, so the order of entries does not matter. A new key
// needs only a setter and an entry here.
const KeyEntry KEYS[] = {
    {"adapters", KeyAdapters}, {"ha_id", KeyHaId}, {"empty", KeyEmpty},
    {"disk", KeyDisk}, {"disk_ident", KeyDiskIdent}, {"device", KeyDevice},
    {"present", KeyPresent}, {"flip_after", KeyFlipAfter},
    {"ha", KeyHa}, {"target", KeyTarget}, {"vendor", KeyVendor}, {"model", KeyModel},
    {"optical", KeyOptical}, {"maxres", KeyMaxRes}, {"bed", KeyBed},
    {"type", KeyType}, {"feeder", KeyFeeder}, {"feeder_pages", KeyFeederPages},
    {"tpu", KeyTpu}, {"ident", KeyIdent}, {"page82_at", KeyPage82At},
    {"inq_len", KeyInqLen}, {"inq_garbage", KeyInqGarbage}, {"status17", KeyStatus17},
    {"chunk", KeyChunk}, {"empty_polls", KeyEmptyPolls}, {"align", KeyAlign},
    {"strict", KeyStrict}, {"fail", KeyFail}, {"hang", KeyHang}, {"gone", KeyGone},
    {"vanish", KeyVanish}, {"log", KeyLog},
};

bool ApplyItem(Text item, SimConfig *cfg)
{
    // Splits at the first '=', so a value may itself contain '='. A missing '=' or an unknown key
    // fails the item.
    const char *eq = (const char *)memchr(item.p, '=', item.n);
    if (!eq) return false;
    Text key = Trim(Text{item.p, (size_t)(eq - item.p)});
    Text value = Trim(Text{eq + 1, item.n - (size_t)(eq - item.p) - 1});
    for (const KeyEntry &k : KEYS) {
        if (Equals(key, k.name)) return k.set(value, cfg);
    }
    return false;
}

}  // namespace

void SimModelProfile(SimConfig *cfg)
{
    bool is400 = strcmp(cfg->model, "QS52D0") == 0;
    cfg->optical = is400 ? 400 : 600;
    cfg->maxResolution = is400 ? 1600 : 2400;
    cfg->bedWidth = is400 ? 850 : 826;
    cfg->bedLength = is400 ? 1400 : 1167;
}

void SimDefaultConfig(SimConfig *cfg)
{
    // Zeroing first means counts, faults, disks, devices, logPath and every option not set below
    // start at 0 or empty.
    memset(cfg, 0, sizeof *cfg);
    cfg->adapters = 1;
    cfg->haScsiId = 7;
    cfg->emptyStatus = SS_NO_DEVICE;
    cfg->scannerHa = 0;
    cfg->scannerTarget = 2;
    cfg->scannerPresent = 1;
    strcpy(cfg->vendor, "Vasp");
    strcpy(cfg->model, "QS71B0");
    // Must follow the strcpy of model, because the profile is derived from that identifier.
    SimModelProfile(cfg);
    cfg->peripheralType = 6;
    cfg->feeder = 2;
    cfg->tpu = 1;
    cfg->identPlace = IDENT_STANDARD;
    cfg->page82At = 5;
    cfg->inquiryLength = 53;
    cfg->alignReady = 1;
    cfg->strict = 1;
    cfg->vanishAfter = -1;
}

int SimApplyConfig(SimConfig *cfg, const char *text)
{
    if (!text) return 0;
    // Items are applied to a copy, so a failing item, even one whose earlier comma parts
    // succeeded, leaves *cfg unchanged.
    SimConfig work = *cfg;
    int number = 0;
    const char *p = text;
    while (*p) {
        size_t len = strcspn(p, ";\n");
        Text item = {p, len};
        // '#' is searched only within the current item, so it hides text up to the next ';' or
        // line break.
        const char *hash = (const char *)memchr(p, '#', len);
        if (hash) item.n = (size_t)(hash - p);
        item = Trim(item);
        if (item.n) {
            // Only non-empty items are counted. For example, "ha=0;\n# note\nbogus=1" returns 2,
            // because the blank and comment-only pieces are skipped.
            number++;
            if (!ApplyItem(item, &work)) return number;
        }
        p += len;
        // Steps over the separator but never past the terminator.
        if (*p) p++;
    }
    *cfg = work;
    return 0;
}
