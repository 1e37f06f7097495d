#!/usr/bin/env python3
"""Writes dialog_tone.rc: the brightness and contrast (900), colour balance
(950) and hue and saturation (970) dialogs, each from one table of controls
in tab order. Every build has the same layout of these three.

    python3 res/make_tone_dialogs.py > res/dialog_tone.rc
"""

# kind, id, text, x, y, width, height
BRIGHTNESS_CONTRAST = ("IDD_BRIGHTNESS_CONTRAST", "ブライト／コントラスト", 191, 79, [
    ("text", -1, "ブライト(&B)", 6, 10, 60, 9),
    ("text", -1, ":", 66, 10, 4, 9),
    ("scroll", 901, "", 72, 9, 72, 10),
    ("edit", 902, "", 146, 8, 28, 12),
    ("text", -1, "%", 176, 10, 9, 9),
    ("text", -1, "コントラスト(&C)", 6, 30, 60, 9),
    ("text", -1, ":", 66, 30, 4, 9),
    ("scroll", 903, "", 72, 29, 72, 10),
    ("edit", 904, "", 146, 28, 28, 12),
    ("text", -1, "%", 176, 30, 9, 9),
    ("button", 1, "OK(&O)", 6, 56, 56, 14),
    ("button", 2, "中止(&C)", 67, 56, 56, 14),
    ("default", 905, "プレビュー(&P)", 128, 56, 57, 14),
])

COLOUR_BALANCE = ("IDD_COLOR_BALANCE", "色バランス", 191, 105, [
    ("radio", 951, "シャドウ(&S)", 6, 6, 58, 10),
    ("radio", 952, "中間調(&M)", 68, 6, 52, 10),
    ("radio", 953, "ハイライト(&H)", 122, 6, 66, 10),
    ("text", -1, "シアン", 6, 26, 34, 9),
    ("text", -1, ":", 40, 26, 4, 9),
    ("scroll", 954, "", 46, 25, 100, 10),
    ("text", -1, "赤", 148, 26, 10, 9),
    ("edit", 955, "", 160, 24, 26, 12),
    ("text", -1, "マゼンタ", 6, 44, 34, 9),
    ("text", -1, ":", 40, 44, 4, 9),
    ("scroll", 956, "", 46, 43, 100, 10),
    ("text", -1, "緑", 148, 44, 10, 9),
    ("edit", 957, "", 160, 42, 26, 12),
    ("text", -1, "イエロー", 6, 62, 34, 9),
    ("text", -1, ":", 40, 62, 4, 9),
    ("scroll", 958, "", 46, 61, 100, 10),
    ("text", -1, "青", 148, 62, 10, 9),
    ("edit", 959, "", 160, 60, 26, 12),
    ("button", 1, "OK(&O)", 6, 84, 56, 14),
    ("button", 2, "中止(&C)", 67, 84, 56, 14),
    ("default", 960, "プレビュー(&P)", 128, 84, 57, 14),
])

# The swatches stay narrower than 42 pixels: their lines hold 40.
HUE_SATURATION = ("IDD_HUE_SATURATION", "色相／彩度", 191, 120, [
    ("text", -1, "色相(&H) :", 6, 8, 46, 9),
    ("scroll", 971, "", 54, 7, 96, 10),
    ("edit", 972, "", 154, 6, 30, 12),
    ("text", -1, "彩度(&S) :", 6, 24, 46, 9),
    ("scroll", 973, "", 54, 23, 96, 10),
    ("edit", 974, "", 154, 22, 30, 12),
    ("text", -1, "明るさ(&L) :", 6, 40, 46, 9),
    ("scroll", 975, "", 54, 39, 96, 10),
    ("edit", 976, "", 154, 38, 30, 12),
    ("radio", 980, "マスター(&A)", 6, 58, 60, 10),
    ("radio", 981, "&R", 6, 74, 24, 10),
    ("radio", 982, "&Y", 66, 74, 24, 10),
    ("radio", 983, "&G", 126, 74, 24, 10),
    ("radio", 984, "&C", 6, 88, 24, 10),
    ("radio", 985, "&B", 66, 88, 24, 10),
    ("radio", 986, "&M", 126, 88, 24, 10),
    ("swatch", 990, "", 32, 73, 20, 12),
    ("swatch", 991, "", 92, 73, 20, 12),
    ("swatch", 992, "", 152, 73, 20, 12),
    ("swatch", 993, "", 32, 87, 20, 12),
    ("swatch", 994, "", 92, 87, 20, 12),
    ("swatch", 995, "", 152, 87, 20, 12),
    ("button", 1, "OK(&O)", 6, 102, 56, 14),
    ("button", 2, "中止(&C)", 67, 102, 56, 14),
    ("default", 996, "プレビュー(&P)", 128, 102, 57, 14),
])


def line(control, first_radio):
    kind, ident, text, x, y, w, h = control
    if kind == "text":
        return f'    LTEXT           "{text}", {ident}, {x}, {y}, {w}, {h}'
    if kind == "scroll":
        return f"    SCROLLBAR       {ident}, {x}, {y}, {w}, {h}, SBS_HORZ | WS_TABSTOP"
    if kind == "edit":
        return f"    EDITTEXT        {ident}, {x}, {y}, {w}, {h}, ES_AUTOHSCROLL | WS_TABSTOP"
    if kind == "radio":
        # Plain radio buttons: the dialog checks and unchecks them itself.
        group = " | WS_GROUP | WS_TABSTOP" if first_radio else ""
        return f'    CONTROL         "{text}", {ident}, "Button", BS_RADIOBUTTON{group}, {x}, {y}, {w}, {h}'
    if kind == "swatch":
        return f'    CONTROL         "", {ident}, "Static", SS_BLACKFRAME | WS_GROUP, {x}, {y}, {w}, {h}'
    keyword = "DEFPUSHBUTTON" if kind == "default" else "PUSHBUTTON"
    group = " | WS_GROUP" if ident == 1 else ""
    return f'    {keyword:<15} "{text}", {ident}, {x}, {y}, {w}, {h}, WS_TABSTOP{group}'


def dialog(spec):
    name, caption, w, h, controls = spec
    out = [f"{name} DIALOG 0, 0, {w}, {h}",
           "STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU",
           f'CAPTION "{caption}"',
           'FONT 8, "System"',
           "BEGIN"]
    previous = None
    for c in controls:
        out.append(line(c, c[0] == "radio" and previous != "radio"))
        previous = c[0]
    out.append("END")
    return "\n".join(out)


print("#pragma code_page(65001)")
print("// The brightness and contrast, colour balance and hue and saturation")
print("// dialogs. Written by make_tone_dialogs.py; edit the tables there.")
print("// Included by ds.rc.")
for spec in (BRIGHTNESS_CONTRAST, COLOUR_BALANCE, HUE_SATURATION):
    print("")
    print(dialog(spec))
