/*
 * Implements the scalar, vector, quaternion, matrix and plane arithmetic of the engine. Angles are
 * in degrees at the interface and in radians inside. Degenerate input gets a fixed answer instead
 * of a division by zero: short vectors normalise to zero, and unusable rotations become identity.
 * Callers build on this by testing a normalised vector's squared length against 0.5, which
 * separates the two possible outcomes, about 1 and 0. Quaternion and matrix conversions run in
 * double where rounding would otherwise build up.
 */
#include "platform/engine/Math.h"

#include <algorithm>
#include <numbers>

namespace Korvel::Engine {

namespace {
// Vectors no longer than this normalise to zero.
constexpr float kVectorNormalizeEpsilon = 1e-5f;
// Below this squared length a direction has no usable direction.
constexpr float kDirectionEpsilon = 1e-15f;
constexpr double kDegToRadD = std::numbers::pi / 180.0;
constexpr double kRadToDegD = 180.0 / std::numbers::pi;

// Degrees wrapped into [0, 360); float rounding of a value just below 0 would give exactly 360, hence the test.
float WrapDegrees(double degrees) {
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 by the addition below.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    float result = static_cast<float>(wrapped);
    return result >= 360.0f ? 0.0f : result;
}

// A unit vector perpendicular to the unit vector v.
Vector3 AnyPerpendicular(const Vector3& v) {
    // The cross product vanishes when v lies along the chosen axis. For v = (1, 0, 0) the first
    // attempt gives zero and the second gives (0, 0, -1).
    Vector3 axis = Vector3::Cross(Vector3::right, v);
    if (axis.SqrMagnitude() < 1e-6f)
        axis = Vector3::Cross(Vector3::up, v);
    return axis.Normalized();
}

// The rotation whose matrix has the unit, orthogonal columns right, up, forward (Shepperd's method: divide by the
// largest of the four possible pivots so the square root never sees a tiny number).
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    // m(row, column): columns are r, u, f.
    double m00 = r.x, m10 = r.y, m20 = r.z;
    double m01 = u.x, m11 = u.y, m21 = u.z;
    double m02 = f.x, m12 = f.y, m22 = f.z;
    double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // For a unit quaternion the trace is 4w² - 1, so a positive trace means w is large enough to
    // divide by. Otherwise the largest diagonal entry picks x, y or z. In each case s is four
    // times the chosen component. A half turn about y has the diagonal -1, 1, -1 and takes the m11
    // case with s = 4 and qy = 1.
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    // Keep w non-negative so equal rotations built here also compare equal.
    if (qw < 0.0) {
        qx = -qx, qy = -qy, qz = -qz, qw = -qw;
    }
    // Removes the length error left by rounding or by columns that are not quite orthogonal.
    return Quaternion::Normalize(
        {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)});
}
}  // namespace

// ---- Mathf ----

namespace Mathf {
// Returns the target itself once it is within reach, so repeated calls settle exactly. From 0 to
// 10 in steps of 3 this gives 3, 6, 9, 10. A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + Sign(target - current) * maxDelta;
}

bool Approximately(float a, float b) {
    // The tolerance grows with the larger value, about 0.001 at 1000. The second term is a floor
    // for values near zero, where the relative part shrinks to nothing.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Repeat(float t, float length) {
    // floor makes negative input wrap upwards: -30 with length 360 gives 330. The clamp catches
    // rounding just outside the range. length must not be zero.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Folds the second half of a double-length cycle back. With length 3, t = 4 gives 3 - |4 - 3|
    // = 2.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    // The shortest signed turn, above -180 and up to 180. From 350 to 10 the difference of -340
    // wraps to 20; from 10 to 350 it wraps to 340 and becomes -20.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return delta;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360, not 0.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    // Within reach, the target is returned as given. Otherwise the step goes along the short way
    // from current, so 350 towards 10 by 5 gives 355.
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta)
        return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic 3t² - 2t³ has zero slope at both ends. t = 0.25 becomes 0.15625, so a blend from 0
    // to 10 yields 1.5625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

