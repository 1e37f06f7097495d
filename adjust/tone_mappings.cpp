#include "adjust/tone_mappings.h"
#include "adjust/single_precision.h"
#include <math.h>

const LevelsParameters kNeutralLevels = {0, 255, 0, 255, 1.0f, false};

namespace {

uint8_t ClipByte(long long v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A shadow limit stays below its highlight and inside 0 to 254.
int32_t ShadowLimit(int32_t v, int32_t highlight)
{
    if (v < 0)
        v = 0;
    else if (v >= 255)
        v = 254;
    return v >= highlight ? highlight - 1 : v;
}

// A highlight limit stays above its shadow and inside 1 to 255.
int32_t HighlightLimit(int32_t v, int32_t shadow)
{
    if (v <= 0)
        v = 1;
    else if (v > 255)
        v = 255;
    return v <= shadow ? shadow + 1 : v;
}

float MidtoneExponent(int32_t value)
{
    return value >= 0 ? float(1 - 0.009 * value) : float(1 / (1 + 0.009 * value));
}

} // namespace

void BrightnessContrastMapping(int32_t brightness, int32_t contrast, uint8_t mapping[256])
{
    const float k = contrast >= 0 ? float(3 * contrast + 100) / 100.0f : 100.0f / float(100 - 3 * contrast);
    const float c0 = float(contrast * 0.96), b0 = float(brightness * 1.92);
    for (int x = 0; x < 256; x++) {
        long double v = contrast >= 0 ? ((long double)x - c0) * k + b0 : (long double)x * k - c0 + b0;
        mapping[x] = ClipByte((long long)v);
    }
}

bool LevelsNeutral(const LevelsParameters &p)
{
    return p.inShadow == 0 && p.inHighlight == 255 && p.outShadow == 0 && p.outHighlight == 255 && !p.curved;
}

void LevelsMapping(const LevelsParameters &p, uint8_t mapping[256])
{
    const int o = p.outShadow, q = p.outHighlight;
    const float range = float(q - o);
    const float c = Single(double(range) / (p.inHighlight - p.inShadow));
    const float e = Single(double(p.inShadow) * c - o);
    for (int x = 0; x < 256; x++) {
        int v = int(x * double(c) - e);
        // Clipping here to 0 and 255 would undo the user's output limits at
        // the extremes: every output lies between them.
        if (v <= o)
            v = o;
        else if (v >= q)
            v = q;
        else if (p.curved)
            v = int(pow(v / double(range), double(p.exponent)) * range + 0.5);
        mapping[x] = uint8_t(v < o ? o : v > q ? q : v);
    }
}

void SetBalanceParameters(LevelsParameters *p, int toneRange, int32_t value)
{
    const int32_t shift = value * 255 / 100;
    switch (toneRange) {
    case TONE_SHADOWS:
        p->inShadow = ShadowLimit(-shift, p->inHighlight);
        p->outShadow = ShadowLimit(shift, p->outHighlight);
        break;
    case TONE_MIDTONES:
        p->exponent = MidtoneExponent(value);
        p->curved = p->exponent != 1.0f;
        break;
    default:
        p->inHighlight = HighlightLimit(255 - shift, p->inShadow);
        p->outHighlight = HighlightLimit(shift + 255, p->outShadow);
        break;
    }
}
