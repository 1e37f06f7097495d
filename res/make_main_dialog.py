#!/usr/bin/env python3
"""Writes dialog_main.rc, the main scanner dialog, from one table of
controls in tab order. Build 4.12 has the full layout (340 x 256 dialog
units); build 4.12X the same controls in a smaller one (303 x 207), made by
scaling the positions and keeping every control tall enough for its text.

    python3 res/make_main_dialog.py > res/dialog_main.rc
"""

FULL = (340, 256)
SMALL = (303, 207)
MIN_HEIGHT = {"text": 8, "edit": 10, "button": 12, "check": 9}

# kind, id, text, x, y, width, height, extra style
CONTROLS = [
    ("text", 701, "", 6, 4, 158, 10, "SS_NOPREFIX | SS_SUNKEN"),
    ("text", -1, "モード(&M)", 6, 20, 38, 9, ""),
    ("combo", 702, "", 46, 18, 118, 60, ""),
    ("text", -1, "解像度(&R)", 6, 36, 38, 9, ""),
    ("scroll", 703, "", 46, 35, 70, 10, ""),
    ("edit", 704, "", 118, 34, 28, 12, ""),
    ("text", -1, "dpi", 148, 36, 16, 9, ""),
    ("group", -1, "倍率", 6, 50, 158, 52, ""),
    ("autocheck", 705, "―致(&O)", 12, 60, 60, 10, ""),
    ("text", 711, ":", 42, 76, 4, 9, ""),
    ("edit", 712, "", 48, 74, 28, 12, ""),
    ("text", 713, "%", 78, 76, 8, 9, ""),
    ("scroll", 714, "", 88, 75, 70, 10, ""),
    ("text", 720, "幅(&W)", 12, 76, 28, 9, ""),
    ("text", 721, ":", 42, 76, 4, 9, ""),
    ("edit", 722, "", 48, 74, 28, 12, ""),
    ("text", 723, "%", 78, 76, 8, 9, ""),
    ("scroll", 724, "", 88, 75, 70, 10, ""),
    ("text", 725, "長さ(&H)", 12, 89, 28, 9, ""),
    ("text", 726, ":", 42, 89, 4, 9, ""),
    ("edit", 727, "", 48, 87, 28, 12, ""),
    ("text", 728, "%", 78, 89, 8, 9, ""),
    ("scroll", 729, "", 88, 88, 70, 10, ""),
    ("group", -1, "階調", 6, 104, 158, 56, ""),
    ("owner", 730, "", 12, 114, 18, 20, ""),
    ("owner", 731, "", 32, 114, 18, 20, ""),
    ("owner", 740, "", 62, 114, 18, 20, ""),
    ("owner", 741, "", 82, 114, 18, 20, ""),
    ("owner", 742, "", 102, 114, 18, 20, ""),
    ("owner", 743, "", 122, 114, 18, 20, ""),
    ("owner", 744, "", 142, 114, 18, 20, ""),
    ("tonebox", 745, "デフォルト(&U)", 12, 140, 66, 10, ""),
    ("tonebox", 746, "オート(&T)", 84, 140, 60, 10, ""),
    ("text", 747, "", 6, 203, 158, 9, "SS_NOPREFIX"),
    ("check", 748, "仮読みイメージ(&V)", 6, 213, 100, 10, ""),
    ("text", -1, "原稿(&G)", 6, 164, 38, 9, ""),
    ("combo", 770, "", 46, 162, 70, 60, ""),
    ("combo", 782, "", 120, 162, 44, 40, ""),
    ("text", 774, "フィルタ(&F)", 6, 190, 38, 9, ""),
    ("text", 775, ":", 44, 190, 4, 9, ""),
    ("combo", 776, "", 50, 188, 66, 40, ""),
    ("text", 771, "スピード(&D)", 6, 177, 38, 9, ""),
    ("text", 772, ":", 44, 177, 4, 9, ""),
    ("combo", 773, "", 50, 175, 66, 40, ""),
    ("text", 777, "ディザ(&D)", 6, 177, 38, 9, ""),
    ("text", 778, ":", 44, 177, 4, 9, ""),
    ("combo", 779, "", 50, 175, 90, 100, ""),
    ("text", -1, "空き容量", 6, 245, 56, 9, ""),
    ("text", 780, "", 64, 245, 60, 9, "SS_NOPREFIX"),
    ("text", -1, "幅", 6, 224, 14, 9, ""),
    ("text", 781, "", 22, 224, 40, 9, "SS_NOPREFIX"),
    ("text", -1, "イメージサイズ|画像サイズ", 6, 234, 56, 9, ""),
    ("text", 783, "", 64, 234, 60, 9, "SS_NOPREFIX"),
    ("text", -1, "長さ", 66, 224, 20, 9, ""),
    ("text", 784, "", 88, 224, 40, 9, "SS_NOPREFIX"),
    ("default", 790, "読み取り(&S)", 248, 214, 74, 13, ""),
    ("button", 791, "仮読み取り(&P)", 170, 214, 74, 13, ""),
    ("button", 792, "ズーム(&Z)", 170, 228, 74, 13, ""),
    ("button", 794, "バージョン(&A)", 248, 228, 74, 13, ""),
    ("button", 793, "セットアップ(&E)", 170, 242, 74, 13, ""),
    ("button", 2, "中止(&C)", 248, 242, 74, 13, ""),
    ("frame", 795, "", 170, 4, 152, 208, ""),
    ("pane", 796, "", 194, 26, 124, 176, ""),
    ("pane", 797, "", 178, 26, 16, 184, ""),
]