int RoundToInt(float f) {
    // In the default rounding mode halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5
    // both give 2. As with the two functions below, the result must fit an int.
    return static_cast<int>(std::nearbyint(f));
}
int FloorToInt(float f) {
    // A bare cast would cut towards zero and turn -0.5 into 0; floor gives -1.
    return static_cast<int>(std::floor(f));
}
int CeilToInt(float f) {
    return static_cast<int>(std::ceil(f));
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    // Critically damped spring with a rational approximation of exp (Game Programming Gems 4, 1.10).
    smoothTime = std::max(0.0001f, smoothTime);
    // The floor on smoothTime above keeps this division finite. With smoothTime 0.5 and deltaTime
    // 0.1, omega is 4, x is 0.4 and decay comes to about 0.6703, close to exp(-0.4).
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed. The spring then pulls towards a nearer, temporary
    // target, which is why the original is kept for the overshoot test. An infinite maxSpeed
    // limits nothing.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    // The velocity belongs to the caller and must be passed back unchanged on the next step, since
    // it carries the motion between calls.
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the original target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        // Both comparisons agree when the output has passed the target: going up from 0 to 10 it
        // is above 10, going down from 10 to 0 it is not above 0. The value then lands on the
        // target and the velocity becomes 0.
        output = originalTarget;
        currentVelocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    // Aims at the equivalent of the target nearest to current: from 350 to 10 it heads for 370.
    // The result can therefore leave the 0 to 360 range.
    return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, deltaTime,
                      maxSpeed);
}
}  // namespace Mathf

// ---- Vector2 ----

Vector2 Vector2::Normalized() const {
    float magnitude = Magnitude();
    // Too short a vector has no dependable direction, so zero is returned and callers can test for
    // it.
    return magnitude > kVectorNormalizeEpsilon ? *this / magnitude : zero;
}

float Vector2::Distance(Vector2 a, Vector2 b) {
    return (a - b).Magnitude();
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 delta = target - current;
    float sqrDistance = delta.SqrMagnitude();
    // The first test prevents a division by zero below. Squaring would hide the sign of a negative
    // step, hence the check for it; such a step moves away from the target. From (0, 0) towards
    // (3, 4) by 1 the result is (0.6, 0.8).
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
        return target;
    }
    return current + delta / std::sqrt(sqrDistance) * maxDistanceDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denominator < kDirectionEpsilon)
        return 0.0f;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos returns NaN.
    // The angle is unsigned, 0 to 180.
    float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // Positive when to lies counterclockwise of from, with x to the right and y up: (1, 0) to (0,
    // 1) gives 90, (1, 0) to (0, -1) gives -90.
    float cross = from.x * to.y - from.y * to.x;
    return Angle(from, to) * Mathf::Sign(cross);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sqrMagnitude = v.SqrMagnitude();
    // Comparing squares saves the root for short vectors, and a zero vector leaves here before the
    // division. (6, 8) limited to 5 becomes (3, 4).
    if (sqrMagnitude <= maxLength * maxLength)
        return v;
    return v / std::sqrt(sqrMagnitude) * maxLength;
}

// ---- Vector3 ----

Vector3 Vector3::Normalized() const {
    float magnitude = Magnitude();
    return magnitude > kVectorNormalizeEpsilon ? *this / magnitude : zero;
}

float Vector3::Distance(const Vector3& a, const Vector3& b) {
    return (a - b).Magnitude();
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    Vector3 delta = target - current;
    float sqrDistance = delta.SqrMagnitude();
    // Same order of tests as in the 2D version: zero distance first, then a reachable target.
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
        return target;
    }
    return current + delta / std::sqrt(sqrDistance) * maxDistanceDelta;
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denominator < kDirectionEpsilon)
        return 0.0f;
    float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // The axis only decides which side counts as positive; its length does not matter. From x to y
    // the angle is 90 about +z and -90 about -z.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
    float sqrMagnitude = v.SqrMagnitude();
    if (sqrMagnitude <= maxLength * maxLength)
        return v;
    return v / std::sqrt(sqrMagnitude) * maxLength;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    float sqrMagnitude = onNormal.SqrMagnitude();
    if (sqrMagnitude < kDirectionEpsilon)
        return zero;
    // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0) is 6
    // / 4 times the normal, or (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqrMagnitude);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    float sqrMagnitude = planeNormal.SqrMagnitude();
    // Without a usable normal nothing is removed. Project returns zero in that case, so the two
    // results still add up to v.
    if (sqrMagnitude < kDirectionEpsilon)
        return v;
    return v - planeNormal * (Dot(v, planeNormal) / sqrMagnitude);
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
    // The same spring as Mathf::SmoothDamp, with the speed cap applied to the vector's length.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Limiting the length keeps the direction; a limit on each axis would bend the path.
    Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    Vector3 clampedTarget = current - change;
    Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    Vector3 output = clampedTarget + (change + temp) * decay;
    // The product is positive once the output lies beyond the target as seen from current. It uses
    // the original target, not the clamped one.
    if (Dot(target - current, output - target) > 0.0f) {
        output = target;
        currentVelocity = zero;
    }
    return output;
}

