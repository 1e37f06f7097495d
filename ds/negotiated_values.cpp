// Fields the application set since the source was opened, kept across the
// settings read of MSG_ENABLEDS when no dialog is shown.
#include "ds/negotiated_values.h"
#include "ds/source_state.h"
#include "scan/scan_window.h"

namespace {

unsigned Negotiated;

} // namespace

void NoteNegotiated(unsigned fields)
{
    Negotiated |= fields;
    // Set while enabled without the dialog, the resolution is the image's.
    if (SourceState >= 5 && MainDialog == nullptr) {
        ReportEffectiveX |= (fields & NEGOTIATED_X_RESOLUTION) != 0;
        ReportEffectiveY |= (fields & NEGOTIATED_Y_RESOLUTION) != 0;
    }
}

void ForgetNegotiated()
{
    Negotiated = 0;
    ReportEffectiveX = ReportEffectiveY = false;
}

void KeepNegotiated(const ScanSettingsRecord &before)
{
    ScanSettingsRecord &s = ScanSettings;
    if (Negotiated & NEGOTIATED_MODE)
        s.Mode = before.Mode;
    if (Negotiated & NEGOTIATED_X_RESOLUTION)
        s.XEffective = before.XEffective;
    if (Negotiated & NEGOTIATED_Y_RESOLUTION)
        s.YEffective = before.YEffective;
    if (Negotiated & NEGOTIATED_BRIGHTNESS)
        s.Brightness = before.Brightness;
    if (Negotiated & NEGOTIATED_AREA) {
        s.Left = before.Left;
        s.Top = before.Top;
        s.Right = before.Right;
        s.Bottom = before.Bottom;
        s.Width = before.Width;
        s.Length = before.Length;
        s.Source = before.Source;
    }
    // A pixel-type list the application restricted holds as well: a mode
    // left outside it moves along the list as the dialog's mode list does.
    s.Mode = OfferedMode(s.Mode, true);
    ReportEffectiveX = (Negotiated & NEGOTIATED_X_RESOLUTION) != 0;
    ReportEffectiveY = (Negotiated & NEGOTIATED_Y_RESOLUTION) != 0;
}

void DialogOwnsSettings()
{
    ReportEffectiveX = ReportEffectiveY = false;
}
