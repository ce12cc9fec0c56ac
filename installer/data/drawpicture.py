#!/usr/bin/env python3
"""drawpicture.py OUT [WIDTH HEIGHT]: draws the start picture the explorer shows (kvopict.bmp, 640 x 480
by default) as a 24-bit BMP: a night-blue backdrop, three database drums joined to a server rack, and
the product name in block letters. Our own drawing; needs nothing beyond Python."""
import struct
import sys

# Block letters, 5 x 7, one string a row.
FONT = {
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
}


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0)] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = colour

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(cy - ry, cy + ry + 1):
            dy = (y - cy) / ry
            if abs(dy) > 1:
                continue
            half = int(rx * (1 - dy * dy) ** 0.5)
            self.rect(cx - half, y, cx + half + 1, y + 1, colour)

    def bmp(self):
        pad = (4 - self.width * 3 % 4) % 4
        body = bytearray()
        for row in reversed(self.pixels):
            for r, g, b in row:
                body += bytes((b, g, r))
            body += bytes(pad)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
        return header + info + bytes(body)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def drum(c, cx, top, rx, ry, height, body, rim):
    """A database drum: a body between two ellipses, with two bands."""
    c.ellipse(cx, top + height, rx, ry, mix(body, (0, 0, 0), 0.35))
    c.rect(cx - rx, top, cx + rx + 1, top + height, body)
    for band in (height // 3, 2 * height // 3):
        c.ellipse(cx, top + band, rx, ry, mix(body, (0, 0, 0), 0.2))
        c.ellipse(cx, top + band - 3, rx, ry, body)
    c.ellipse(cx, top, rx, ry, rim)
    c.ellipse(cx, top, rx - 6, max(1, ry - 3), mix(rim, body, 0.5))


def draw(width, height):
    c = Canvas(width, height)
    night, dusk = (10, 24, 58), (22, 92, 122)
    for y in range(height):
        c.rect(0, y, width, y + 1, mix(night, dusk, y / max(1, height - 1)))
    # A faint grid, as on a chart.
    step = max(8, width // 20)
    for x in range(0, width, step):
        c.rect(x, 0, x + 1, height, mix(night, (60, 130, 170), 0.25))
    for y in range(0, height, step):
        c.rect(0, y, width, y + 1, mix(night, (60, 130, 170), 0.25))

    s = width / 640
    # The server rack on the right, with its lights.
    rx0, ry0, rx1, ry1 = int(440 * s), int(120 * s), int(560 * s), int(330 * s)
    c.rect(rx0, ry0, rx1, ry1, (38, 44, 56))
    unit = max(4, (ry1 - ry0) // 6)
    for i in range(6):
        y = ry0 + i * unit + 3
        c.rect(rx0 + 6, y, rx1 - 6, y + unit - 6, (70, 80, 98))
        c.rect(rx1 - int(26 * s), y + unit // 3, rx1 - int(18 * s), y + unit // 3 + 4,
               (90, 230, 120) if i % 3 else (240, 190, 60))
    # Three drums on the left, joined to the rack.
    for i, (cx, top) in enumerate(((110, 150), (220, 110), (330, 150))):
        x, t = int(cx * s), int(top * s)
        link_y = t + int(90 * s)
        c.rect(x, link_y, rx0, link_y + max(2, int(3 * s)), (120, 200, 230))
        drum(c, x, t, int(52 * s), int(16 * s), int(130 * s), mix((40, 120, 200), (80, 180, 160), i / 2),
             (150, 210, 240))

    # The product name.
    word = "VELMORA"
    dot = max(2, int(8 * s))
    total = len(word) * 6 * dot - dot
    x0, y0 = (width - total) // 2, int(370 * s)
    for k, letter in enumerate(word):
        for row, bits in enumerate(FONT[letter]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x, y = x0 + (k * 6 + col) * dot, y0 + row * dot
                    c.rect(x + 2, y + 2, x + dot + 2, y + dot + 2, (5, 12, 30))
                    c.rect(x, y, x + dot, y + dot, (235, 240, 250))
    return c


def main(argv):
    if len(argv) not in (2, 4):
        sys.stderr.write("usage: drawpicture.py OUT [WIDTH HEIGHT]\n")
        return 2
    width, height = (int(argv[2]), int(argv[3])) if len(argv) == 4 else (640, 480)
    with open(argv[1], "wb") as out:
        out.write(draw(width, height).bmp())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
