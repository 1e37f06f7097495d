// chart_reference: the image a source must deliver for the simulated
// scanner's last scan, as a BMP file to compare with what the source gave.
//
//   chart_reference LOG MODE XRES YRES OPTICAL MAXRES OUT.bmp [HUE,SATURATION,LIGHTNESS]
//
// LOG is the simulator's request log (QS_SIM_CONFIG log=...); the last
// accepted SET WINDOW of an area and the last SEND (tone table) in it
// describe the scan. MODE is colour, grey or bw; XRES and YRES the effective
// resolutions the image must have; OPTICAL and MAXRES the model's. The chart
// is rendered for that window and tone and stretched as the scan engine
// stretches beyond what the scanner delivers, then written bottom-up like
// the source's own BMP files (BGR; 8-bit grey and 1-bit black and white with
// their palettes). A colour image then gets the hue, saturation and
// lightness given (as the settings hold them, -180 to 180 and -100 to 100)
// the way colour scans apply them. Prints the decoded window so that a
// script can check where the frame lies and what else the source put into
// it, and the tone tables the scanner received. Unix paths are
// taken on drive Z:.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "acquire/bmp_layout.h"
#include "acquire/out_path.h"
#include "scan/pixel_routines.h"
#include "sim/chart.h"
#include "tests/support/reference_image.h"
#include "ui/scan_settings.h"