STYLES = {
    "text": ('LTEXT', "WS_GROUP"),
    "combo": ('COMBOBOX', "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP"),
    "scroll": ('SCROLLBAR', "SBS_HORZ | WS_TABSTOP"),
    "edit": ('EDITTEXT', "ES_AUTOHSCROLL | WS_TABSTOP"),
    "autocheck": ('CONTROL', 'BS_AUTOCHECKBOX | WS_TABSTOP'),
    "check": ('CONTROL', 'BS_CHECKBOX | WS_TABSTOP'),
    "group": ('GROUPBOX', ""),
    "owner": ('CONTROL', 'BS_OWNERDRAW | WS_TABSTOP'),
    "button": ('PUSHBUTTON', "WS_TABSTOP"),
    "default": ('DEFPUSHBUTTON', "WS_TABSTOP"),
    "frame": ("CONTROL", "SS_BLACKFRAME"),
    "pane": ("CONTROL", "SS_OWNERDRAW"),
}


def height_class(kind):
    if kind in ("edit", "combo"):
        return "edit"
    if kind in ("button", "default", "owner"):
        return "button"
    if kind in ("check", "autocheck", "tonebox"):
        return "check"
    return "text"


def place(control, small):
    kind, ident, text, x, y, w, h, extra = control
    if not small:
        return x, y, w, h
    sx, sy = SMALL[0] / FULL[0], SMALL[1] / FULL[1]
    nx, ny, nw = round(x * sx), round(y * sy), round(w * sx)
    nh = h if kind == "combo" else max(MIN_HEIGHT[height_class(kind)], round(h * sy))
    if kind == "owner":
        nh = round(h * sy)
    return nx, ny, nw, nh


def line(control, small):
    kind, ident, text, x, y, w, h, extra = control
    x, y, w, h = place(control, small)
    if "|" in text:
        text = text.split("|")[1 if small else 0]
    if kind == "tonebox":
        style = ("BS_RADIOBUTTON" if small else "BS_CHECKBOX") + " | WS_TABSTOP"
        return f'    CONTROL         "{text}", {ident}, "Button", {style}, {x}, {y}, {w}, {h}'
    keyword, style = STYLES[kind]
    if extra:
        style = f"{style} | {extra}" if style else extra
    if kind in ("autocheck", "check", "owner"):
        return f'    CONTROL         "{text}", {ident}, "Button", {style}, {x}, {y}, {w}, {h}'
    if kind in ("frame", "pane"):
        return f'    CONTROL         "", {ident}, "Static", {style}, {x}, {y}, {w}, {h}'
    if keyword in ("COMBOBOX", "SCROLLBAR", "EDITTEXT"):
        return f"    {keyword:<15} {ident}, {x}, {y}, {w}, {h}, {style}"
    styled = f", {style}" if style else ""
    return f'    {keyword:<15} "{text}", {ident}, {x}, {y}, {w}, {h}{styled}'


def dialog(small):
    w, h = SMALL if small else FULL
    out = [f"IDD_MAIN DIALOG 0, 0, {w}, {h}",
           "STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU",
           'CAPTION "Qor スキャナ"',
           'FONT 8, "System"',
           "BEGIN"]
    out += [line(c, small) for c in CONTROLS]
    out.append("END")
    return "\n".join(out)


print("#pragma code_page(65001)")
print("// The main scanner dialog. Written by make_main_dialog.py; edit the table")
print("// there. Included by ds.rc, which supplies the variant macros.")
print("")
print("#if DS_BUILD_X")
print(dialog(True))
print("#else")
print(dialog(False))
print("#endif")
