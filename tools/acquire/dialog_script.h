// Plays a user at the source's own dialog: after MSG_ENABLEDS with the
// dialog, the steps of --dialog are sent to it as the window messages a
// person's clicks, choices, typing and mouse drags produce.
//
//   click:ID              BM_CLICK on control ID
//   select:ID:INDEX       list entry INDEX of combo box ID, with CBN_SELCHANGE
//   type:ID:TEXT          the text of edit ID replaced (the edit reports the change)
//   drag:ID:X0,Y0,X1,Y1   a left-button drag over control ID, from and to points
//                         given in percent of its size
// Steps are separated by ';'. Each goes to the dialog a person could work in
// at that moment: after a click that opens a modal dialog (an adjustment
// dialog of the main dialog), the following steps go to it until one ends it.
#pragma once

// Runs the steps on the dialogs the source shows in this thread. 0 when
// every step was understood and found its control; otherwise 1 and an
// error line.
int RunDialogScript(const char *script);
