#!/usr/bin/env python3
"""Draws the prescan length marker of the preview pane and writes it as two
16-colour .bmp files under markers/ beside this script.

The marker sits left of the pane with its top row on the last prescanned
row: a line along that row and a wedge pointing at it.

  622  marker_dragged  the wedge filled red, while the user drags it
  623  marker          the wedge filled grey

Both are 32 x 16 pixels on white; markers.rc lists them by resource id.  The
build uses the committed .bmp files; run this script only after changing a
picture here.  Python 3 standard library only (the file format comes from
make_buttons.py).
"""

import os
import sys

from make_buttons import GREY, K, RED, WHITE, bmp_bytes

WIDTH, HEIGHT = 32, 16


def marker(fill):
    pic = [[WHITE] * WIDTH for _ in range(HEIGHT)]
    for x in range(WIDTH):                   # the prescan line itself
        pic[0][x] = K
    for y in range(1, HEIGHT):               # wedge widening downwards
        x0 = WIDTH - 1 - 2 * y
        for x in range(max(x0, 0), WIDTH):
            edge = x == x0 or x == WIDTH - 1 or y == HEIGHT - 1
            pic[y][x] = K if edge else fill
    return pic


def images():
    return [('marker_dragged.bmp', marker(RED)), ('marker.bmp', marker(GREY))]


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'markers')
    os.makedirs(folder, exist_ok=True)
    for name, pic in images():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(bmp_bytes(pic))
    return 0


if __name__ == '__main__':
    sys.exit(main())
