#!/usr/bin/env python3
# Low-poly mesh building and glTF binary (.glb) writing with the standard library alone.
#
# A Mesh collects flat-shaded faces with a colour each (and, for textured faces, UVs and a
# picture); write_glb() packs named meshes, one node each, into a .glb with embedded buffers
# and images. Deterministic: the same calls give the same bytes.
import json
import math
import struct

ROUND = 5  # decimals kept of every float, so tiny libm differences never reach the file


def _r(v):
    return round(float(v), ROUND) + 0.0


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255, int(text[2:4], 16) / 255, int(text[4:6], 16) / 255, alpha)


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n) if n > 0 else (0.0, 1.0, 0.0)


class Mesh:
    """Faces grouped by texture (None: vertex colours only)."""

    def __init__(self):
        self.parts = {}  # texture key -> [positions, normals, colours, uvs, indices]

    def _part(self, texture):
        return self.parts.setdefault(texture, [[], [], [], [], []])

    def poly(self, points, colour, uvs=None, texture=None):
        """A flat convex polygon, corners counter-clockwise seen from its front."""
        if len(colour) == 3:
            colour = tuple(colour) + (1.0,)
        n = _norm(_cross(_sub(points[1], points[0]), _sub(points[2], points[0])))
        if n == (0.0, 1.0, 0.0) and len(points) > 3:
            n = _norm(_cross(_sub(points[2], points[0]), _sub(points[3], points[0])))
        pos, nrm, col, uv, idx = self._part(texture)
        base = len(pos)
        for i, p in enumerate(points):
            pos.append(tuple(_r(c) for c in p))
            nrm.append(tuple(_r(c) for c in n))
            col.append(tuple(colour))
            uv.append(tuple(_r(c) for c in (uvs[i] if uvs else (0.0, 0.0))))
        for i in range(1, len(points) - 1):
            idx.extend((base, base + i, base + i + 1))

    def flat(self, points, colour, **kw):
        """A polygon lying on the ground, facing up whichever way its corners run."""
        n = _cross(_sub(points[1], points[0]), _sub(points[2], points[0]))
        self.poly(points if n[1] >= 0 else points[::-1], colour, **kw)

    def box(self, lo, hi, colour, top=None, bottom=True, sides=None):
        """An axis-aligned box from corner lo to corner hi; `top` and `sides` colour those faces."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        side = sides or colour
        self.poly([(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], top or colour)
        if bottom:
            self.poly([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], colour)
        self.poly([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], side)  # +z
        self.poly([(x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)], side)  # -z
        self.poly([(x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1)], side)  # +x
        self.poly([(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)], side)  # -x

    def cbox(self, centre, size, colour, **kw):
        cx, cy, cz = centre
        sx, sy, sz = size
        self.box((cx - sx / 2, cy - sy / 2, cz - sz / 2), (cx + sx / 2, cy + sy / 2, cz + sz / 2), colour, **kw)

    def cylinder(self, a, b, radius, colour, segments=10, cap=True, radius_b=None, cap_colour=None):
        """A prism of `segments` sides from point a to point b (a cone when radius_b is 0)."""
        rb = radius if radius_b is None else radius_b
        axis = _norm(_sub(b, a))
        helper = (1.0, 0.0, 0.0) if abs(axis[0]) < 0.9 else (0.0, 1.0, 0.0)
        u = _norm(_cross(axis, helper))
        v = _cross(axis, u)

        def ring(centre, r, k):
            t = 2 * math.pi * k / segments
            return tuple(centre[i] + r * (math.cos(t) * u[i] + math.sin(t) * v[i]) for i in range(3))

        for k in range(segments):
            p0, p1 = ring(a, radius, k), ring(a, radius, k + 1)
            q0, q1 = ring(b, rb, k), ring(b, rb, k + 1)
            if rb > 0:
                self.poly([p0, p1, q1, q0], colour)
            else:
                self.poly([p0, p1, b], colour)
        if cap:
            self.poly([ring(a, radius, k) for k in range(segments, 0, -1)], cap_colour or colour)
            if rb > 0:
                self.poly([ring(b, rb, k) for k in range(segments)], cap_colour or colour)

    def ball(self, centre, radius, colour, rings=4, segments=8, squash=(1.0, 1.0, 1.0)):
        """A low-poly sphere (flat facets) scaled by `squash` along x, y, z."""
        def at(r, s):
            th = math.pi * r / rings
            ph = 2 * math.pi * s / segments
            return (centre[0] + radius * squash[0] * math.sin(th) * math.cos(ph),
                    centre[1] + radius * squash[1] * math.cos(th),
                    centre[2] + radius * squash[2] * math.sin(th) * math.sin(ph))

        for r in range(rings):
            for s in range(segments):
                a, b, c, d = at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)
                if r == 0:
                    self.poly([a, c, b], colour)
                elif r == rings - 1:
                    self.poly([a, d, b], colour)
                else:
                    self.poly([a, d, c, b], colour)

    def quad_textured(self, corners, texture, colour=(1, 1, 1, 1)):
        """A rectangle showing a whole picture; corners bottom-left, bottom-right, top-right, top-left."""
        self.poly(corners, colour, uvs=[(0, 1), (1, 1), (1, 0), (0, 0)], texture=texture)

    def add(self, other, offset=(0, 0, 0), turn=0.0):
        """Appends another mesh's faces, turned `turn` degrees about y (+x toward -z) and moved."""
        c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))

        def tr(p):
            return (p[0] * c + p[2] * s + offset[0], p[1] + offset[1], -p[0] * s + p[2] * c + offset[2])

        def rot(n):
            return (n[0] * c + n[2] * s, n[1], -n[0] * s + n[2] * c)

        for tex, (pos, nrm, col, uv, idx) in other.parts.items():
            mine = self._part(tex)
            base = len(mine[0])
            mine[0].extend(tuple(_r(x) for x in tr(p)) for p in pos)
            mine[1].extend(tuple(_r(x) for x in rot(n)) for n in nrm)
            mine[2].extend(col)
            mine[3].extend(uv)
            mine[4].extend(base + i for i in idx)