// ---- Quaternion ----

Quaternion Quaternion::Euler(float x, float y, float z) {
    // q = qy * qx * qz, expanded; in double so that round trips through EulerAngles stay tight.
    double hx = x * kDegToRadD * 0.5, hy = y * kDegToRadD * 0.5, hz = z * kDegToRadD * 0.5;
    // Half angles, as quaternions need them. The rotation about z applies first, then x, then y.
    // Euler(0, 90, 0) gives y and w of about 0.7071.
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::EulerAngles() const {
    // Decompose the rotation matrix R = Ry * Rx * Rz: R12 = -sin(x), R02/R22 give y, R10/R11 give z.
    double qx = x, qy = y, qz = z, qw = w;
    double norm = qx * qx + qy * qy + qz * qz + qw * qw;
    if (norm < 1e-12)
        return Vector3::zero;
    // Dividing by the squared length gives the right matrix entries for a quaternion that is not
    // of unit length.
    double scale = 2.0 / norm;
    double m12 = scale * (qy * qz - qw * qx);
    // Rounding may leave the sine just outside the range of asin.
    double sinX = std::clamp(-m12, -1.0, 1.0);
    double ex, ey, ez;
    // The limit corresponds to an x angle of about 89.94 degrees. Nearer to 90 both arguments of
    // the atan2 for y approach zero and the result becomes noise.
    if (std::fabs(sinX) < 0.9999995) {
        ex = std::asin(sinX);
        ey = std::atan2(scale * (qx * qz + qw * qy), 1.0 - scale * (qx * qx + qy * qy));
        ez = std::atan2(scale * (qx * qy + qw * qz), 1.0 - scale * (qx * qx + qz * qz));
    } else {
        // Gimbal lock: only y + z (or y - z) is defined; put it all in y.
        ex = sinX > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
        // With z taken as 0, the first matrix column still holds y: R20 is -sin(y) and R00 is
        // cos(y).
        ey = std::atan2(-scale * (qx * qz - qw * qy), 1.0 - scale * (qy * qy + qz * qz));
        ez = 0.0;
    }
    // Negative angles come back as their positive equivalents, so an x of -30 is returned as 330.
    return {WrapDegrees(ex * kRadToDegD), WrapDegrees(ey * kRadToDegD), WrapDegrees(ez * kRadToDegD)};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    double length = std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                              static_cast<double>(axis.z) * axis.z);
    if (length < 1e-6)
        return identity;
    double half = angle * kDegToRadD * 0.5;
    // Dividing by the length here normalises the axis in the same step. 180 degrees about (0, 2,
    // 0) gives s = 0.5 and therefore y = 1.
    double s = std::sin(half) / length;
    return {static_cast<float>(axis.x * s), static_cast<float>(axis.y * s), static_cast<float>(axis.z * s),
            static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    double halfSin =
        std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y + static_cast<double>(q.z) * q.z);
    // atan2 stays accurate for small angles, where acos of w would lose digits. The angle lies
    // between 0 and 360; a negative w gives more than 180.
    angle = static_cast<float>(2.0 * std::atan2(halfSin, static_cast<double>(q.w)) * kRadToDegD);
    // Without a rotation the axis is undefined; a fixed unit axis avoids dividing by almost zero.
    if (halfSin < 1e-7) {
        axis = Vector3::right;
        return;
    }
    axis = Vector3(static_cast<float>(q.x / halfSin), static_cast<float>(q.y / halfSin),
                   static_cast<float>(q.z / halfSin));
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() < 0.5f)
        return identity;
    Vector3 r = Vector3::Cross(upwards, f);
    // An upwards vector that is zero or parallel to forward cannot fix the roll, so the plain turn
    // onto forward is used.
    if (r.SqrMagnitude() < 1e-10f)
        return FromToRotation(Vector3::forward, f);
    r = r.Normalized();
    // f and r are perpendicular unit vectors, so u needs no normalising. It replaces upwards,
    // which may be tilted against forward.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.Normalized();
    Vector3 b = to.Normalized();
    if (a.SqrMagnitude() < 0.5f || b.SqrMagnitude() < 0.5f)
        return identity;
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-7f)
        return identity;
    // For opposite directions both the cross product and 1 + d go to zero, and the construction
    // below has nothing to normalise. Any perpendicular axis serves for the half turn.
    if (d <= -1.0f + 1e-6f) {
        Vector3 axis = AnyPerpendicular(a);
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // Half-way construction: (a x b, 1 + a.b) normalised is the rotation by the angle between a and b.
    Vector3 c = Vector3::Cross(a, b);
    // From the x axis to the y axis this is (0, 0, 1, 1) before normalising: 90 degrees about z.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value treats q and -q as the same rotation, so the result is at most 180.
    // Rotations less than about 0.16 degrees apart count as equal. Both inputs should have unit
    // length.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    float norm = Dot(q, q);
    if (norm <= 0.0f)
        return identity;
    // The conjugate divided by the squared length also inverts quaternions that are not of unit
    // length.
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion na = Normalize(a);
    Quaternion b = Normalize(bIn);
    double d = Dot(na, b);
    // Take the short arc: q and -q are the same rotation.
    if (d < 0.0) {
        // Negating b changes the path, not the end rotation; the dot product changes sign with it.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    double wa, wb;
    if (d > 0.9995) {
        // Nearly the same: the sine below would lose all precision; a normalised lerp is exact enough.
        wa = 1.0 - t;
        wb = t;
    } else {
        // theta is half the turn between the rotations. At a right angle and t = 0.5 both weights
        // are about 0.7071. A t outside 0 to 1 continues along the same arc.
        double theta = std::acos(std::min(d, 1.0));
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Normalize({static_cast<float>(wa * na.x + wb * b.x), static_cast<float>(wa * na.y + wb * b.y),
                      static_cast<float>(wa * na.z + wb * b.z), static_cast<float>(wa * na.w + wb * b.w)});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    // Flips b onto the short arc, as SlerpUnclamped does. Blending components needs no
    // trigonometry, but the turning speed varies along the way.
    Quaternion b = Dot(a, bIn) < 0.0f ? Quaternion(-bIn.x, -bIn.y, -bIn.z, -bIn.w) : bIn;
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Also prevents the division by zero below; to is returned exactly.
    if (angle == 0.0f)
        return to;
    // The turn is capped at the target: 30 of 90 degrees gives t = 1/3. A negative maxDegreesDelta
    // turns away from it.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float length = std::sqrt(Dot(q, q));
    // A quaternion this short describes no rotation, so callers get identity instead of NaN.
    if (length < 1e-6f)
        return identity;
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Vector3 operator*(const Quaternion& q, const Vector3& v) {
    // v' = v + 2w (u x v) + 2 u x (u x v), u = (x, y, z).
    Vector3 u(q.x, q.y, q.z);
    // Two cross products replace a full quaternion product; q must have unit length. For 90
    // degrees about z and v = (1, 0, 0), t is about (0, 1.414, 0) and the sum is (0, 1, 0).
    Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}

// ---- Matrix4x4 ----

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    // The products below already contain the factor 2, so xx stands for 2x². q is not normalised
    // here, and another length would distort the matrix.
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 r = identity;
    r(0, 0) = 1.0f - (yy + zz);
    r(0, 1) = xy - wz;
    r(0, 2) = xz + wy;
    r(1, 0) = xy + wz;
    r(1, 1) = 1.0f - (xx + zz);
    r(1, 2) = yz - wx;
    r(2, 0) = xz - wy;
    r(2, 1) = yz + wx;
    r(2, 2) = 1.0f - (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& p) {
    Matrix4x4 r = identity;
    // Vectors are columns, multiplied from the right, so the offset sits in the last column.
    r(0, 3) = p.x;
    r(1, 3) = p.y;
    r(2, 3) = p.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& s) {
    Matrix4x4 r = identity;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 r = Rotate(rotation);
    // Scaling the columns gives Translate * Rotate * Scale without two full products. With scale
    // 2, 90 degrees about z and position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2,
    // 0) and then (5, 2, 0).
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= scale.x;
        r(row, 1) *= scale.y;
        r(row, 2) *= scale.z;
    }
    r(0, 3) = position.x;
    r(1, 3) = position.y;
    r(2, 3) = position.z;
    return r;
}

// The product applies b first and then a, so a parent's matrix goes on the left of its child's.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a(row, k) * b(k, column);
            r(row, column) = sum;
        }
    }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const Matrix4x4& a = *this;
    Vector3 r(a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
              a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
              a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3));
    float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    // The division by w matters only for projective matrices. A w of 0 has no finite point, and
    // the undivided vector is returned.
    return w != 0.0f && w != 1.0f ? r / w : r;
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    const Matrix4x4& a = *this;
    // Leaves out the bottom row, which gives the same result as MultiplyPoint when that row is 0,
    // 0, 0, 1.
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    const Matrix4x4& a = *this;
    // Without the last column a direction is not shifted; rotation and scale still apply.
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            r(row, column) = (*this)(column, row);
    }
    return r;
}

