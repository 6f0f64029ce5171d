// Small value types of the engine: vectors, integer cells, rotations, colours.
// World space: y up, forward +z, right +x (see README, "Space conventions").
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

constexpr float Pi = 3.14159265358979323846f;
constexpr float Deg2Rad = Pi / 180.0f;
constexpr float Rad2Deg = 57.29578f;

// Nearest integer; halves go to the even neighbour (0.5 -> 0, 1.5 -> 2, -0.5 -> 0).
int RoundToInt(float v);

// The operators work on each component without checks: dividing by zero gives infinities or NaN,
// and == compares exactly, with no tolerance. The same holds for Vec3.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root; compare it with a squared limit, such as 25 for a distance of 5.
    float SqrLength() const { return x * x + y * y; }
    // A vector no longer than 1e-5 comes back as zero, so callers can test the result for a
    // missing direction.
    Vec2 Normalized() const;
    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};
inline Vec2 operator*(float s, Vec2 v) {
    return v * s;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrLength() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const;
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters: Cross(Up, Forward) is Right, and swapping the arguments flips the sign.
    // Parallel inputs give zero.
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // `t` is not clamped: values above 1 run past b.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
};
inline Vec3 operator*(float s, Vec3 v) {
    return v * s;
}

struct Vec3Int {
    int x = 0, y = 0, z = 0;
    constexpr Vec3Int() = default;
    constexpr Vec3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
    Vec3Int operator+(Vec3Int o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3Int operator-(Vec3Int o) const { return {x - o.x, y - o.y, z - o.z}; }
    bool operator==(const Vec3Int&) const = default;
    // Beyond 16777216 a float cannot hold every whole number, so components of far cells may be
    // rounded.
    Vec3 ToVec3() const { return {float(x), float(y), float(z)}; }
    std::string ToString() const;
};

// Hasher for unordered containers keyed by Vec3Int; cells equal under its == hash alike.
struct Vec3IntHash {
    size_t operator()(const Vec3Int& v) const {
        // Widening to 64 bits first keeps the products from overflowing int. The separate
        // multipliers tell the axes apart: before std::hash, (1, 0, 0) gives 73856093 and (0, 1,
        // 0) gives 19349663.
        return std::hash<int64_t>()((int64_t(v.x) * 73856093) ^ (int64_t(v.y) * 19349663) ^
                                    (int64_t(v.z) * 83492791));
    }
};

// Unit quaternion. Composition a * b applies b first, then a.
struct Quat {
    // The default is the identity rotation. The constructor below stores its values as given,
    // without normalising.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const;  // rotates v
    // Equal when the absolute dot product exceeds 0.999999.
    bool operator==(const Quat& o) const;
    // The conjugate, which equals the inverse only at unit length.
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;
    // Euler angles in degrees (x, y, z), z applied first, then x, then y.
    Vec3 EulerAngles() const;

    static Quat Identity() { return {}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // The rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    static float Dot(const Quat& a, const Quat& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Between 0 and 180; a difference below about 0.16 degrees is reported as 0.
    static float Angle(const Quat& a, const Quat& b);  // degrees
    // Here `t` is clamped to 0..1, unlike in Lerp.
    static Quat Slerp(const Quat& a, const Quat& b, float t);
    // A step larger than the remaining angle ends at `to` instead of passing it, so repeated calls
    // settle there.
    static Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
    // The lengths of the inputs do not matter; a zero vector on either side gives the identity.
    static Quat FromToRotation(Vec3 from, Vec3 to);
};

// Composition and rotation run many times a frame in every pose computation: inline.
inline Quat Quat::operator*(const Quat& o) const {
    // The product is not normalised, so rounding slowly pulls long chains away from unit length.
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vec3 Quat::operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    // Equals q * v * inverse(q) for a unit quaternion, at the cost of two cross products. For 90
    // degrees about y and v = (0, 0, 1), t is (1.414, 0, 0), t * w is (1, 0, 0) and Cross(q, t) is
    // (0, 0, -1), which sum with v to (1, 0, 0).
    Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
}

inline Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to divide by: the identity still leaves vectors unchanged when used as a rotation.
    if (l < 1e-8f) return {};
    return {x / l, y / l, z / l, w / l};
}

// RGBA colour, each channel 0..1.
struct Color {
    // The default is opaque white, whereas a default Color32 is all zeros. Channels are stored
    // without clamping.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// When `lo` exceeds `hi`, the result is `hi`.
float Clamp(float v, float lo, float hi);
float Clamp01(float v);
// Not clamped: Lerp(10, 20, 1.5) is 25.
float Lerp(float a, float b, float t);
