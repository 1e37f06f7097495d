// The values of the levels dialog: a channel's levels turned into the
// mapping it shares with the colour balance (LevelsMapping), composition
// after the backup, and the conversions between a midtone value and its
// marker. Platform-free.
#pragma once
#include <stdint.h>
#include "adjust/tone_mappings.h"

enum { MIDTONE_NEUTRAL = 100, MIDTONE_MIN = 10, MIDTONE_MAX = 999, LEVELS_MIN_SPAN = 8 };

// One channel of the levels dialog; the midtone in hundredths.
struct LevelsValues {
    int inShadow, inHighlight, midtone, outShadow, outHighlight;
    float position;     // midtone marker, fraction from shadow to highlight marker
};
void NeutralLevels(LevelsValues *v);
bool LevelsAreNeutral(const LevelsValues &v);
// The mapping of a channel: exponent 100 / midtone, curved unless 1.00.
LevelsParameters MappingOfLevels(const LevelsValues &v);

// Levels composed after the backup (1024 bytes) into the mode table: the
// master channel maps backup table 0 into tables 0 to 2 (or, when neutral,
// the backup is copied whole); in colour each colour channel that is not
// neutral then maps its own table. Table 3 is left alone.
void ComposeLevels(const LevelsValues channels[4], bool colour, const uint8_t *backup, uint8_t *modeTable);

// Midtone typed (hundredths) to the marker's fraction of the distance.
float MidtonePosition(int midtone);
// Midtone of a marker at fraction p of the distance between markers whose
// left edges lie `distance` pixels apart; limited to 0.10 to 9.99.
// p is set to 0.5 when the markers are only their own width apart.
int MidtoneOfPosition(float *position, int distance);
// Left edge of the midtone marker between the shadow and highlight markers.
int MidtoneMarkerLeft(int shadowLeft, int highlightLeft, float position);