namespace {
// Cofactor expansion in double: the inverse of a transform chain should not drift by float rounding alone.
void Cofactors(const Matrix4x4& a, double out[16], double& determinant) {
    double s[16];
    for (int i = 0; i < 16; ++i)
        s[i] = a.m[i];
    // out receives the cofactors already transposed, so Inverse only has to divide each entry by
    // the determinant.
    out[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
             s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
    out[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
             s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
    out[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
             s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
    out[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
              s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
    out[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
             s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
    out[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
             s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
    out[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
             s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
    out[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
              s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
    out[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
             s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
    out[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
             s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
    out[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
              s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
    out[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
              s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
    out[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
             s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
    out[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] +
             s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
    out[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] -
              s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
    out[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] + s[8] * s[1] * s[6] -
              s[8] * s[2] * s[5];
    // Expands along the first four stored values, reusing the cofactors computed above.
    determinant = s[0] * out[0] + s[1] * out[4] + s[2] * out[8] + s[3] * out[12];
}
}  // namespace

float Matrix4x4::Determinant() const {
    double cofactors[16];
    double determinant;
    Cofactors(*this, cofactors, determinant);
    return static_cast<float>(determinant);
}

Matrix4x4 Matrix4x4::Inverse() const {
    double cofactors[16];
    double determinant;
    Cofactors(*this, cofactors, determinant);
    // Only an exact zero counts as singular, because small determinants are normal: a uniform
    // scale of 0.01 has one of about 1e-6. A scale of 0 on an axis returns the zero matrix.
    if (determinant == 0.0 || !std::isfinite(determinant))
        return zero;
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = static_cast<float>(cofactors[i] / determinant);
    return r;
}

Vector3 Matrix4x4::LossyScale() const {
    // Each length belongs to one axis column, so the signs are lost: a scale of (-1, 1, 1) reads
    // as (1, 1, 1).
    return {Vector3(m[0], m[1], m[2]).Magnitude(), Vector3(m[4], m[5], m[6]).Magnitude(),
            Vector3(m[8], m[9], m[10]).Magnitude()};
}

Quaternion Matrix4x4::Rotation() const {
    // Normalising the columns takes the scale out. An axis scaled to nothing becomes zero and
    // leaves no full basis, hence the identity below.
    Vector3 r = Vector3(m[0], m[1], m[2]).Normalized();
    Vector3 u = Vector3(m[4], m[5], m[6]).Normalized();
    Vector3 f = Vector3(m[8], m[9], m[10]).Normalized();
    if (r.SqrMagnitude() < 0.5f || u.SqrMagnitude() < 0.5f || f.SqrMagnitude() < 0.5f)
        return Quaternion::identity;
    return FromBasis(r, u, f);
}

// Points x on the plane satisfy Dot(normal, x) + distance = 0. An upward normal through a point at
// height 2 gives a distance of -2.
Plane::Plane(const Vector3& inNormal, const Vector3& point)
    : normal(inNormal.Normalized()), distance(-Vector3::Dot(inNormal.Normalized(), point)) {}

// d is used as given, measured along the normalised normal.
Plane::Plane(const Vector3& inNormal, float d) : normal(inNormal.Normalized()), distance(d) {}

// distance reads the member normal, so normal must be declared before distance in the class. The
// order of the points decides which way the normal faces.
Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c)
    : normal(Vector3::Cross(b - a, c - a).Normalized()), distance(-Vector3::Dot(normal, a)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = Vector3::Dot(ray.direction, normal);
    const float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
    // A ray parallel to the plane reports no hit, even when it lies in the plane.
    if (Mathf::Approximately(along, 0.0f)) {
        enter = 0.0f;
        return false;
    }
    // Measured in lengths of ray.direction. From height 5 straight down to a plane at height 2,
    // toPlane is -3, along is -1 and enter is 3. For a plane behind the origin enter is negative
    // and the result is false.
    enter = toPlane / along;
    return enter > 0.0f;
}

}  // namespace Korvel::Engine
