#!/usr/bin/env python3
"""Writes dialog_curve_level.rc: the tone curve dialog (910) and the levels
dialog (930), from one table of controls each in tab order.

Both dialogs keep their size in every build. Only the curve dialog's four
mode buttons differ: their faces are stretched to the size of the main
dialog's flip button, so they take that button's size in each build (18 by
17 units in build 4.12, 16 by 14 in the smaller layout of build 4.12X).

    python3 res/make_curve_level_dialogs.py > res/dialog_curve_level.rc
"""

STYLE = "DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU"
FONT = 'FONT 8, "System"'

# Mode buttons: (width, height) in build 4.12 and 4.12X, and their origins.
MODE_BUTTON = {False: (18, 20), True: (16, 16)}
MODE_FRAME = (134, 22)          # 920, around the buttons
MODE_IDS = ((921, 0, 0), (922, 1, 0), (923, 0, 1), (924, 1, 1))

# kind, id, text, x, y, width, height
CURVE = [
    ("text", -1, "チャンネル(&H)", 8, 8, 42, 9),
    ("text", -1, ":", 50, 8, 4, 9),
    ("combo", 912, "", 56, 6, 66, 60),
    ("frame", 911, "", 6, 22, 120, 126),
    ("frame", 913, "", 12, 28, 108, 104),
    ("frame", 914, "", 12, 136, 108, 8),
    ("scroll", 915, "", 8, 156, 80, 10),
    ("edit", 916, "", 92, 154, 26, 12),
    ("text", -1, "%", 120, 156, 8, 9),
    ("text", -1, "入力", 134, 72, 18, 9),
    ("text", -1, ":", 152, 72, 4, 9),
    ("readout", 917, "", 158, 72, 24, 9),
    ("text", -1, "出力", 134, 84, 18, 9),
    ("text", -1, ":", 152, 84, 4, 9),
    ("readout", 918, "", 158, 84, 24, 9),
    ("button", 1, "OK(&O)", 130, 114, 54, 14),
    ("button", 2, "中止(&C)", 130, 132, 54, 14),
    ("default", 919, "プレビュー(&P)", 130, 150, 54, 14),
    ("modes",),
]

LEVEL = [
    ("text", -1, "チャンネル(&H)", 8, 8, 42, 9),
    ("text", -1, ":", 50, 8, 4, 9),
    ("combo", 932, "", 56, 6, 66, 60),
    ("text", -1, "入力レベル", 8, 25, 44, 9),
    ("text", -1, ":", 52, 25, 4, 9),
    ("edit", 933, "", 60, 23, 30, 12),
    ("edit", 934, "", 96, 23, 30, 12),
    ("edit", 935, "", 132, 23, 30, 12),
    ("frame", 931, "", 4, 39, 183, 112),
    ("anchor", 936, "", 10, 43, 1, 60),
    ("text", -1, "出力レベル", 8, 113, 44, 9),
    ("text", -1, ":", 52, 113, 4, 9),
    ("edit", 937, "", 60, 111, 30, 12),
    ("edit", 938, "", 132, 111, 30, 12),
    ("anchor", 939, "", 10, 128, 1, 10),
    ("button", 1, "OK(&O)", 17, 155, 50, 14),
    ("button", 2, "中止(&C)", 71, 155, 50, 14),
    ("default", 940, "プレビュー(&P)", 125, 155, 50, 14),
]


def control(c):
    kind, ident, text, x, y, w, h = c
    if kind == "text":
        return f'    LTEXT           "{text}", {ident}, {x}, {y}, {w}, {h}, WS_GROUP'
    if kind == "readout":
        return f'    LTEXT           "", {ident}, {x}, {y}, {w}, {h}, SS_NOPREFIX'
    if kind == "combo":
        return f"    COMBOBOX        {ident}, {x}, {y}, {w}, {h}, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"
    if kind == "edit":
        return f"    EDITTEXT        {ident}, {x}, {y}, {w}, {h}, ES_AUTOHSCROLL | WS_TABSTOP"
    if kind == "scroll":
        return f"    SCROLLBAR       {ident}, {x}, {y}, {w}, {h}, SBS_HORZ | WS_TABSTOP"
    if kind == "frame":
        return f'    CONTROL         "", {ident}, "Static", SS_BLACKFRAME, {x}, {y}, {w}, {h}'
    if kind == "anchor":
        # Measured, never shown: the histogram and ramp are painted over it.
        return f'    CONTROL         "", {ident}, "Static", SS_LEFT | NOT WS_VISIBLE, {x}, {y}, {w}, {h}'
    if kind == "button":
        return f'    PUSHBUTTON      "{text}", {ident}, {x}, {y}, {w}, {h}, WS_TABSTOP'
    if kind == "default":
        return f'    DEFPUSHBUTTON   "{text}", {ident}, {x}, {y}, {w}, {h}, WS_TABSTOP'
    raise ValueError(kind)


def mode_buttons(small):
    w, h = MODE_BUTTON[small]
    fx, fy = MODE_FRAME
    gap = 2
    lines = [control(("frame", 920, "", fx, fy, 2 * w + 3 * gap, 2 * h + 3 * gap))]
    for ident, col, row in MODE_IDS:
        x, y = fx + gap + col * (w + gap), fy + gap + row * (h + gap)
        lines.append(f'    CONTROL         "", {ident}, "Button", BS_OWNERDRAW | WS_TABSTOP, {x}, {y}, {w}, {h}')
    return lines


def dialog(name, size, caption, controls, small):
    out = [f"{name} DIALOG 0, 0, {size[0]}, {size[1]}", f"STYLE {STYLE}", f'CAPTION "{caption}"', FONT, "BEGIN"]
    for c in controls:
        out += mode_buttons(small) if c[0] == "modes" else [control(c)]
    out.append("END")
    return "\n".join(out)


print("#pragma code_page(65001)")
print("// The tone curve and levels dialogs. Written by make_curve_level_dialogs.py;")
print("// edit the tables there. Included by ds.rc, which supplies the variant macros.")
print("")
print("#if DS_BUILD_X")
print(dialog("IDD_CURVE", (187, 174), "カーブ", CURVE, True))
print("#else")
print(dialog("IDD_CURVE", (187, 174), "カーブ", CURVE, False))
print("#endif")
print("")
print(dialog("IDD_LEVELS", (191, 173), "レベル", LEVEL, False))
