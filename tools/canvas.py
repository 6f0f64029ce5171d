# Antialiased 2D drawing for the sprite generator: shapes as distance functions, painted over an RGBA canvas.
#
# A shape is a signed distance function (negative inside) in design units; every shape built here is
# 1-Lipschitz, so a pixel whose centre lies farther than a pixel's half-diagonal from the edge is wholly
# inside or outside, and only pixels on an edge are supersampled. Blocks of pixels are classified the
# same way first, which keeps large flat areas cheap in pure Python.
import math

_SUB = 4  # samples per pixel side on edges
_SUB_OFFSETS = [(i + 0.5) / _SUB - 0.5 for i in range(_SUB)]
_EDGE = 0.71  # > half the pixel diagonal: beyond this a pixel does not touch the edge
_BLOCK = 8


def hex_color(text, alpha=1.0):
    """'#rrggbb' -> (r, g, b, a) floats in 0..1."""
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255, int(text[2:4], 16) / 255, int(text[4:6], 16) / 255, alpha)


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def shade(color, factor):
    """Lighter (factor > 1) or darker (< 1) copy of a colour; alpha kept."""
    r, g, b, a = color
    if factor >= 1:
        k = factor - 1
        return (r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k, a)
    return (r * factor, g * factor, b * factor, a)


def with_alpha(color, alpha):
    return color[:3] + (alpha,)


class Shape:
    """A signed distance function with a bounding box (x0, y0, x1, y1) in design units."""

    def __init__(self, dist, bbox):
        self.dist = dist
        self.bbox = bbox

    def __or__(self, other):  # union
        a, b = self.dist, other.dist
        return Shape(lambda x, y: min(a(x, y), b(x, y)), _bbox_union(self.bbox, other.bbox))

    def __and__(self, other):  # intersection
        a, b = self.dist, other.dist
        return Shape(lambda x, y: max(a(x, y), b(x, y)), _bbox_intersect(self.bbox, other.bbox))

    def __sub__(self, other):  # difference
        a, b = self.dist, other.dist
        return Shape(lambda x, y: max(a(x, y), -b(x, y)), self.bbox)

    def grow(self, r):
        """Offsets the edge outward by r (rounds corners of what it grows)."""
        d = self.dist
        x0, y0, x1, y1 = self.bbox
        return Shape(lambda x, y: d(x, y) - r, (x0 - r, y0 - r, x1 + r, y1 + r))

    def outline(self, width):
        """A band of the given width centred on the edge."""
        d = self.dist
        h = width / 2
        x0, y0, x1, y1 = self.bbox
        return Shape(lambda x, y: abs(d(x, y)) - h, (x0 - h, y0 - h, x1 + h, y1 + h))

    def moved(self, dx, dy):
        d = self.dist
        x0, y0, x1, y1 = self.bbox
        return Shape(lambda x, y: d(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))

    def rotated(self, degrees, cx, cy):
        """Rotated about (cx, cy); positive angles turn clockwise on screen (y points down)."""
        d = self.dist
        a = math.radians(degrees)
        ca, sa = math.cos(a), math.sin(a)

        def dist(x, y):
            px, py = x - cx, y - cy
            return d(cx + px * ca + py * sa, cy - px * sa + py * ca)

        x0, y0, x1, y1 = self.bbox
        corners = [(x0, y0), (x1, y0), (x0, y1), (x1, y1)]
        pts = [(cx + (px - cx) * ca - (py - cy) * sa, cy + (px - cx) * sa + (py - cy) * ca) for px, py in corners]
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return Shape(dist, (min(xs), min(ys), max(xs), max(ys)))


