/*
 * Rounds, blends and normalises the engine's value types and builds, compares and interpolates
 * rotations. The rotation functions rest on one another: Euler composes AngleAxis turns and
 * EulerAngles undoes it, while RotateTowards measures with Angle and moves with Slerp. Comparing
 * and blending expect unit quaternions.
 */
#include "engine/math/vec.h"

#include <algorithm>

int RoundToInt(float v) {
    // nearbyint follows the current rounding mode; halves go to even under the default one.
    return int(std::nearbyint(v));
}

float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

Vec2 Vec2::Normalized() const {
    float l = Length();
    return l > 1e-5f ? *this / l : Vec2{};
}

Vec3 Vec3::Normalized() const {
    float l = Length();
    return l > 1e-5f ? *this / l : Vec3{};
}

std::string Vec3Int::ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
}

bool Quat::operator==(const Quat& o) const {
    // q and -q are the same rotation, hence the absolute value. Rotations up to about 0.16 degrees
    // apart compare equal.
    return std::fabs(Dot(*this, o)) > 0.999999f;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.Normalized();
    float h = degrees * Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

static float Repeat360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): R = Ry * Rx * Rz.
    Vec3 f = *this * Vec3{0, 0, 1};
    Vec3 u = *this * Vec3{0, 1, 0};
    Vec3 r = *this * Vec3{1, 0, 0};
    float sx = Clamp(-f.y, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    // Near x = 90 or -90 degrees the y and z turns share an axis, so z is set to 0 and y takes the
    // whole turn.
    if (std::fabs(sx) < 0.9999f) {
        ay = std::atan2(f.x, f.z);
        az = std::atan2(r.y, u.y);
    } else {
        ay = std::atan2(-r.z, r.x);
        az = 0;
    }
    return {Repeat360(ax * Rad2Deg), Repeat360(ay * Rad2Deg), Repeat360(az * Rad2Deg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 zf = forward.Normalized();
    if (zf.SqrLength() < 1e-10f) return {};
    Vec3 xr = Vec3::Cross(up, zf).Normalized();
    if (xr.SqrLength() < 1e-10f) {
        // forward parallel to up: pick any right axis
        xr = Vec3::Cross(Vec3{0, 0, 1}, zf).Normalized();
        if (xr.SqrLength() < 1e-10f) xr = Vec3::Cross(Vec3{1, 0, 0}, zf).Normalized();
    }
    Vec3 yu = Vec3::Cross(zf, xr);
    // Rotation matrix with columns xr, yu, zf.
    float m00 = xr.x, m01 = yu.x, m02 = zf.x;
    float m10 = xr.y, m11 = yu.y, m12 = zf.y;
    float m20 = xr.z, m21 = yu.z, m22 = zf.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component chosen to be well away from zero. For the
    // identity matrix the trace is 3, s is 4 and w is 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

float Quat::Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Rad2Deg;
}

Quat Quat::Slerp(const Quat& a, const Quat& b0, float t) {
    t = Clamp01(t);
    Quat b = b0;
    float d = Dot(a, b);
    // Negating b keeps its rotation and makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // sin(th) nears zero here, so a linear blend, normalised again, replaces the division by it.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

Quat Quat::RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and maxDegrees 30, t is 1/3.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    float d = Vec3::Dot(a, b);
    if (d > 0.999999f) return {};
    // Opposite directions have no usable cross product; any axis perpendicular to `a` serves for
    // the half turn.
    if (d < -0.999999f) {
        Vec3 axis = Vec3::Cross({1, 0, 0}, a);
        if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross({0, 1, 0}, a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // Yields the half angle without trigonometry: for perpendicular directions c has length 1 and
    // w is 1, which normalises to cos 45, a 90-degree turn.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}
