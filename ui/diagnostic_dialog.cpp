// The diagnostic dialog: choosing the interface, and the bus test that
// lists every SCSI id with what the device there says about itself.
#include "ui/diagnostic_dialog.h"
#include <string.h>
#include "device/aspi_transport.h"
#include "device/device_ops.h"
#include "device/identify.h"
#include "ds/dialogs.h"
#include "ds/exported_procs.h"
#include "ds/library_strings.h"
#include "ui/scan_settings.h"

DiagnosticState Diagnosis = {KIND_WINDOWS_ASPI, 2, 13, 25, 0, {0, 0, 0, 0}, {}};

namespace {

enum {
    INDEX_DOS_ASPI = 0, INDEX_FIRST_IO = 1, INDEX_LAST_IO = 8, INDEX_FIRST_MEMORY = 9, INDEX_LAST_MEMORY = 16,
    INDEX_WINDOWS_ASPI = 25, JUMPERLESS_OFFSET = 16, DEFAULT_IO_CARD = 2, DEFAULT_MEMORY_CARD = 13,
    MODEL_COUNT = 16, ADDRESS_STRINGS = 80, STRING_NO_ASPI = 860, STRING_DOS_ASPI = 868,
    STRING_WINDOWS_ASPI = 869, NAME_SIZE = 35,
};

const char kErrorCaption[] = "SCSI Diagnostic Error";

// By kind + 1: the box when the transport cannot be bound, and the name of
// the adapter in the table.
const int kNotFoundStrings[] = {861, 862, 863, STRING_NO_ASPI, STRING_NO_ASPI};
const char *const kAdapterNames[] = {"Q-JL", "Q-IO", "Q-MM", "ASPI", "ASPI"};

bool InterfaceIndexValid(int index)
{
    return index >= 0 && index < INTERFACE_TABLE_SIZE;
}

// Drawing on the dialog outside WM_PAINT, with the dialog's own font.
struct DialogCanvas {
    explicit DialogCanvas(HWND dialog) : window(dialog), dc(GetDC(dialog))
    {
        font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    }
    ~DialogCanvas()
    {
        SelectObject(dc, font);
        ReleaseDC(window, dc);
    }
    HWND window;
    HDC dc;
    HGDIOBJ font;
};

// The list holds the names that do not begin with a blank (the product
// name); the saved model index is selected where it stands among them.
void FillModelList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ID_DIAG_MODEL);
    int selection = ScanSettings.Model;
    for (int index = 0; index < MODEL_COUNT; index++) {
        char name[NAME_SIZE];
        ModelDisplayName(name, index);
        if (name[0] == ' ') {
            if (index < ScanSettings.Model)
                selection--;
            continue;
        }
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageA(list, CB_SETCURSEL, WPARAM(selection), 0);
    // Without a selected name the saved model index stands.
    Diagnosis.modelIndex = ScanSettings.Model;
    char selected[NAME_SIZE] = "";
    if (SendMessageA(list, CB_GETCURSEL, 0, 0) == CB_ERR)
        return;
    SendMessageA(list, WM_GETTEXT, sizeof selected, reinterpret_cast<LPARAM>(selected));
    for (int index = 0; index < MODEL_COUNT; index++) {
        char name[NAME_SIZE];
        ModelDisplayName(name, index);
        if (strcmp(name, selected) == 0) {
            Diagnosis.modelIndex = index;
            return;
        }
    }
}

// Kind of a saved interface index; an index outside the dialog's choices
// becomes the jumperless card at entry 0.
void ClassifyInterface()
{
    int &index = ScanSettings.InterfaceIndex;
    if (index == INDEX_DOS_ASPI) {
        Diagnosis.kind = KIND_DOS_ASPI;
    } else if (index == INDEX_WINDOWS_ASPI) {
        Diagnosis.kind = KIND_WINDOWS_ASPI;
    } else if (index >= INDEX_FIRST_MEMORY && index <= INDEX_LAST_MEMORY) {
        Diagnosis.kind = KIND_MEMORY_CARD;
        Diagnosis.memoryCardIndex = index;
    } else if (index >= INDEX_FIRST_IO && index <= INDEX_LAST_IO) {
        Diagnosis.kind = KIND_IO_CARD;
        Diagnosis.ioCardIndex = index;
    } else {
        Diagnosis.kind = KIND_JUMPERLESS_CARD;
        index = 0;
    }
}

void ShowChoice(HWND dialog)
{
    CheckRadioButton(dialog, ID_DIAG_FIRST_KIND, ID_DIAG_ASPI_WINDOWS, ID_DIAG_FIRST_KIND + 1 + Diagnosis.kind);
    char text[NAME_SIZE] = "";
    int id = ADDRESS_STRINGS + ScanSettings.InterfaceIndex;
    if (Diagnosis.kind == KIND_DOS_ASPI)
        id = STRING_DOS_ASPI;
    else if (Diagnosis.kind == KIND_WINDOWS_ASPI)
        id = STRING_WINDOWS_ASPI;
    LoadLibraryString(id, text, sizeof text);
    SetDlgItemTextA(dialog, ID_DIAG_ADDRESS, text);
}

int AdapterId()
{
    return AspiTarget.adapterId;
}

const char *AdapterName()
{
    return kAdapterNames[Diagnosis.kind + 1];
}

