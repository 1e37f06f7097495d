// Exported dialog procedures and callbacks whose dialogs the library does
// not contain yet. They keep the export table complete; none of them is
// reachable, since no template for their dialogs exists.
#include "ds/exported_procs.h"

extern "C" {
INT_PTR CALLBACK Diagnostic(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}
