/*
 * Keeps each collider's fields and tells the physics world when they, the pose or the enabled
 * state change. Enabling joins the world and starts observing the transform; disabling or
 * destroying undoes both. Setters store values unchecked and ask for a rebuild, and validation
 * replaces bad values when the world builds the shape. Geometry describes the fields as they stand
 * at the call, so a caller that skips validation can see bad ones.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

// Collider itself is abstract, so only the concrete types are registered.
HUSHLING_REGISTER_COMPONENT(Korvel::Engine::BoxCollider, "Korvel.Engine.BoxCollider")
HUSHLING_REGISTER_COMPONENT(Korvel::Engine::SphereCollider, "Korvel.Engine.SphereCollider")
HUSHLING_REGISTER_COMPONENT(Korvel::Engine::CapsuleCollider, "Korvel.Engine.CapsuleCollider")
HUSHLING_REGISTER_COMPONENT(Korvel::Engine::MeshCollider, "Korvel.Engine.MeshCollider")
HUSHLING_REGISTER_COMPONENT(Korvel::Engine::Collider2D, "Korvel.Engine.Collider2D")

namespace Korvel::Engine {

namespace {
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool FiniteNonNegative(const Vector3& v) {
    // Zero passes, so a flat box is valid; NaN and infinities fail in Finite.
    return Finite(v) && v.x >= 0 && v.y >= 0 && v.z >= 0;
}
bool FiniteNonNegative(float f) {
    return std::isfinite(f) && f >= 0;
}
}  // namespace

// --- Collider -------------------------------------------------------------------------------------------------

Collider::Collider() {
    // With no current world the order stays 0, which OnEnable reads as "not numbered yet".
    if (PhysicsWorld* w = PhysicsWorld::Current())
        creationOrder = w->NextCreationOrder();
}

Collider::~Collider() {
    // The pointer is not cleared on disable or destroy, so Remove can be called again for a
    // collider that has already left and has to accept that.
    if (world != nullptr)
        world->Remove(*this);
}

void Collider::Fields(FieldVisitor& v) {
    v("isTrigger", trigger);
    v("center", centre);
}

void Collider::Report(const char* field, const std::string& problem) const {
    // This only logs. The caller must put the default back itself, or the message's last words
    // would be untrue.
    Log::Error("Collider on '" + name() + "': field '" + field + "' " + problem + "; the default is kept");
}

// The shared centre is checked here, so a shape's own Validate covers its own fields and need not
// call the base.
void Collider::ValidateCommon() {
    if (!Finite(centre)) {
        Report("center", "is not finite");
        centre = Vector3(0, 0, 0);
    }
    Validate();
}

void Collider::OnEnable() {
    Runtime* rt = GetRuntime();
    if (rt == nullptr)
        return;
    world = &PhysicsWorld::Of(*rt);
    // A number is taken once and kept through later disabling and enabling, so toggling a collider
    // does not change how ties are broken.
    if (creationOrder == 0)
        creationOrder = world->NextCreationOrder();
    transform().AddObserver(this);
    world->Add(*this);
}

void Collider::OnDisable() {
    transform().RemoveObserver(this);
    if (world != nullptr)
        world->Remove(*this);
}

void Collider::OnDestroy() {
    transform().RemoveObserver(this);
    if (world != nullptr)
        world->Remove(*this);
}

void Collider::OnTransformChanged(Transform&) {
    // Without a proxy there is nothing in the world to move.
    if (world != nullptr && proxy != nullptr)
        world->Moved(*this);
}

void Collider::SetIsTrigger(bool value) {
    // Writing the same value asks for no rebuild, unlike the other setters, which ask each time.
    if (trigger == value)
        return;
    trigger = value;
    GeometryChanged();
}

void Collider::SetCenter(const Vector3& value) {
    // A non-finite centre is stored and returned by center() until ValidateCommon resets it.
    centre = value;
    GeometryChanged();
}

void Collider::GeometryChanged() {
    if (world != nullptr && proxy != nullptr)
        world->Rebuild(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    GameObject* go = gameObject();
    if (go == nullptr)
        return nullptr;
    // The nearest live body wins, starting with the collider's own object. A disabled body is
    // passed over: a crate with a disabled body under a truck with an enabled one belongs to the
    // truck. Nothing is cached, so a new parent counts at the next call.
    for (const Transform* t = &go->transform(); t != nullptr; t = t->parent())
        if (Rigidbody* body = t->gameObject()->GetComponent<Rigidbody>(); body != nullptr && body->isActiveAndEnabled())
            return body;
    return nullptr;
}

void Collider2D::Fields(FieldVisitor& v) {
    v("isTrigger", isTrigger);
    v("offset", offset);
}

// --- BoxCollider ------------------------------------------------------------------------------------------------

void BoxCollider::SetSize(const Vector3& value) {
    boxSize = value;
    GeometryChanged();
}

ColliderGeometry BoxCollider::Geometry() const {
    ColliderGeometry g;
    g.shape = ColliderShape::Box;
    g.center = center();
    // Fields of other shapes, such as radius, keep the struct's defaults and mean nothing for a
    // box.
    g.size = boxSize;
    return g;
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("size", boxSize);
}

void BoxCollider::Validate() {
    // One bad component resets the whole vector: (2, -1, 2) becomes (1, 1, 1).
    if (!FiniteNonNegative(boxSize)) {
        Report("size", "must be finite and not negative");
        boxSize = Vector3(1, 1, 1);
    }
}

// --- SphereCollider ---------------------------------------------------------------------------------------------

void SphereCollider::SetRadius(float value) {
    sphereRadius = value;
    GeometryChanged();
}

ColliderGeometry SphereCollider::Geometry() const {
    ColliderGeometry g;
    g.shape = ColliderShape::Sphere;
    g.center = center();
    g.radius = sphereRadius;
    return g;
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", sphereRadius);
}

void SphereCollider::Validate() {
    // A radius of 0 is kept; -1 or NaN becomes 0.5.
    if (!FiniteNonNegative(sphereRadius)) {
        Report("radius", "must be finite and not negative");
        sphereRadius = 0.5f;
    }
}

// --- CapsuleCollider --------------------------------------------------------------------------------------------

void CapsuleCollider::SetRadius(float value) {
    capsuleRadius = value;
    GeometryChanged();
}
void CapsuleCollider::SetHeight(float value) {
    capsuleHeight = value;
    GeometryChanged();
}
void CapsuleCollider::SetDirection(int value) {
    axis = value;
    GeometryChanged();
}

ColliderGeometry CapsuleCollider::Geometry() const {
    ColliderGeometry g;
    g.shape = ColliderShape::Capsule;
    g.center = center();
    g.radius = capsuleRadius;
    g.height = capsuleHeight;
    g.direction = axis;
    return g;
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", capsuleRadius);
    v("height", capsuleHeight);
    v("direction", axis);
}

// Each field is checked on its own, so one bad value leaves the others alone. A height below twice
// the radius is not an error and stays as given.
void CapsuleCollider::Validate() {
    if (!FiniteNonNegative(capsuleRadius)) {
        Report("radius", "must be finite and not negative");
        capsuleRadius = 0.5f;
    }
    if (!FiniteNonNegative(capsuleHeight)) {
        Report("height", "must be finite and not negative");
        capsuleHeight = 2.0f;
    }
    if (axis < 0 || axis > 2) {
        Report("direction", "must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(axis));
        axis = 1;
    }
}

// --- MeshCollider -----------------------------------------------------------------------------------------------

void MeshCollider::SetConvex(bool value) {
    isConvex = value;
    GeometryChanged();
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    // Both lists are replaced before the single rebuild request, so new indices are never paired
    // with old vertices.
    meshVertices = std::move(vertices);
    meshTriangles = std::move(triangles);
    GeometryChanged();
}

bool MeshCollider::HasMesh() const {
    if (meshVertices.empty())
        return false;
    // A hull needs only points, so a convex mesh may have no triangles. A concave one needs whole
    // triples: 7 indices are refused.
    if (!isConvex && (meshTriangles.empty() || meshTriangles.size() % 3 != 0))
        return false;
    // Indices are checked for convex meshes too. With 4 vertices the valid range is 0 to 3, and a
    // single 4 refuses the mesh.
    for (int index : meshTriangles)
        if (index < 0 || static_cast<size_t>(index) >= meshVertices.size())
            return false;
    for (const Vector3& v : meshVertices)
        if (!Finite(v))
            return false;
    return true;
}

ColliderGeometry MeshCollider::Geometry() const {
    ColliderGeometry g;
    g.shape = ColliderShape::Mesh;
    g.center = center();
    g.convex = isConvex;
    // These point at the collider's own lists: they must not be used after it is destroyed, and a
    // later SetMesh changes what they show.
    g.vertices = &meshVertices;
    g.triangles = &meshTriangles;
    return g;
}

void MeshCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("convex", isConvex);
    v("vertices", meshVertices);
    v("triangles", meshTriangles);
}

void MeshCollider::Validate() {
    if (HasMesh())
        return;
    Report("vertices", meshVertices.empty() ? std::string("holds no mesh")
                                            : std::string("holds no usable triangles (a count not a multiple of "
                                                          "three, an index out of range or a non-finite vertex)"));
    // No default mesh exists, so both lists are emptied. The reason must be logged first, as it
    // depends on whether vertices were present; validating again then reports "holds no mesh".
    meshVertices.clear();
    meshTriangles.clear();
}

}  // namespace Korvel::Engine
