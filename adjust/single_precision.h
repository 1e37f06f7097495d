// Rounding to single precision where the tone formulas say so. On the x87
// unit a float may stay in an 80-bit register, and a table entry that sits
// on a whole number then lands one level off; storing through a volatile
// float rounds it here and now.
#pragma once

inline float Single(double value)
{
    volatile float rounded = float(value);
    return rounded;
}
