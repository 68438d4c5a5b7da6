"""Pictures for the page's tests: the Linux program's reference paints, PNG screenshots read
back, and what differs between two pictures, written where a person can look at it."""

import json
import os
import struct
import subprocess
import tempfile
import zlib

REFERENCE = os.environ.get("VELOMETRA_WEB_REFERENCE", "")


class Picture:
    """width x height pixels as bytes R, G, B, A."""

    def __init__(self, width, height, rgba):
        if len(rgba) != width * height * 4:
            raise ValueError("%d bytes for %dx%d" % (len(rgba), width, height))
        self.width, self.height, self.rgba = width, height, bytes(rgba)

    def pixel(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.rgba[i:i + 3])

    def crop(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = (y * self.width + left) * 4
            rows.append(self.rgba[start:start + width * 4])
        return Picture(width, height, b"".join(rows))


def reference(dpi, font_dpi, gauge_value, tank_level):
    """The Linux program's dial and tank laid out at dpi, its point sizes at font_dpi:
    {name: (bounds, picture, text mask)}."""
    if not REFERENCE or not os.access(REFERENCE, os.X_OK):
        raise RuntimeError("no reference tool at %r" % REFERENCE)
    folder = tempfile.mkdtemp(prefix="velometra-reference-")
    prefix = os.path.join(folder, "ref")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([REFERENCE, str(dpi), str(font_dpi), str(gauge_value), str(tank_level), prefix],
                         check=True, capture_output=True, text=True, env=env).stdout
    bounds = json.loads(out.strip().splitlines()[-1])
    result = {}
    for name in ("gauge", "tank"):
        b = bounds[name]
        with open("%s-%s.rgba" % (prefix, name), "rb") as f:
            picture = Picture(b[2], b[3], f.read())
        with open("%s-%s.mask" % (prefix, name), "rb") as f:
            mask = f.read()
        result[name] = (b, picture, mask)
    for entry in os.listdir(folder):
        os.unlink(os.path.join(folder, entry))
    os.rmdir(folder)
    return result


def grown(mask, width, height, by):
    """The mask grown by `by` pixels in every direction (a square around each pixel)."""
    rows = [mask[y * width:(y + 1) * width] for y in range(height)]
    wide = []
    for row in rows:
        out = bytearray(width)
        for x, v in enumerate(row):
            if v:
                out[max(0, x - by):min(width, x + by + 1)] = b"\x01" * (min(width, x + by + 1) - max(0, x - by))
        wide.append(out)
    result = bytearray(width * height)
    for y in range(height):
        for yy in range(max(0, y - by), min(height, y + by + 1)):
            row = wide[yy]
            base = y * width
            for x in range(width):
                if row[x]:
                    result[base + x] = 1
    return bytes(result)


def differences(a, b, skip=None):
    """The pixels (x, y) where a and b differ, leaving out those skip marks."""
    found = []
    for y in range(a.height):
        for x in range(a.width):
            i = y * a.width + x
            if skip is not None and skip[i]:
                continue
            if a.rgba[i * 4:i * 4 + 3] != b.rgba[i * 4:i * 4 + 3]:
                found.append((x, y))
    return found


def decode_png(data):
    """8-bit RGB or RGBA, non-interlaced PNG (what Chromium's screenshots are) to a Picture."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        if channels == 4:
            out += line
        else:
            for x in range(width):
                out += line[x * 3:x * 3 + 3] + b"\xff"
    return Picture(width, height, bytes(out))


def write_ppm(picture, path, marks=()):
    """The picture as a PPM file, with the marked pixels in magenta."""
    data = bytearray()
    marked = set(marks)
    for y in range(picture.height):
        for x in range(picture.width):
            data += b"\xff\x00\xff" if (x, y) in marked else bytes(picture.pixel(x, y))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (picture.width, picture.height))
        f.write(bytes(data))
