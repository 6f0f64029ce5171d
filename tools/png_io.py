# Minimal RGBA PNG writer and reader (zlib + struct only) shared by the asset tools.
import struct
import zlib

_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Cost of a filtered byte for the filter choice: its size as a signed residual.
_COST = bytes(min(v, 256 - v) for v in range(256))


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filtered_rows(row, prev, bpp):
    """Yields (filter type, filtered bytes) for the five PNG filters of one row."""
    left = bytes(bpp) + row[:-bpp]
    upleft = bytes(bpp) + prev[:-bpp]
    yield 0, row
    yield 1, bytes((x - a) & 0xFF for x, a in zip(row, left))
    yield 2, bytes((x - b) & 0xFF for x, b in zip(row, prev))
    yield 3, bytes((x - ((a + b) >> 1)) & 0xFF for x, a, b in zip(row, left, prev))
    yield 4, bytes((x - _paeth(a, b, c)) & 0xFF for x, a, b, c in zip(row, left, prev, upleft))


def encode_png(width, height, rgba):
    """Returns the PNG file bytes for 8-bit RGBA pixels (rows top to bottom).

    Each row takes the filter with the smallest sum of signed residuals, the usual heuristic
    that keeps flat and gradient areas small after deflate.
    """
    if width <= 0 or height <= 0:
        raise ValueError(f"image size {width}x{height}: both sides must be at least 1")
    if len(rgba) != width * height * 4:
        raise ValueError(f"image {width}x{height}: expected {width * height * 4} bytes of RGBA, got {len(rgba)}")
    stride = width * 4
    prev = bytes(stride)
    raw = bytearray()
    for y in range(height):
        row = bytes(rgba[y * stride:(y + 1) * stride])
        best = None
        for kind, filtered in _filtered_rows(row, prev, 4):
            score = sum(filtered.translate(_COST))
            if best is None or score < best[0]:
                best = (score, kind, filtered)
        raw.append(best[1])
        raw += best[2]
        prev = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (_SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def write_png(path, width, height, rgba):
    """Writes 8-bit RGBA pixels (bytes, rows top to bottom) as a PNG file."""
    try:
        data = encode_png(width, height, rgba)
    except ValueError as e:
        raise ValueError(f"{path}: {e}") from None
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    """Reads an 8-bit RGBA or RGB, non-interlaced PNG; returns (width, height, rgba bytes).

    Raises ValueError naming the file and what was wrong.
    """
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != _SIGNATURE:
        raise ValueError(f"{path}: not a PNG file (bad signature)")
    pos = 8
    width = height = None
    channels = 0
    idat = bytearray()
    ended = False
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError(f"{path}: truncated chunk header at byte {pos}")
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = bytes(data[pos + 4:pos + 8])
        end = pos + 12 + length
        if end > len(data):
            raise ValueError(f"{path}: chunk {kind!r} at byte {pos} runs past the end of the file")
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[end - 4:end])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"{path}: chunk {kind!r} at byte {pos} has a bad CRC")
        if width is None and kind != b"IHDR":
            raise ValueError(f"{path}: first chunk is {kind!r}, expected IHDR")
        if kind == b"IHDR":
            if length != 13:
                raise ValueError(f"{path}: IHDR: length {length}, expected 13")
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if width == 0 or height == 0:
                raise ValueError(f"{path}: IHDR: size {width}x{height} is empty")
            if depth != 8 or color not in (2, 6) or interlace != 0:
                raise ValueError(f"{path}: IHDR: depth {depth}, colour type {color}, interlace {interlace}: "
                                 "only 8-bit RGB/RGBA non-interlaced is supported")
            channels = 4 if color == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
        pos = end
    if width is None:
        raise ValueError(f"{path}: no IHDR chunk")
    if not ended:
        raise ValueError(f"{path}: no IEND chunk (file truncated)")
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as e:
        raise ValueError(f"{path}: IDAT: bad deflate stream ({e})") from None
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{path}: IDAT holds {len(raw)} bytes, expected {height * (stride + 1)}")
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        if kind > 4:
            raise ValueError(f"{path}: row {y}: unknown filter type {kind}")
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 2:
            line = bytearray((x + b) & 0xFF for x, b in zip(line, prev))
        elif kind != 0:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 0xFF
                elif kind == 3:
                    line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
                else:
                    line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
        prev = line
        if channels == 4:
            out += line
        else:
            for i in range(0, stride, 3):
                out += line[i:i + 3] + b"\xff"
    return width, height, bytes(out)
