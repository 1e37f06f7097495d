// The settings the tests that open the main dialog start from (the removal
// of the preview files they leave behind is in source_session.h).
#pragma once
#include <windows.h>
#include "tests/support/source_session.h"
#include "ui/scan_settings.h"

// Colour at 300 dpi, 100 %, inches, a 4-inch square from (1, 1), manual tone.
inline ScanSettingsRecord DialogTestSettings()
{
    ScanSettingsRecord s = {};
    s.Mode = MODE_COLOUR;
    s.Resolution = 300;
    s.XScaling = s.YScaling = 100;
    s.Unit = 0;
    s.PrescanLength = 1100;
    s.Automatic = 1;
    s.Left = 100;
    s.Top = 100;
    s.Right = 500;
    s.Bottom = 500;
    s.Width = s.Length = 400;
    s.Brightness = 128;
    DeriveEffectiveResolutions(s);
    return s;
}