namespace {

enum { EXIT_DONE = 0, EXIT_USAGE = 1, EXIT_LOG = 2, EXIT_WRITE = 3 };

const int kPathSize = 1024;
const uint8_t kOpSetWindow = 0x24, kOpSend = 0x2A, kSendToneType = 0x03;

// One logged request: its CDB and the bytes it sent.
struct Request {
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> payload;
};

struct LastScan {
    uint16_t optical;
    bool haveWindow, haveTone;
    ChartWindow window;
    Request tone;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Hex bytes from `text` up to the first character that is neither a hex
// digit nor a blank.
std::vector<uint8_t> HexBytes(const char *text)
{
    std::vector<uint8_t> bytes;
    for (const char *p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        int high = HexDigit(p[0]), low = high < 0 ? -1 : HexDigit(p[1]);
        if (low < 0)
            break;
        bytes.push_back(uint8_t(high << 4 | low));
        p += 2;
    }
    return bytes;
}

// The text after " key=" in a log line, or null.
const char *Field(const std::string &line, const char *key)
{
    std::string tag = std::string(" ") + key + "=";
    size_t at = line.find(tag);
    return at == std::string::npos ? nullptr : line.c_str() + at + tag.size();
}

// Only SCSI requests the scanner completed count: a refused window is not
// the one it scanned.
bool AcceptedRequest(const std::string &line, Request *out)
{
    const char *srb = Field(line, "srb"), *status = Field(line, "status");
    const char *target = Field(line, "targ_stat"), *cdb = Field(line, "cdb");
    if (!srb || !status || !target || !cdb || strncmp(srb, "02", 2) != 0 ||
        strncmp(status, "01", 2) != 0 || strncmp(target, "00", 2) != 0)
        return false;
    out->cdb = HexBytes(cdb);
    const char *payload = Field(line, "out");
    out->payload = payload ? HexBytes(payload) : std::vector<uint8_t>();
    return !out->cdb.empty();
}

void TakeLine(const std::string &line, LastScan *scan)
{
    Request r;
    if (!AcceptedRequest(line, &r))
        return;
    ChartWindow w;
    // The empty window that ends a scan is no scan.
    if (r.cdb[0] == kOpSetWindow) {
        if (ChartDecodeWindow(r.payload.data(), uint32_t(r.payload.size()), scan->optical, &w) ==
                CHART_WINDOW_OK &&
            w.width != 0 && w.length != 0) {
            scan->window = w;
            scan->haveWindow = true;
        }
    } else if (r.cdb[0] == kOpSend && r.cdb.size() >= 6 && r.cdb[2] == kSendToneType) {
        scan->tone = r;
        scan->haveTone = true;
    }
}

bool ReadLog(const char *path, LastScan *scan)
{
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return false;
    std::string line;
    for (int c = fgetc(f);; c = fgetc(f)) {
        if (c == EOF || c == '\n') {
            TakeLine(line, scan);
            line.clear();
            if (c == EOF)
                break;
        } else if (c != '\r') {
            line.push_back(char(c));
        }
    }
    fclose(f);
    return true;
}

struct ModeName {
    const char *name;
    int mode;
    uint8_t composition; // what the scanner's window must say for it
};

const ModeName kModes[] = {
    {"colour", MODE_COLOUR, CHART_COLOUR},
    {"grey", MODE_GREY, CHART_GREY},
    {"bw", MODE_BW, CHART_BW},
};

const ModeName *ModeOf(const char *name)
{
    for (const ModeName &m : kModes) {
        if (strcmp(name, m.name) == 0)
            return &m;
    }
    return nullptr;
}

bool Positive(const char *text, uint32_t *value)
{
    char *end;
    unsigned long v = strtoul(text, &end, 10);
    if (*text < '1' || *text > '9' || *end != '\0' || v > 65535)
        return false;
    *value = uint32_t(v);
    return true;
}

// How many samples (pixels, the bits of a black-and-white line, or lines)
// `count` scanner samples become when the engine takes `limit` dpi to `res`:
// doubling passes, then one pass that adds (res - half) / half of them.
uint32_t StretchedCount(uint32_t count, uint32_t res, uint32_t limit)
{
    if (res <= limit)
        return count;
    uint32_t step = 2 * limit;
    while (res > step) {
        count *= 2;
        step *= 2;
    }
    uint32_t half = step / 2;
    return count + uint32_t(uint64_t(count) * (res - half) / half);
}

struct Image {
    uint32_t width, rows, rowBytes;
    int bitsPerPixel;
    Bytes pixels; // top row first, rows packed
};

bool Render(const ChartWindow &w, const ChartTone &tone, int mode, uint32_t xres, uint32_t yres,
            uint32_t maxRes, Image *image)
{
    ChartGeometry g = ChartGeometryOf(w);
    uint32_t yLimit = w.feeder ? w.optical : maxRes;
    image->pixels = Expected(w, tone, mode, false, xres, yres, yLimit);
    image->rows = StretchedCount(g.lines, yres, yLimit);
    if (mode == MODE_BW) {
        image->rowBytes = StretchedCount(g.lineLength * 8, xres, w.optical) / 8;
        image->width = image->rowBytes * 8;
        image->bitsPerPixel = 1;
    } else {
        image->width = StretchedCount(g.pixels, xres, w.optical);
        image->bitsPerPixel = mode == MODE_COLOUR ? 24 : 8;
        image->rowBytes = image->width * (mode == MODE_COLOUR ? 3 : 1);
    }
    return image->rows > 0 && image->width > 0 &&
           image->pixels.size() == size_t(image->rows) * image->rowBytes;
}

void PutLittle32(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

bool WriteBmp(const char *path, const Image &image, uint32_t xres, uint32_t yres)
{
    BmpShape shape;
    if (!BmpShapeFor(int32_t(image.width), int32_t(image.rows), image.bitsPerPixel,
                     int32_t(xres), &shape))
        return false;
    std::vector<uint8_t> file(BMP_FILE_HEADER_SIZE + shape.headerBytes + shape.imageBytes, 0);
    if (BmpWriteHeaders(&shape, file.data(), file.size()) == 0)
        return false;
    PutLittle32(&file[BMP_FILE_HEADER_SIZE + 28], uint32_t(BmpPelsPerMetre(int32_t(yres))));
    uint8_t *rows = file.data() + BMP_FILE_HEADER_SIZE + shape.headerBytes;
    bool colour = image.bitsPerPixel == 24;
    for (uint32_t r = 0; r < image.rows; ++r) {
        const uint8_t *from = image.pixels.data() + size_t(r) * image.rowBytes;
        uint8_t *to = rows + size_t(image.rows - 1 - r) * shape.stride;
        for (uint32_t i = 0; i < image.rowBytes; ++i)
            to[i] = colour ? from[i - i % 3 + 2 - i % 3] : from[i];
    }
    FILE *f = fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    return fclose(f) == 0 && ok;
}

int Usage()
{
    fprintf(stderr, "usage: chart_reference LOG colour|grey|bw XRES YRES OPTICAL MAXRES OUT.bmp [H,S,L]\n");
    return EXIT_USAGE;
}

// Colour rows, red, green, blue, one at a time (a row count may pass 65535).
void ApplyHueSat(Image *image, int hue, int saturation, int lightness)
{
    for (uint32_t r = 0; r < image->rows; ++r)
        AdjustHueSat(image->pixels.data() + size_t(r) * image->rowBytes, uint16_t(image->rowBytes), 1,
                     uint16_t((hue + 360) % 360), uint16_t(saturation + 100), uint16_t(lightness + 100),
                     BYTE_ORDER_RGB);
}

} // namespace

int main(int argc, char **argv)
{
    int hue = 0, saturation = 0, lightness = 0;
    if (argc == 9 && sscanf(argv[8], "%d,%d,%d", &hue, &saturation, &lightness) != 3)
        return Usage();
    const ModeName *mode = argc == 8 || argc == 9 ? ModeOf(argv[2]) : nullptr;
    uint32_t xres, yres, optical, maxRes;
    char logPath[kPathSize], outPath[kPathSize];
    if (mode == nullptr || !Positive(argv[3], &xres) ||
        !Positive(argv[4], &yres) || !Positive(argv[5], &optical) || !Positive(argv[6], &maxRes) ||
        !ToWindowsPath(argv[1], logPath, sizeof logPath) ||
        !ToWindowsPath(argv[7], outPath, sizeof outPath))
        return Usage();
    LastScan scan = {};
    scan.optical = uint16_t(optical);
    if (!ReadLog(logPath, &scan)) {
        fprintf(stderr, "chart_reference: cannot read %s\n", argv[1]);
        return EXIT_LOG;
    }
    if (!scan.haveWindow) {
        fprintf(stderr, "chart_reference: no accepted SET WINDOW of an area in %s\n", argv[1]);
        return EXIT_LOG;
    }
    const ChartWindow &w = scan.window;
    ChartTone tone, identity;
    ChartIdentityTone(&identity);
    tone = identity;
    // Until a SEND the scanner's tables are the identity.
    if (scan.haveTone && ChartDecodeTone(scan.tone.payload.data(),
                                         uint32_t(scan.tone.payload.size()), scan.tone.cdb[5],
                                         &tone) != 0) {
        fprintf(stderr, "chart_reference: the last tone table in %s does not decode\n", argv[1]);
        return EXIT_LOG;
    }
    printf("window: left=%u top=%u width=%u length=%u xres=%u yres=%u composition=%u "
           "threshold=%u tone=%s\n",
           unsigned(w.left), unsigned(w.top), unsigned(w.width), unsigned(w.length),
           unsigned(w.xres), unsigned(w.yres), unsigned(w.composition), unsigned(w.threshold),
           memcmp(&tone, &identity, sizeof tone) == 0 ? "identity" : "curve");
    Image image;
    if (w.composition != mode->composition) {
        fprintf(stderr, "chart_reference: the scanner's window is not %s\n", mode->name);
        return EXIT_LOG;
    }
    if (!Render(w, tone, mode->mode, xres, yres, maxRes, &image)) {
        fprintf(stderr, "chart_reference: the window gives no image\n");
        return EXIT_LOG;
    }
    if (mode->mode == MODE_COLOUR && (hue != 0 || saturation != 0 || lightness != 0))
        ApplyHueSat(&image, hue, saturation, lightness);
    printf("tone-sent:");
    for (uint8_t b : scan.tone.payload)
        printf(" %02X", b);
    printf("\n");
    if (!WriteBmp(outPath, image, xres, yres)) {
        fprintf(stderr, "chart_reference: cannot write %s\n", argv[7]);
        return EXIT_WRITE;
    }
    printf("reference: %ux%u bits=%d\n", unsigned(image.width), unsigned(image.rows),
           image.bitsPerPixel);
    return EXIT_DONE;
}
