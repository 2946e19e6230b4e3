#pragma once

// The engine's vector math. Conventions: left-handed coordinates, +X right, +Y up, +Z forward; angles in degrees
// unless a name says otherwise; 32-bit floats throughout, because game results computed with them are observable
// (scores, positions sent to peers). Depends on the standard library only.

#include <cmath>
#include <cstddef>
#include <limits>

namespace Korvel::Engine {

namespace Mathf {
inline constexpr float PI = 3.14159274f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float (a denormal), as the engine defines it; not the machine epsilon.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
// t is clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}
// 1 for zero and positive values, -1 for negative ones.
constexpr float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}
// Moves current towards target by at most maxDelta, never past it. A negative maxDelta moves away.
float MoveTowards(float current, float target, float maxDelta);
// True when a and b are equal within a relative tolerance of 1e-6 (and an absolute floor near zero).
bool Approximately(float a, float b);
// t wrapped into [0, length].
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// The shortest signed difference from current to target, in (-180, 180], degrees.
float DeltaAngle(float current, float target);
// Lerp of angles in degrees that takes the short way round across 360; t clamped to [0, 1].
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
// Hermite interpolation between from and to; t clamped to [0, 1].
float SmoothStep(float from, float to, float t);
// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4), as the engine's runtime does.
int RoundToInt(float f);
int FloorToInt(float f);
int CeilToInt(float f);
// A critically damped spring towards target over about smoothTime seconds. currentVelocity is state the caller
// keeps between calls; deltaTime is the frame's scaled time (seconds, > 0). maxSpeed caps the speed (units/s).
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed = Infinity);
// SmoothDamp of angles in degrees: it turns the short way round across 360, and the result may leave [0, 360).
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed = Infinity);
}  // namespace Mathf

struct Vector3;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}
    // Drops z.
    constexpr explicit Vector2(const Vector3& v);

    static const Vector2 zero, one, up, down, left, right;

    // i is 0 (x) or 1 (y).
    constexpr float& operator[](size_t i) { return i == 0 ? x : y; }
    constexpr float operator[](size_t i) const { return i == 0 ? x : y; }

    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // The unit vector in this direction; zero when the magnitude is below 1e-5.
    Vector2 Normalized() const;
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b);
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b);
    static constexpr Vector2 Max(Vector2 a, Vector2 b);
    // t clamped to [0, 1].
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    // Unsigned angle between the two, degrees in [0, 180]; 0 when either is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to);
    // Angle from `from` to `to`, positive counter-clockwise, degrees in [-180, 180].
    static float SignedAngle(Vector2 from, Vector2 to);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    static constexpr Vector2 Reflect(Vector2 direction, Vector2 normal);
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z = 0.0f) : x(x), y(y), z(z) {}
    // z = 0.
    constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}

    static const Vector3 zero, one, up, down, left, right, forward, back;

    // i is 0 (x), 1 (y) or 2 (z).
    constexpr float& operator[](size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // The unit vector in this direction; zero when the magnitude is below 1e-5.
    Vector3 Normalized() const;
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Left-handed: Cross(up, forward) == right, Cross(forward, right) == up.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b);
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b);
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b);
    // t clamped to [0, 1].
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
    // Moves current towards target by at most maxDistanceDelta, never past it.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
    // Unsigned angle between the two, degrees in [0, 180]; 0 when either is (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to);
    // Angle from `from` to `to` in [-180, 180], positive when the turn is clockwise looking along axis.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
    // v projected onto the line along onNormal; zero when onNormal is (nearly) zero.
    static Vector3 Project(const Vector3& v, const Vector3& onNormal);
    // v with its component along planeNormal removed (planeNormal need not be unit); v when the normal is zero.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal);
    // The vector form of Mathf::SmoothDamp; see there.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                              float deltaTime, float maxSpeed = Mathf::Infinity);
};

constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 a) {
    return {-a.x, -a.y};
}
constexpr Vector2 operator*(Vector2 a, float d) {
    return {a.x * d, a.y * d};
}
constexpr Vector2 operator*(float d, Vector2 a) {
    return {a.x * d, a.y * d};
}
constexpr Vector2 operator/(Vector2 a, float d) {
    return {a.x / d, a.y / d};
}
constexpr Vector2& operator+=(Vector2& a, Vector2 b) {
    return a = a + b;
}
constexpr Vector2& operator-=(Vector2& a, Vector2 b) {
    return a = a - b;
}
constexpr Vector2& operator*=(Vector2& a, float d) {
    return a = a * d;
}
constexpr Vector2& operator/=(Vector2& a, float d) {
    return a = a / d;
}

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(const Vector3& a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(const Vector3& a, float d) {
    return {a.x * d, a.y * d, a.z * d};
}
constexpr Vector3 operator*(float d, const Vector3& a) {
    return {a.x * d, a.y * d, a.z * d};
}
constexpr Vector3 operator/(const Vector3& a, float d) {
    return {a.x / d, a.y / d, a.z / d};
}
constexpr Vector3& operator+=(Vector3& a, const Vector3& b) {
    return a = a + b;
}
constexpr Vector3& operator-=(Vector3& a, const Vector3& b) {
    return a = a - b;
}
constexpr Vector3& operator*=(Vector3& a, float d) {
    return a = a * d;
}
constexpr Vector3& operator/=(Vector3& a, float d) {
    return a = a / d;
}

// == is approximate, as in the engine: true when the two lie within 1e-5 of each other. It is therefore not
// transitive; use ExactlyEqual where bit equality matters (change detection, serialisation round trips).
constexpr bool operator==(Vector2 a, Vector2 b) {
    return (a - b).SqrMagnitude() < 1e-5f * 1e-5f;
}
constexpr bool operator==(const Vector3& a, const Vector3& b) {
    return (a - b).SqrMagnitude() < 1e-5f * 1e-5f;
}
constexpr bool ExactlyEqual(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool ExactlyEqual(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// Within `tolerance` (distance) of each other.
constexpr bool Approximately(Vector2 a, Vector2 b, float tolerance) {
    return (a - b).SqrMagnitude() <= tolerance * tolerance;
}
constexpr bool Approximately(const Vector3& a, const Vector3& b, float tolerance) {
    return (a - b).SqrMagnitude() <= tolerance * tolerance;
}

constexpr Vector2 Vector2::Min(Vector2 a, Vector2 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
}
constexpr Vector2 Vector2::Max(Vector2 a, Vector2 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}
constexpr Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
constexpr Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
constexpr Vector2 Vector2::Reflect(Vector2 direction, Vector2 normal) {
    return direction - 2.0f * Dot(normal, direction) * normal;
}

constexpr Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
constexpr Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
constexpr Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
constexpr Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal) {
    return direction - 2.0f * Dot(normal, direction) * normal;
}

// A rotation. Products compose right to left: (a * b) * v rotates v by b, then by a.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static const Quaternion identity;

    // Rotation by z degrees about Z, then x about X, then y about Y (each about the fixed world axis).
    // Positive y turns forward towards right; positive x turns forward towards down.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
    // The Euler angles (degrees, each in [0, 360)) that Euler() turns back into this rotation. At the poles
    // (x = 90 or 270) the z angle is 0 and y carries the whole turn.
    Vector3 EulerAngles() const;

    // Rotation by angle degrees about axis (need not be unit); identity when the axis is (nearly) zero.
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // The inverse of AngleAxis: angle in [0, 360] degrees, unit axis (right for the identity).
    void ToAngleAxis(float& angle, Vector3& axis) const;
    // The rotation that turns forward onto `forward` and up as close to `upwards` as it can. Identity when forward
    // is zero; FromToRotation(forward axis, forward) when the two are parallel or upwards is zero.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up);
    // The shortest rotation turning direction from onto direction to; identity when either is zero. Opposite
    // directions turn 180 degrees about an axis perpendicular to from.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle between the two rotations, degrees in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    // The opposite rotation (the conjugate over the squared norm).
    static Quaternion Inverse(const Quaternion& q);
    // Spherical interpolation on the short arc; t clamped to [0, 1]. The result is unit.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalised linear interpolation on the short arc; t clamped to [0, 1].
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns from towards to by at most maxDegreesDelta, never past it; a negative delta turns away.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
    // Unit length; identity when the length is (nearly) zero.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion Normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
constexpr Quaternion& operator*=(Quaternion& a, const Quaternion& b) {
    return a = a * b;
}
// Rotates the vector (q must be unit).
Vector3 operator*(const Quaternion& q, const Vector3& v);

// Approximate, as in the engine: the two are the same rotation within about 0.16 degrees and of the same sign
// (q and -q are the same rotation but compare unequal).
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
    return Quaternion::Dot(a, b) > 1.0f - 1e-6f;
}
constexpr bool ExactlyEqual(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A 4x4 matrix acting on column vectors (M * v), so M = T * R * S scales first, then rotates, then translates.
struct Matrix4x4 {
    // Column-major: element (row r, column c) is m[c * 4 + r].
    float m[16] = {};

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }

    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& position);
    static Matrix4x4 Rotate(const Quaternion& rotation);
    static Matrix4x4 Scale(const Vector3& scale);

    // A point, with the projective divide (affine matrices leave w at 1).
    Vector3 MultiplyPoint(const Vector3& point) const;
    // A point through the upper 3x4 part only: faster, and enough for transforms.
    Vector3 MultiplyPoint3x4(const Vector3& point) const;
    // A direction: rotation and scale, no translation.
    Vector3 MultiplyVector(const Vector3& vector) const;

    Matrix4x4 Transpose() const;
    float Determinant() const;
    // The inverse; zero when the matrix is singular.
    Matrix4x4 Inverse() const;

    // For a TRS matrix: its translation, rotation and (sign-free) scale.
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
};

inline constexpr Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

// A half-line from `origin`. The direction is kept unit length (zero stays zero).
struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};

    Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction) : origin(origin), direction(direction.Normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The points p with Dot(normal, p) + distance == 0; the normal is unit length and its side is "positive".
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0.0f;

    Plane() = default;
    // Through `point`, facing `inNormal` (need not be unit).
    Plane(const Vector3& inNormal, const Vector3& point);
    Plane(const Vector3& inNormal, float d);
    // Through three points; facing the side from which a, b, c run clockwise.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c);

    // Signed: positive on the side the normal faces.
    float GetDistanceToPoint(const Vector3& point) const { return Vector3::Dot(normal, point) + distance; }
    bool GetSide(const Vector3& point) const { return GetDistanceToPoint(point) > 0.0f; }
    Vector3 ClosestPointOnPlane(const Vector3& point) const { return point - normal * GetDistanceToPoint(point); }
    // Where the ray meets the plane: true with `enter` the distance along the ray when it meets it ahead of
    // its origin. A ray parallel to the plane gives false with enter 0; one meeting it behind its origin gives
    // false with the (negative) distance in enter.
    bool Raycast(const Ray& ray, float& enter) const;
};

}  // namespace Korvel::Engine