void DrawKeptDevices(HDC dc)
{
    for (int id = BUS_IDS - 1; id >= 0; id--)
        if (id != AdapterId())
            DrawBusDevice(dc, Diagnosis.table, id, Diagnosis.devices[id]);
}

void ProbeId(HDC dc, int id)
{
    BusDevice &device = Diagnosis.devices[id];
    uint8_t inquiry[INQUIRY_AT_SIZE];
    device.present = Dev_InquiryAt(id, inquiry) == 0;
    if (device.present)
        memcpy(device.texts, inquiry + BUS_TEXT_FIRST, BUS_TEXT_BYTES);
    DrawBusDevice(dc, Diagnosis.table, id, device);
}

int BindTransport()
{
    int index = ScanSettings.InterfaceIndex;
    return Dev_Open(InterfaceIndexValid(index) ? InterfaceTable[index] : 0);
}

void BusTest(HWND dialog)
{
    {
        DialogCanvas canvas(dialog);
        DrawEmptyBusTable(canvas.dc, Diagnosis.table);
    }
    int r = BindTransport();
    // A transport that is not bound leaves no devices to show or repaint.
    if (r == -1) {
        Identification.transportNumber = -1;
        char text[1024];
        LoadLibraryString(kNotFoundStrings[Diagnosis.kind + 1], text, sizeof text);
        MessageBoxA(dialog, text, kErrorCaption, MB_OK);
        return;
    }
    Identification.transportNumber = Diagnosis.kind == KIND_JUMPERLESS_CARD ? r : r + 1;
    DialogCanvas canvas(dialog);
    DrawAdapter(canvas.dc, Diagnosis.table, AdapterId(), AdapterName());
    for (int id = BUS_IDS - 1; id >= 0; id--)
        if (id != AdapterId())
            ProbeId(canvas.dc, id);
}

void Paint(HWND dialog)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    RECT common;
    if (IntersectRect(&common, &paint.rcPaint, &Diagnosis.table)) {
        HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        DrawEmptyBusTable(dc, Diagnosis.table);
        if (Identification.transportNumber != -1) {
            DrawAdapter(dc, Diagnosis.table, AdapterId(), AdapterName());
            DrawKeptDevices(dc);
        }
        SelectObject(dc, font);
    }
    EndPaint(dialog, &paint);
}

void Initialise(HWND dialog)
{
    CentreDialog(dialog, CENTRE_ON_SCREEN);
    HWND frame = GetDlgItem(dialog, ID_DIAG_TABLE);
    GetWindowRect(frame, &Diagnosis.table);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&Diagnosis.table), 2);
    FillModelList(dialog);
    Identification.transportNumber = -1;
    Diagnosis.ioCardIndex = DEFAULT_IO_CARD;
    Diagnosis.memoryCardIndex = DEFAULT_MEMORY_CARD;
    // Cancel gives back the index the dialog found, whatever happens here.
    Diagnosis.savedInterfaceIndex = ScanSettings.InterfaceIndex;
    if (Identification.modelCode == MODEL_STARTED) {
        Diagnosis.kind = KIND_WINDOWS_ASPI;
        ScanSettings.InterfaceIndex = INDEX_WINDOWS_ASPI;
    } else {
        ClassifyInterface();
    }
    ShowChoice(dialog);
    EnableWindow(GetDlgItem(dialog, ID_DIAG_MODEL), FALSE);
    EnableWindow(GetDlgItem(dialog, ID_DIAG_CONFIRM), FALSE);
#if DS_BUILD_X
    // The compact build shows the bus at once; the table is painted from
    // what the test kept once the dialog appears.
    Identification.transportNumber = BindTransport();
    if (Identification.transportNumber != -1)
        BusTest(dialog);
#endif
}

void ChooseWindowsAspi(HWND dialog)
{
    Diagnosis.kind = KIND_WINDOWS_ASPI;
    ScanSettings.InterfaceIndex = INDEX_WINDOWS_ASPI;
    ShowChoice(dialog);
    BusTest(dialog);
}

void Accept(HWND dialog)
{
    ScanSettings.Model = Diagnosis.modelIndex;
    if (Diagnosis.kind == KIND_JUMPERLESS_CARD)
        ScanSettings.InterfaceIndex += JUMPERLESS_OFFSET;
    EndDialog(dialog, 0);
}

// An index the interface table does not hold falls back to ASPI for
// Windows, the choice a fresh installation has.
void Cancel(HWND dialog)
{
    int saved = Diagnosis.savedInterfaceIndex;
    ScanSettings.InterfaceIndex = InterfaceIndexValid(saved) ? saved : INDEX_WINDOWS_ASPI;
    EndDialog(dialog, 0);
}

bool Command(HWND dialog, int control, int notification)
{
    if (notification != BN_CLICKED)
        return false;
    switch (control) {
    case ID_DIAG_ASPI_WINDOWS:
        ChooseWindowsAspi(dialog);
        return true;
    case ID_DIAG_UPDATE:
        BusTest(dialog);
        return true;
    case IDOK:
        Accept(dialog);
        return true;
    case IDCANCEL:
        Cancel(dialog);
        return true;
    }
    return false;
}

} // namespace

extern "C" INT_PTR CALLBACK Diagnostic(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog);
        return TRUE;
    case WM_PAINT:
        Paint(dialog);
        return TRUE;
    case WM_CLOSE:
        Cancel(dialog);
        return TRUE;
    case WM_COMMAND:
        return Command(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    }
    return FALSE;
}
