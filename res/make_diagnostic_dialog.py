#!/usr/bin/env python3
"""Writes dialog_diagnostic.rc, the interface selection and SCSI bus dialog,
in its two layouts: build 4.12 with the buttons beside the bus table, build
4.12X more compact with the buttons under it. Both hold the same controls in
the same tab order; the bus table frame is 220 by 108 units in both.

    python3 res/make_diagnostic_dialog.py > res/dialog_diagnostic.rc
"""

TABLE = (220, 108)

# kind, id, text, then (x, y, width, height) in build 4.12 and in build 4.12X
CONTROLS = [
    ("text", -1, "モデル名(&M)", (8, 10, 46, 9), (6, 8, 46, 9)),
    ("text", -1, ":", (54, 10, 4, 9), (52, 8, 4, 9)),
    ("combo", 841, "", (60, 8, 124, 60), (58, 6, 112, 60)),
    ("text", -1, "SCSI Adapter", (8, 26, 46, 9), (6, 22, 46, 9)),
    ("text", -1, ":", (54, 26, 4, 9), (52, 22, 4, 9)),
    ("radio", 848, "MS-WINDOWS用ASPIマネージャのテバイスドライバ(&A)", (60, 25, 200, 10), (12, 33, 208, 10)),
    ("text", -1, "番地", (8, 42, 46, 9), (6, 48, 46, 9)),
    ("text", -1, ":", (54, 42, 4, 9), (52, 48, 4, 9)),
    ("text", 849, "", (60, 42, 70, 9), (58, 48, 70, 9)),
    ("default", 842, "確認(&H)", (236, 8, 60, 14), (172, 5, 54, 13)),
    ("frame", 850, "", (8, 58) + TABLE, (6, 62) + TABLE),
    ("button", 851, "アップデート(&U)", (236, 58, 60, 14), (6, 176, 62, 13)),
    ("button", 1, "OK(&O)", (236, 132, 60, 14), (106, 176, 58, 13)),
    ("button", 2, "中止(&C)", (236, 152, 60, 14), (168, 176, 58, 13)),
]

# Texts the dialog procedure loads (ids 860 and up; see diagnostic_dialog.cpp).
STRINGS = [
    (860, "ＡＳＰＩマネージャが見つかりません。"),
    (861, "Q-JL Adapter (NCR 53C400A jumperless controller) Not found !!!\\n\\n"
          "You should check the following :\\n\\n"
          "1. If the Q-JL Adapter is properly installed.\\n\\n"
          "2. If the Q-JL Adapter is well installed, then there may imply an address confliction. "
          "Please have a diagnostic through your system and resolve the confliction. "
          "If a different address is expected to be available, try that one."),
    (862, "Q-IO Adapter (NCR 53C400A controller using I/O Map Option) Not found !!!\\n\\n"
          "You should check the following :\\n\\n"
          "1. If the address setting for the Q-IO adapter is properly selected in software. "
          "You should set the address in the TWAIN driver to the same address as the card is set to.\\n\\n"
          "2. If the address setting in the software drivers is the same as the address on the Q-IO adapter, "
          "there may be an address conflict. You should turn off the computer and choose a different address "
          "on the SCSI board. Make a note of which address you chose, so you can select the same address "
          "in the software."),
    (863, "Q-MM Adapter (NCR 53C400A controller using Memory Map Option) Not found !!!\\n\\n"
          "You should check the following :\\n\\n"
          "1. If the address setting for the Q-MM adapter is properly selected in software. "
          "You should set the address in the TWAIN driver to the same address as the card is set to.\\n\\n"
          "2. If you have excluded the correct range in your memory manager program (EMM386 or QEMM) "
          "in your CONFIG.SYS. (Example X=DC00-DFFF)\\n\\n"
          "3. If the address setting in the software drivers is the same as the address on the Q-MM adapter, "
          "there may be an address conflict. You should turn off the computer and choose a different address "
          "on the SCSI board. Make a note of which address you chose, so you can select the same address "
          "in the software."),
    (864, "ID"),
    (865, "供給元"),
    (866, "製品"),
    (867, "バージョン"),
    (868, " ASPI (DOS)"),
    (869, " ASPI (Windows)"),
]

SIZE = {False: (304, 174), True: (232, 195)}
TITLE = {False: "SCSI Diagnostic V4.12", True: "SCSI Diagnostic V4.12X"}

KEYWORDS = {
    "text": ("LTEXT", "SS_NOPREFIX"),
    "radio": ("RADIOBUTTON", "WS_TABSTOP"),
    "default": ("DEFPUSHBUTTON", "WS_TABSTOP"),
    "button": ("PUSHBUTTON", "WS_TABSTOP"),
}


def line(control, compact):
    kind, ident, text, full, small = control
    x, y, w, h = small if compact else full
    if kind == "combo":
        return f"    COMBOBOX        {ident}, {x}, {y}, {w}, {h}, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"
    if kind == "frame":
        return f'    CONTROL         "", {ident}, "Static", SS_BLACKFRAME, {x}, {y}, {w}, {h}'
    keyword, style = KEYWORDS[kind]
    # Labels keep their mnemonics; only the address text is shown as it is.
    if kind == "text" and ident == -1:
        style = ""
    styled = f", {style}" if style else ""
    return f'    {keyword:<15} "{text}", {ident}, {x}, {y}, {w}, {h}{styled}'


def dialog(compact):
    w, h = SIZE[compact]
    out = [f"IDD_DIAGNOSTIC DIALOG 0, 0, {w}, {h}",
           "STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU",
           f'CAPTION "{TITLE[compact]}"',
           'FONT 9, "MS UI Gothic"',
           "BEGIN"]
    out += [line(c, compact) for c in CONTROLS]
    out.append("END")
    return "\n".join(out)


print("#pragma code_page(65001)")
print("// The interface selection and SCSI bus dialog. Written by")
print("// make_diagnostic_dialog.py; edit the table there. Included by ds.rc,")
print("// which supplies the variant macros.")
print("")
print("STRINGTABLE")
print("BEGIN")
for ident, text in STRINGS:
    print(f'    {ident}, "{text}"')
print("END")
print("")
print("#if DS_BUILD_X")
print(dialog(True))
print("#else")
print(dialog(False))
print("#endif")
