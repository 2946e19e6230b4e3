/*
 * Checks that colliders and bodies described in JSON templates end up in the physics world as
 * written. Build parses and instantiates a template, and the tests then judge the outcome mainly
 * by casting rays, since the distances show which size, radius or centre took effect. For faulty
 * fields they also search the log, and expect the field's default to stand while the other objects
 * load as usual.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "PhysicsTestSupport.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Template.h"

using namespace PhysicsTest;

namespace {
// A parse failure is recorded with its error text and returns null instead of ending the test,
// because gtest's ASSERT macros need a function returning void. Callers must therefore check the
// result before using it.
GameObject* Build(World& w, const char* json) {
    std::string error;
    auto tmpl = Template::Parse(json, "test", error);
    EXPECT_NE(tmpl, nullptr) << error;
    return tmpl ? Instantiate(*tmpl) : nullptr;
}
}  // namespace

TEST(SceneData, CollidersAndBodiesComeFromTemplatesWithTheirObjectsLayerAndTag) {
    World w;
    GameObject* root = Build(w, R"({
      "name": "Crate", "tag": "Prop", "layer": "HidingProp", "position": [0, 0, 5],
      "components": [
        {"type": "Korvel.Engine.BoxCollider", "fields": {"size": [2, 2, 2], "center": [0, 1, 0]}},
        {"type": "Korvel.Engine.Rigidbody", "fields": {"mass": 3, "isKinematic": true, "constraints": 126}}
      ],
      "children": [
        {"name": "Zone", "components": [
          {"type": "Korvel.Engine.SphereCollider", "fields": {"radius": 3, "isTrigger": true}}]},
        {"name": "Pole", "position": [0, 0, 10], "components": [
          {"type": "Korvel.Engine.CapsuleCollider", "fields": {"radius": 0.5, "height": 4, "direction": 2}}]},
        {"name": "Off", "position": [0, 0, -20], "components": [
          {"type": "Korvel.Engine.BoxCollider", "enabled": false}]}
      ]})");
    ASSERT_NE(root, nullptr);
    auto* body = root->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->mass, 3.0f);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeAll);
    std::array<RaycastHit, Physics::HitBufferSize> hits;
    // From above the crate: its box (centre raised by 1) is met at y 2.
    int n = Physics::RaycastNonAlloc({0, 10, 5}, {0, -1, 0}, hits, 20.0f, std::nullopt, QueryTriggerInteraction::Ignore);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(hits[0].distance, 8.0f, 1e-4);
    EXPECT_EQ(hits[0].tag(), "Prop");
    EXPECT_EQ(hits[0].gameObject()->layer(), w.runtime.Layers().NameToLayer("HidingProp"));
    EXPECT_EQ(hits[0].rigidbody(), body);
    // Along the pole's axis (z): it is 4 long, caps included.
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 30.0f, std::nullopt, QueryTriggerInteraction::Ignore);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(hits[1].gameObject()->name(), "Pole");
    EXPECT_NEAR(hits[1].distance, 13.0f, 1e-3);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, -30}, {0, 0, 1}, hits, 10.0f), 0) << "a disabled collider is out";
    // The Zone's sphere starts at 5 - 3 = 2, ahead of the crate's near face at 4.
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 30.0f);
    EXPECT_EQ(hits[0].gameObject()->name(), "Zone") << "triggers count by default";
}

TEST(SceneData, BadFieldsAreLoggedWithObjectAndFieldAndTheRestLoads) {
    World w;
    LogCapture log(w.runtime.Logs());
    // The faults differ in kind: a negative size, a direction and a radius out of range, a mesh
    // with no data, a triangle index past the vertices, and text where a number belongs. Objects
    // with a position are spaced 5 apart so that a distance tells which one was hit.
    GameObject* root = Build(w, R"({
      "name": "Yard", "children": [
        {"name": "Negative", "position": [0, 0, 5], "components": [
          {"type": "Korvel.Engine.BoxCollider", "fields": {"size": [-1, 2, 2]}}]},
        {"name": "Twisted", "position": [0, 0, 10], "components": [
          {"type": "Korvel.Engine.CapsuleCollider", "fields": {"direction": 7, "radius": -2}}]},
        {"name": "Hollow", "components": [{"type": "Korvel.Engine.MeshCollider"}]},
        {"name": "Broken", "components": [
          {"type": "Korvel.Engine.MeshCollider", "fields": {"vertices": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1, 5]}}]},
        {"name": "Wrong", "position": [0, 0, 15], "components": [
          {"type": "Korvel.Engine.SphereCollider", "fields": {"radius": "big"}}]},
        {"name": "Fine", "position": [0, 0, 20], "components": [{"type": "Korvel.Engine.BoxCollider"}]}
      ]})");
    ASSERT_NE(root, nullptr);
    std::array<RaycastHit, Physics::HitBufferSize> hits;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 30.0f);
    // Four hits are Negative, Twisted, Wrong and Fine. Hollow and Broken have no usable mesh and
    // add none.
    ASSERT_EQ(n, 4);
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4) << "the default size stands";
    EXPECT_NEAR(hits[1].distance, 9.5f, 1e-3) << "the default capsule (upright, radius 0.5) stands";
    EXPECT_NEAR(hits[2].distance, 14.5f, 1e-4);
    EXPECT_EQ(hits[3].gameObject()->name(), "Fine");
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Negative': field 'size'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Twisted': field 'direction'"));
    // Twisted has two bad fields and both are logged, so loading does not stop at the first fault
    // in a component.
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Twisted': field 'radius'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Hollow': field 'vertices' holds no mesh"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Broken': field 'vertices'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "Field 'radius'"));
}

TEST(SceneData, ANumberPastFloatRangeIsANonFiniteFieldLoggedWithTheDefaultKept) {
    World w;
    LogCapture log(w.runtime.Logs());
    // Both 1e39 and -1e40 fit a double but exceed the largest float, about 3.4e38, so they parse
    // as valid JSON numbers and become a problem when narrowed.
    GameObject* root = Build(w, R"({
      "name": "Yard", "children": [
        {"name": "Huge", "position": [0, 0, 5], "components": [
          {"type": "Korvel.Engine.BoxCollider", "fields": {"size": [1e39, 1, 1]}}]},
        {"name": "Far", "position": [0, 0, 10], "components": [
          {"type": "Korvel.Engine.SphereCollider", "fields": {"center": [0, 0, -1e40]}}]}
      ]})");
    ASSERT_NE(root, nullptr);
    std::array<RaycastHit, Physics::HitBufferSize> hits;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 30.0f);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4) << "the default size stands";
    // With its centre offset left at 0 and the default radius of 0.5, the sphere at 10 is met at
    // 9.5.
    EXPECT_NEAR(hits[1].distance, 9.5f, 1e-4) << "the default centre stands";
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Huge': field 'size'"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "'Far': field 'center'"));
}
