// What the application negotiated while the source is open. A scan without
// the dialog takes those values, whatever the saved settings say, and they
// never reach the settings file: the user's saved settings stay the user's.
#pragma once
#include "ui/scan_settings.h"

enum { NEGOTIATED_MODE = 1, NEGOTIATED_X_RESOLUTION = 2, NEGOTIATED_Y_RESOLUTION = 4,
       NEGOTIATED_BRIGHTNESS = 8, NEGOTIATED_AREA = 16 };

// A capability or the layout was set; the values are in ScanSettings.
void NoteNegotiated(unsigned fields);
// MSG_OPENDS and MSG_CLOSEDS: a new application negotiates afresh.
void ForgetNegotiated();
// MSG_ENABLEDS without the dialog, after the saved settings were read: the
// negotiated fields as they stood before, and the mode within the pixel
// types offered. Their resolutions are also what the image reports.
void KeepNegotiated(const ScanSettingsRecord &before);
// MSG_ENABLEDS with the dialog: the user's settings count, and images report
// the nominal resolution.
void DialogOwnsSettings();
