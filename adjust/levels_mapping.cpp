#include "adjust/levels_mapping.h"
#include <math.h>
#include "adjust/single_precision.h"
#include <string.h>

namespace {

const float kMarkerScale = 124.0f / 256.0f;

} // namespace

void NeutralLevels(LevelsValues *v)
{
    *v = {0, 255, MIDTONE_NEUTRAL, 0, 255, 0.5f};
}

bool LevelsAreNeutral(const LevelsValues &v)
{
    return v.inShadow == 0 && v.inHighlight == 255 && v.midtone == MIDTONE_NEUTRAL && v.outShadow == 0 &&
           v.outHighlight == 255;
}

LevelsParameters MappingOfLevels(const LevelsValues &v)
{
    LevelsParameters m;
    m.inShadow = v.inShadow;
    m.inHighlight = v.inHighlight;
    m.outShadow = v.outShadow;
    m.outHighlight = v.outHighlight;
    m.exponent = v.midtone != 0 ? Single(100.0 / v.midtone) : 1.0f;
    m.curved = v.midtone != MIDTONE_NEUTRAL && v.midtone != 0;
    return m;
}

void ComposeLevels(const LevelsValues channels[4], bool colour, const uint8_t *backup, uint8_t *modeTable)
{
    if (LevelsAreNeutral(channels[0])) {
        memcpy(modeTable, backup, 1024);
    } else {
        uint8_t table[256];
        LevelsMapping(MappingOfLevels(channels[0]), table);
        for (int c = 0; c < 3; c++)
            for (int i = 0; i < 256; i++)
                modeTable[c * 256 + i] = table[backup[i]];
    }
    if (!colour)
        return;
    for (int c = 1; c <= 3; c++) {
        if (LevelsAreNeutral(channels[c]))
            continue;
        uint8_t table[256];
        LevelsMapping(MappingOfLevels(channels[c]), table);
        uint8_t *out = modeTable + (c - 1) * 256;
        for (int i = 0; i < 256; i++)
            out[i] = table[out[i]];
    }
}

float MidtonePosition(int midtone)
{
    if (midtone <= 100)
        return Single((100 - midtone) / 90.0 * kMarkerScale + 0.5);
    return Single(0.5 - (100 - 10000 / midtone) / 90.0 * kMarkerScale);
}

int MidtoneOfPosition(float *position, int distance)
{
    int inner = distance - LEVELS_MIN_SPAN;
    int midtone;
    if (inner == 0) {
        *position = 0.5f;
        midtone = MIDTONE_NEUTRAL;
    } else if (*position >= 0.5f) {
        midtone = int(100 - (double(*position) - 0.5) * distance * 180 / inner);
    } else {
        int divisor = int(100 - (0.5 - double(*position)) * distance * 180 / inner);
        midtone = divisor > 0 ? 10000 / divisor : MIDTONE_MAX;
    }
    return midtone < MIDTONE_MIN ? MIDTONE_MIN : midtone > MIDTONE_MAX ? MIDTONE_MAX : midtone;
}

int MidtoneMarkerLeft(int shadowLeft, int highlightLeft, float position)
{
    int left = shadowLeft + int((highlightLeft - shadowLeft) * double(position));
    if (left < shadowLeft + 4)
        left = shadowLeft + 4;
    if (left > highlightLeft - 4)
        left = highlightLeft - 4;
    return left;
}
