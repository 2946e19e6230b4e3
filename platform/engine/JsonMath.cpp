/*
 * Writes vectors and quaternions as JSON arrays and reads them back from arrays or from objects
 * keyed by component name. The components are read before the target is assigned, so it keeps its
 * old value when one of them throws.
 */
#include "platform/engine/JsonMath.h"

namespace Korvel::Engine {

namespace {
float Component(const nlohmann::json& j, size_t index, const char* name) {
    // at() throws when the element is missing; array elements beyond those asked for are ignored.
    if (j.is_array())
        return j.at(index).get<float>();
    if (j.is_object())
        return j.at(name).get<float>();
    throw nlohmann::json::type_error::create(302, "expected an array or an object of numbers", &j);
}
}  // namespace

void to_json(nlohmann::json& j, const Vector2& v) {
    j = nlohmann::json::array({v.x, v.y});
}
void from_json(const nlohmann::json& j, Vector2& v) {
    v = Vector2(Component(j, 0, "x"), Component(j, 1, "y"));
}
void to_json(nlohmann::json& j, const Vector3& v) {
    j = nlohmann::json::array({v.x, v.y, v.z});
}
void from_json(const nlohmann::json& j, Vector3& v) {
    v = Vector3(Component(j, 0, "x"), Component(j, 1, "y"), Component(j, 2, "z"));
}
void to_json(nlohmann::json& j, const Quaternion& q) {
    j = nlohmann::json::array({q.x, q.y, q.z, q.w});
}
void from_json(const nlohmann::json& j, Quaternion& q) {
    q = Quaternion(Component(j, 0, "x"), Component(j, 1, "y"), Component(j, 2, "z"), Component(j, 3, "w"));
}

}  // namespace Korvel::Engine