def _bbox_union(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def _bbox_intersect(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    return Shape(lambda x, y: _ellipse_distance(x - cx, y - cy, rx, ry), (cx - rx, cy - ry, cx + rx, cy + ry))


def _ellipse_distance(px, py, a, b):
    # Nearest point on the ellipse by a few fixed-point steps on the quadrant's arc (converges quickly
    # from the 45-degree start); exact enough that grown ellipses keep their shape.
    px, py = abs(px), abs(py)
    tx = ty = 0.7071067811865476
    for _ in range(3):
        x, y = a * tx, b * ty
        ex = (a * a - b * b) * tx ** 3 / a
        ey = (b * b - a * a) * ty ** 3 / b
        r = math.hypot(x - ex, y - ey)
        qx, qy = px - ex, py - ey
        q = math.hypot(qx, qy) or 1e-12
        tx = min(1.0, max(0.0, (qx * r / q + ex) / a))
        ty = min(1.0, max(0.0, (qy * r / q + ey) / b))
        t = math.hypot(tx, ty) or 1e-12
        tx, ty = tx / t, ty / t
    d = math.hypot(px - a * tx, py - b * ty)
    return -d if (px / a) ** 2 + (py / b) ** 2 < 1.0 else d


def rounded_rect(x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hw, hh = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def dist(x, y):
        qx = abs(x - cx) - hw
        qy = abs(y - cy) - hh
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    return Shape(dist, (x0, y0, x1, y1))


def rect(x0, y0, x1, y1):
    return rounded_rect(x0, y0, x1, y1, 0.0)


def segment(ax, ay, bx, by, r):
    """A capsule: every point within r of the segment a-b."""
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-12

    def dist(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / ll
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r

    return Shape(dist, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def polyline(points, r):
    shape = segment(*points[0], *points[1], r)
    for a, b in zip(points[1:], points[2:]):
        shape = shape | segment(*a, *b, r)
    return shape


def polygon(points):
    """A closed polygon (any winding, may be concave), exact distance."""
    pts = list(points)
    n = len(pts)
    edges = []
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        edges.append((ax, ay, ay, by, ex, ey, ex * ex + ey * ey or 1e-12))

    def dist(x, y):
        best = float("inf")
        inside = False
        for ax, ay, a_y, b_y, ex, ey, ll in edges:
            wx, wy = x - ax, y - ay
            t = (wx * ex + wy * ey) / ll
            t = 0.0 if t < 0 else 1.0 if t > 1 else t
            qx, qy = wx - ex * t, wy - ey * t
            dd = qx * qx + qy * qy
            if dd < best:
                best = dd
            if (a_y > y) != (b_y > y) and x < ax + ex * (y - a_y) / (b_y - a_y):
                inside = not inside
        d = math.sqrt(best)
        return -d if inside else d

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(dist, (min(xs), min(ys), max(xs), max(ys)))


def regular_star(cx, cy, outer, inner, points=5, turn=-90.0):
    pts = []
    for i in range(points * 2):
        a = math.radians(turn + i * 180.0 / points)
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def half_plane(nx, ny, c):
    """Points with nx*x + ny*y > c are outside; (nx, ny) is normalised here."""
    ln = math.hypot(nx, ny)
    nx, ny, c = nx / ln, ny / ln, c / ln
    big = 1e6
    return Shape(lambda x, y: nx * x + ny * y - c, (-big, -big, big, big))


# Paints: a colour tuple, or a function (x, y) -> colour in design units.

def linear(x0, y0, x1, y1, stops):
    """Linear gradient from (x0, y0) to (x1, y1); stops = [(t, colour), ...] in increasing t."""
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1e-12

    def paint(x, y):
        return _sample_stops(stops, ((x - x0) * dx + (y - y0) * dy) / ll)

    return paint


def radial(cx, cy, r, stops):
    def paint(x, y):
        return _sample_stops(stops, math.hypot(x - cx, y - cy) / r)

    return paint


def _sample_stops(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 1.0)
    return stops[-1][1]


class Canvas:
    """Premultiplied RGBA float pixels; drawing coordinates are design units scaled by `scale`."""

    def __init__(self, width, height, scale=1.0):
        self.width = width
        self.height = height
        self.scale = scale
        self.pixels = [0.0] * (width * height * 4)

    def fill(self, shape, paint, opacity=1.0, blur=0.0):
        """Paints `shape` over the canvas. `blur` (design units) turns the edge into a soft ramp."""
        k = self.scale
        inv = 1.0 / k
        dist = shape.dist
        soft = blur * k
        margin = soft / 2 + 1
        x0, y0, x1, y1 = shape.bbox
        px0 = max(0, int(math.floor(x0 * k - margin)))
        py0 = max(0, int(math.floor(y0 * k - margin)))
        px1 = min(self.width, int(math.ceil(x1 * k + margin)))
        py1 = min(self.height, int(math.ceil(y1 * k + margin)))
        solid = paint if isinstance(paint, tuple) else None
        edge = max(_EDGE, soft / 2 + _EDGE)
        block_reach = _BLOCK * 0.7072 + edge

        def coverage(px, py):
            cx, cy = px + 0.5, py + 0.5
            d = dist(cx * inv, cy * inv) * k
            if soft > 0:
                if d >= soft / 2:
                    return 0.0
                if d <= -soft / 2:
                    return 1.0
                t = 0.5 - d / soft
                return t * t * (3 - 2 * t)
            if d >= _EDGE:
                return 0.0
            if d <= -_EDGE:
                return 1.0
            hits = 0
            for oy in _SUB_OFFSETS:
                sy = (cy + oy) * inv
                for ox in _SUB_OFFSETS:
                    if dist((cx + ox) * inv, sy) < 0:
                        hits += 1
            return hits / (_SUB * _SUB)

        for by in range(py0, py1, _BLOCK):
            for bx in range(px0, px1, _BLOCK):
                ex = min(bx + _BLOCK, px1)
                ey = min(by + _BLOCK, py1)
                mx, my = (bx + ex) / 2, (by + ey) / 2
                d = dist(mx * inv, my * inv) * k
                if d >= block_reach:
                    continue
                whole = d <= -block_reach
                for py in range(by, ey):
                    for px in range(bx, ex):
                        cov = 1.0 if whole else coverage(px, py)
                        if cov <= 0.0:
                            continue
                        color = solid or paint((px + 0.5) * inv, (py + 0.5) * inv)
                        self._blend(px, py, color, cov * opacity)

    def _blend(self, px, py, color, cov):
        r, g, b, a = color
        a *= cov
        if a <= 0.0:
            return
        i = (py * self.width + px) * 4
        p = self.pixels
        rest = 1.0 - a
        p[i] = r * a + p[i] * rest
        p[i + 1] = g * a + p[i + 1] * rest
        p[i + 2] = b * a + p[i + 2] * rest
        p[i + 3] = a + p[i + 3] * rest

    def fill_all(self, paint):
        """Paints every pixel (for opaque backgrounds and textures)."""
        inv = 1.0 / self.scale
        solid = paint if isinstance(paint, tuple) else None
        for py in range(self.height):
            for px in range(self.width):
                self._blend(px, py, solid or paint((px + 0.5) * inv, (py + 0.5) * inv), 1.0)

    def to_rgba8(self):
        """Straight-alpha 8-bit RGBA bytes, as PNG stores them."""
        out = bytearray(self.width * self.height * 4)
        p = self.pixels
        for i in range(0, len(p), 4):
            a = p[i + 3]
            if a <= 0.0:
                continue
            a = min(a, 1.0)
            out[i] = _to_byte(p[i] / a)
            out[i + 1] = _to_byte(p[i + 1] / a)
            out[i + 2] = _to_byte(p[i + 2] / a)
            out[i + 3] = _to_byte(a)
        return bytes(out)


def _to_byte(v):
    v = int(v * 255.0 + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v
