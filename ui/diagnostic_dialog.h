// The interface selection and SCSI diagnostic dialog (export Diagnostic):
// the user chooses how the scanner is reached and sees what answers on the
// SCSI bus. Its state outlives the dialog so that the table can be painted
// again and the next opening starts from it.
#pragma once
#include <windows.h>
#include "ui/bus_table.h"

enum {
    ID_DIAG_MODEL = 841, ID_DIAG_CONFIRM = 842, ID_DIAG_FIRST_KIND = 844, ID_DIAG_ASPI_WINDOWS = 848,
    ID_DIAG_ADDRESS = 849, ID_DIAG_TABLE = 850, ID_DIAG_UPDATE = 851,
};

enum InterfaceKind {
    KIND_JUMPERLESS_CARD = -1, KIND_IO_CARD = 0, KIND_MEMORY_CARD = 1, KIND_DOS_ASPI = 2, KIND_WINDOWS_ASPI = 3,
};

struct DiagnosticState {
    int kind;                   // InterfaceKind of the current choice
    int ioCardIndex;            // interface index 1 to 8
    int memoryCardIndex;        // interface index 9 to 16
    int savedInterfaceIndex;    // at opening; cancel returns to it
    int modelIndex;             // what OK stores as the model index
    RECT table;                 // client coordinates of the table frame
    BusDevice devices[BUS_IDS]; // by SCSI id, from the last bus test
};

extern DiagnosticState Diagnosis;
