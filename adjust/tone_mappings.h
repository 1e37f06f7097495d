// The mappings of the adjustment dialogs, each a 256-entry table that a
// dialog composes after the tables it found on opening (output =
// mapping(entry)). Platform-free.
#pragma once
#include <stdint.h>

// Brightness and contrast, each -100 to 100; the same table serves all
// four channel tables.
void BrightnessContrastMapping(int32_t brightness, int32_t contrast, uint8_t mapping[256]);

// A levels mapping: input shadow and highlight, output shadow and highlight,
// and the exponent of the midtones, which applies only when curved is set.
struct LevelsParameters {
    int32_t inShadow, inHighlight, outShadow, outHighlight;
    float exponent;
    bool curved;
};
extern const LevelsParameters kNeutralLevels;

bool LevelsNeutral(const LevelsParameters &p);
// Every output lies between the output shadow and highlight.
void LevelsMapping(const LevelsParameters &p, uint8_t mapping[256]);

// The colour balance: one slider value (-100 to 100) of one tone range
// sets its own parameters of the channel's levels mapping.
enum { TONE_SHADOWS = 0, TONE_MIDTONES = 1, TONE_HIGHLIGHTS = 2, TONE_RANGE_COUNT = 3 };
void SetBalanceParameters(LevelsParameters *p, int toneRange, int32_t value);