def write_glb(path, meshes, textures=None):
    """meshes: list of (name, Mesh); textures: {key: png bytes} for the keys the meshes use."""
    textures = textures or {}
    blob = bytearray()
    views, accessors, gl_meshes, nodes, images, gl_textures, materials = [], [], [], [], [], [], []
    material_for = {}

    def view(data, target=None):
        while len(blob) % 4:
            blob.append(0)
        v = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
        if target:
            v["target"] = target
        blob.extend(data)
        views.append(v)
        return len(views) - 1

    def accessor(data, component, count, kind, target, normalized=False, bounds=None):
        a = {"bufferView": view(data, target), "componentType": component, "count": count, "type": kind}
        if normalized:
            a["normalized"] = True
        if bounds:
            a["min"], a["max"] = bounds
        accessors.append(a)
        return len(accessors) - 1

    def material(texture):
        if texture in material_for:
            return material_for[texture]
        m = {"name": "vertex colours" if texture is None else texture,
             "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0, "roughnessFactor": 1}}
        if texture is not None:
            images.append({"bufferView": view(textures[texture]), "mimeType": "image/png", "name": texture})
            gl_textures.append({"source": len(images) - 1})
            m["pbrMetallicRoughness"]["baseColorTexture"] = {"index": len(gl_textures) - 1}
        materials.append(m)
        material_for[texture] = len(materials) - 1
        return material_for[texture]

    for name, mesh in meshes:
        prims = []
        for texture in sorted(mesh.parts, key=lambda t: "" if t is None else t):
            pos, nrm, col, uv, idx = mesh.parts[texture]
            n = len(pos)
            lo = [min(p[i] for p in pos) for i in range(3)]
            hi = [max(p[i] for p in pos) for i in range(3)]
            attrs = {
                "POSITION": accessor(b"".join(struct.pack("<3f", *p) for p in pos), 5126, n, "VEC3", 34962,
                                     bounds=(lo, hi)),
                "NORMAL": accessor(b"".join(struct.pack("<3f", *v) for v in nrm), 5126, n, "VEC3", 34962),
                "COLOR_0": accessor(b"".join(struct.pack("<4B", *(max(0, min(255, round(c * 255))) for c in k))
                                             for k in col), 5121, n, "VEC4", 34962, normalized=True),
            }
            if texture is not None:
                attrs["TEXCOORD_0"] = accessor(b"".join(struct.pack("<2f", *t) for t in uv), 5126, n, "VEC2", 34962)
            if n < 65536:
                indices = accessor(struct.pack("<%dH" % len(idx), *idx), 5123, len(idx), "SCALAR", 34963)
            else:
                indices = accessor(struct.pack("<%dI" % len(idx), *idx), 5125, len(idx), "SCALAR", 34963)
            prims.append({"attributes": attrs, "indices": indices, "material": material(texture)})
        gl_meshes.append({"name": name, "primitives": prims})
        nodes.append({"name": name, "mesh": len(gl_meshes) - 1})

    while len(blob) % 4:
        blob.append(0)
    doc = {"asset": {"version": "2.0", "generator": "tarvo tools/make_models.py"},
           "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": nodes, "meshes": gl_meshes,
           "materials": materials, "accessors": accessors, "bufferViews": views,
           "buffers": [{"byteLength": len(blob)}]}
    if images:
        doc["images"], doc["textures"] = images, gl_textures
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode("utf-8")
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + 8 + len(blob)
    out = struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(text), b"JSON") + text
    out += struct.pack("<I4s", len(blob), b"BIN\x00") + bytes(blob)
    with open(path, "wb") as f:
        f.write(out)
    return len(out)
