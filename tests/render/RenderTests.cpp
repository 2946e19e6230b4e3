/*
 * Exercises the render components (cameras, particles, trails, materials, meshes, volumes, screen)
 * through their public calls and reads the results back, with no picture compared. A test that
 * needs objects first opens a runtime and its scope, usually through World, and then creates its
 * objects inside it. Time advances when a test calls Frames, a quarter second per step, so
 * expected particle counts and callback frames can be worked out by hand. Settings are made before
 * the frames that use them, and log messages are checked through the capture opened with the
 * runtime. The last test sets up its own runtime because it reads material files from a data
 * directory.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "game/core/utilities/ObjectExtension.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/VisualEffect.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Volume.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Render;
using namespace RenderTest;

// Projection is tested as a round trip: a pixel becomes a ray, a point on that ray is projected
// back, and the same pixel must come out at each distance. The camera is moved and turned first,
// so an error in the view transform cannot hide behind an identity pose.
TEST(CameraProjection, ScreenPointsRoundTripThroughRaysAndTheAspectFollowsTheScreen) {
    World world;
    auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->transform().SetPosition({3, 4, -5});
    camera->transform().SetRotation(Quaternion::Euler(20, 35, 0));
    EXPECT_FLOAT_EQ(camera->aspect(), 1920.0f / 1080.0f);
    // The points cover the screen centre, two opposite corners of the 1920 by 1080 screen and two
    // off-centre spots, so both the middle and the edges of the view are tried.
    const Vector3 points[] = {{960, 540, 0}, {0, 0, 0}, {1919, 1079, 0}, {100, 900, 0}, {1500, 20, 0}};
    for (const Vector3& p : points) {
        for (float distance : {1.0f, 12.5f, 300.0f}) {
            Ray ray = camera->ScreenPointToRay(p);
            Vector3 back = camera->WorldToScreenPoint(ray.GetPoint(distance));
            EXPECT_NEAR(back.x, p.x, 0.05f) << p.x << "," << p.y << " at " << distance;
            EXPECT_NEAR(back.y, p.y, 0.05f) << p.x << "," << p.y << " at " << distance;
            // The z of a projected point is its depth in front of the camera. Rays start on the
            // near plane, so a point further along one must lie deeper than nearClipPlane.
            EXPECT_GT(back.z, camera->nearClipPlane);
        }
    }
    // The centre pixel is the one case with a simple answer: its ray runs straight along forward
    // and starts nearClipPlane ahead of the camera position.
    Ray centre = camera->ScreenPointToRay({960, 540, 0});
    EXPECT_TRUE(Approximately(centre.direction, camera->transform().forward(), 1e-4f));
    EXPECT_TRUE(Approximately(centre.origin, camera->transform().position() +
                                                 camera->transform().forward() * camera->nearClipPlane, 1e-4f));
    // Going the other way, the z given to ScreenToWorldPoint is a depth along the view direction,
    // so 10 must come back as 10.
    Vector3 world10 = camera->ScreenToWorldPoint({960, 540, 10});
    EXPECT_NEAR(camera->WorldToScreenPoint(world10).z, 10.0f, 1e-3f);

    // The camera was created before the resize, so its aspect has to be worked out from the
    // current screen and not stored at creation. The refused size of 0 by 100 must leave the
    // earlier 1080 in place.
    ASSERT_TRUE(ScreenState::Of(world.runtime).SetResolution(1080, 2340));
    EXPECT_FLOAT_EQ(camera->aspect(), 1080.0f / 2340.0f);
    EXPECT_FALSE(ScreenState::Of(world.runtime).SetResolution(0, 100)) << "no zero-sized screen";
    EXPECT_EQ(Screen::width(), 1080);
}

// Camera::main needs both the tag and an enabled component. The untagged camera exists throughout,
// which shows that there is no fallback to another camera when the tagged one is disabled or
// destroyed.
TEST(CameraProjection, MainCameraIsTheEnabledOneTaggedMainCamera) {
    World world;
    auto* other = GameObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* mainObject = GameObject::Create("Main");
    mainObject->SetTag("MainCamera");
    auto* main = mainObject->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    main->SetEnabled(true);
    // No frame runs between Destroy and the checks, so lookups must leave out an object as soon as
    // its destruction is requested, and not once it is finally removed.
    Object::Destroy(mainObject);
    EXPECT_EQ(Camera::main(), nullptr) << "from the Destroy call on";
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{other});
}

TEST(CameraProjection, CullingMasksInDataAreLayerNamesOfTheDataFileTable) {
    World world;
    // Each name sets the bit of its layer number: Default is layer 0 and UI is layer 5, giving 1 +
    // 32 = 33. The unknown name is logged and adds no bit, while the names around it still count.
    auto mask = nlohmann::json::parse(R"(["Default", "UI", "Nowhere"])").get<LayerMaskField>();
    EXPECT_EQ(mask.value, (1u << 0) | (1u << 5));
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error, "unknown layer \"Nowhere\""));
    // Writing the mask back yields names again, and the unknown one is gone because the mask holds
    // nothing but bits.
    nlohmann::json back = mask;
    EXPECT_EQ(back, nlohmann::json::parse(R"(["Default", "UI"])"));

    // The project's own layers, their indoor twins and the outline layer come from data/layers.json.
    for (const char* name : {"Character", "Character_IB", "HidingProp_IB", "Decoy_IB", "ClueMarker_IB", "Weapon_IB",
                             "MachineOutline"}) {
        int layer = LayerMask::NameToLayer(name);
        // The assertion has to precede the shift below, since shifting by a negative layer number
        // is undefined.
        ASSERT_GE(layer, 0) << name;
        EXPECT_EQ(nlohmann::json::array({name}).get<LayerMaskField>().value, 1u << layer) << name;
    }
    EXPECT_EQ(nlohmann::json::array({26}).get<LayerMaskField>().value, 1u << 26) << "a number names its layer";
    EXPECT_EQ(nlohmann::json("Default").get<LayerMaskField>().value, 0u) << "not a list: no layers, logged";
    EXPECT_EQ(GameObject::Create("Eye")->AddComponent<Camera>()->cullingMask.value, 0xFFFFFFFFu) << "a camera sees every layer unless told";
}

// Four frames of 0.25 s reach the 1 s duration, where emission ends. The last particles may live
// up to 0.5 s more, so the system is still alive at frame 5 and dead at frame 6, at 1.5 s. The
// callback comes at that second moment, not when emission ends.
TEST(Particles, OneShotStopsAfterDurationAndLifetimeAndCallsBack) {
    World world;
    GameObject* object = GameObject::Create("Burst");
    auto* receiver = object->AddComponent<Receiver>();
    auto* particles = object->AddComponent<ParticleSystem>();
    particles->loop = false;
    particles->duration = 1.0f;
    particles->startLifetime = MinMaxValue(0.25f, 0.5f);
    particles->stopAction = ParticleSystemStopAction::Callback;
    particles->Play();
    world.Frames(4);
    EXPECT_FALSE(particles->isEmitting()) << "emission ends at the duration";
    EXPECT_TRUE(particles->IsAlive()) << "its last particles still live";
    EXPECT_TRUE(receiver->calls.empty());
    world.Frames(1);
    EXPECT_TRUE(particles->IsAlive());
    world.Frames(1);
    EXPECT_FALSE(particles->IsAlive()) << "dead after duration + the longest lifetime";
    EXPECT_TRUE(particles->isStopped());
    // The journal entry reads frame, method, argument. Comparing the whole list also proves that
    // the callback came exactly once, and the argument after the last colon is empty.
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"6:OnParticleSystemStopped:"});
}

// Each stop action is run in a fresh World, so nothing is left over from the previous case. The
// action must take effect when the last particle has died, two frames after Stop, and not at Stop
// itself.
TEST(Particles, StopActionsAndStoppingALoop) {
    struct Case {
        ParticleSystemStopAction action;
        bool active;
        bool alive;
    };
    for (Case c : {Case{ParticleSystemStopAction::None, true, true}, Case{ParticleSystemStopAction::Disable, false, true},
                   Case{ParticleSystemStopAction::Destroy, true, false}}) {
        World world;
        GameObject* object = GameObject::Create("Loop");
        GameObject* child = GameObject::Create("Sparks", &object->transform());
        auto* particles = object->AddComponent<ParticleSystem>();
        auto* sparks = child->AddComponent<ParticleSystem>();
        particles->startLifetime = 0.5f;
        particles->stopAction = c.action;
        // The id is taken while the object exists because the Destroy case leaves the pointer
        // unusable; liveness is asked of the runtime by id.
        ObjectId id = object->Id();
        world.Frames(8);
        EXPECT_TRUE(particles->isPlaying()) << "plays on awake and loops";
        // Eight frames make 2 s, well past the 0.5 s lifetime, so births and deaths balance at 10
        // * 0.5 = 5 particles.
        EXPECT_EQ(particles->particleCount(), 5) << "10 a second living 0.5 s";
        particles->Stop();
        EXPECT_FALSE(sparks->isEmitting()) << "children stop too";
        world.Frames(1);
        EXPECT_TRUE(particles->IsAlive());
        world.Frames(1);
        ASSERT_EQ(world.runtime.Objects().IsAlive(id), c.alive);
        // In the Destroy case the object is gone and must not be touched, so the active flag is
        // read just for survivors.
        if (c.alive) {
            EXPECT_EQ(object->activeSelf(), c.active);
        }
    }
}

TEST(Particles, StartSizeIsDrawnFromItsRangeAndClearEndsAStoppedSystem) {
    World world;
    auto* particles = GameObject::Create("Sized")->AddComponent<ParticleSystem>();
    particles->startSize = MinMaxValue(0.5f, 1.5f);
    // Clearing before Play starts a new run after startSize was set, so the size read below
    // belongs to the new range.
    particles->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    particles->Play();
    EXPECT_GE(particles->currentStartSize(), 0.5f);
    EXPECT_LE(particles->currentStartSize(), 1.5f);
    particles->Stop();
    // Stop alone leaves particles to live out their time, as the test above shows. Clear removes
    // them at once, so the system is dead without a further frame.
    particles->Clear();
    EXPECT_FALSE(particles->IsAlive());
}

// At 8 a second with a 0.5 s life, the effect holds 4 particles, born 2 per frame. After Stop each
// frame takes away the older 2, so the count goes 4, 2, 0.
TEST(Effects, VisualEffectAliveCountAndTrailsExpire) {
    World world;
    auto* effect = GameObject::Create("Fx")->AddComponent<VisualEffect>();
    effect->spawnRate = 8.0f;
    effect->lifetime = 0.5f;
    world.Frames(4);
    EXPECT_EQ(effect->aliveParticleCount(), 4);
    effect->Stop();
    world.Frames(1);
    EXPECT_EQ(effect->aliveParticleCount(), 2);
    world.Frames(1);
    EXPECT_EQ(effect->aliveParticleCount(), 0);
    EXPECT_FALSE(effect->HasAnySystemAwake());

    GameObject* mover = GameObject::Create("Mover");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    // Each frame records one point, at x = 0, 1, 2, 3. With a time of 0.5 s the ages at the end
    // are 0.75, 0.5, 0.25 and 0, so the first point is dropped and one exactly at the limit stays.
    for (int i = 0; i < 4; ++i) {
        mover->transform().SetPosition({static_cast<float>(i), 0, 0});
        world.Frames(1);
    }
    EXPECT_EQ(trail->positionCount(), 3) << "points older than its time are gone";
    // Index 2 is the newest point, so positions run from the oldest to the newest.
    EXPECT_TRUE(Approximately(trail->GetPosition(2), {3, 0, 0}, 1e-5f));
    // With emission off no new points are added, and three frames, 0.75 s, outlast the 0.5 s limit
    // for the points already there.
    trail->emitting = false;
    world.Frames(3);
    EXPECT_EQ(trail->positionCount(), 0);
}

// Asking a renderer for material() gives it a private copy, so later writes through that copy do
// not reach other renderers of the shared material. Reading sharedMaterial() on the second
// renderer makes no such copy.
TEST(Materials, RendererInstancesLeaveTheSharedMaterialAloneAndNaNIsRefused) {
    World world;
    auto shared = std::make_shared<Material>("Universal Render Pipeline/Lit");
    shared->SetFloat("_TransParentFX", 0.0f);
    GameObject* a = GameObject::Create("A");
    a->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePrimitive(MeshKind::Box));
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = GameObject::Create("B")->AddComponent<MeshRenderer>();
    ra->SetSharedMaterial(shared);
    rb->SetSharedMaterial(shared);
    auto own = ra->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(ra->material(), own) << "made once";
    own->SetFloat(Shader::PropertyToID("_TransParentFX"), 0.912f);
    EXPECT_FLOAT_EQ(own->GetFloat("_TransParentFX"), 0.912f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_TransParentFX"), 0.0f);
    EXPECT_EQ(rb->sharedMaterial(), shared);
    // A NaN write is dropped with a warning and the previous value stays, so the property still
    // reads 0.912.
    own->SetFloat("_TransParentFX", std::nanf(""));
    EXPECT_FLOAT_EQ(own->GetFloat("_TransParentFX"), 0.912f);
    EXPECT_TRUE(world.log.Contains(LogSeverity::Warning, "not a number"));
    a->transform().SetPosition({10, 0, 0});
    a->transform().SetLocalScale({2, 2, 2});
    // Renderer bounds are in world space: the unit box scaled by 2 has size 2 and is centred on
    // the object's position.
    Bounds b = ra->bounds();
    EXPECT_TRUE(Approximately(b.center, {10, 0, 0}, 1e-5f));
    EXPECT_TRUE(Approximately(b.size(), {2, 2, 2}, 1e-5f));
    ra->shadowCastingMode = ShadowCastingMode::Off;
    EXPECT_EQ(ra->shadowCastingMode, ShadowCastingMode::Off);
}

// Sizes are full extents, not half extents: capsule and cylinder are 2 high, while plane and quad
// have no thickness on one axis. The second half combines a mesh of two sub-meshes with merging
// and matrices switched on or off.
TEST(Meshes, PrimitivesHaveTheirSizesAndCombineKeepsOrMergesSubMeshes) {
    struct Case {
        MeshKind kind;
        Vector3 size;
    };
    for (Case c : {Case{MeshKind::Box, {1, 1, 1}}, Case{MeshKind::Sphere, {1, 1, 1}}, Case{MeshKind::Capsule, {1, 2, 1}},
                   Case{MeshKind::Cylinder, {1, 2, 1}}, Case{MeshKind::Plane, {10, 0, 10}},
                   Case{MeshKind::Quad, {1, 1, 0}}}) {
        auto mesh = Mesh::CreatePrimitive(c.kind);
        EXPECT_TRUE(Approximately(mesh->bounds().size(), c.size, 1e-4f)) << ToString(c.kind);
        EXPECT_EQ(mesh->triangles().size() % 3, 0u);
        EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
    }
    World world;
    auto quad = Mesh::CreatePrimitive(MeshKind::Quad);
    auto two = std::make_shared<Mesh>(*quad);
    // The copied quad has 4 vertices and 6 indices in sub-mesh 0; this adds 3 more indices as
    // sub-mesh 1. Index 9 below is refused because 3 is the highest valid one.
    ASSERT_TRUE(two->SetTriangles({0, 1, 2}, 1));
    EXPECT_FALSE(two->SetTriangles({0, 1, 9}, 2)) << "an index past the vertices";
    std::vector<CombineInstance> entries{{two, 0, Matrix4x4::Translate({5, 0, 0})}, {two, 1, Matrix4x4::identity}};
    Mesh kept, merged;
    kept.CombineMeshes(entries, false, true);
    merged.CombineMeshes(entries, true, false);
    EXPECT_EQ(kept.subMeshCount(), 2);
    // The first entry contributes 4 vertices, so indices 0, 1, 2 of the second entry move up to 4,
    // 5, 6.
    EXPECT_EQ(kept.GetTriangles(1), (std::vector<int>{4, 5, 6}));
    // The quad reaches x = 0.5 and the first entry is shifted by 5, giving 5.5. The merged mesh
    // below ignores the matrices and stays at 0.5, with 6 + 3 = 9 indices in its one sub-mesh.
    EXPECT_FLOAT_EQ(kept.bounds().max().x, 5.5f);
    EXPECT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.GetTriangles(0).size(), 9u);
    EXPECT_FLOAT_EQ(merged.bounds().max().x, 0.5f) << "matrices not applied";
}

TEST(Volumes, WeightStaysInRangeAndProfilesCopyOnWrite) {
    World world;
    auto* volume = GameObject::Create("Night")->AddComponent<Volume>();
    for (auto [in, out] : {std::pair{0.3f, 0.3f}, {-1.0f, 0.0f}, {7.0f, 1.0f}}) {
        volume->SetWeight(in);
        EXPECT_FLOAT_EQ(volume->weight(), out);
    }
    // NaN has no place in the range, so it is ignored and the weight stays at 1, left by the last
    // case of the loop.
    volume->SetWeight(std::nanf(""));
    EXPECT_FLOAT_EQ(volume->weight(), 1.0f);
    auto shared = std::make_shared<VolumeProfile>();
    shared->floats["bloom.intensity"] = 1.0f;
    volume->SetSharedProfile(shared);
    // The first call to profile() copies the shared profile and puts the copy in the volume. The
    // original therefore keeps 1, while sharedProfile() below already returns the copy with 3.
    volume->profile()->floats["bloom.intensity"] = 3.0f;
    EXPECT_FLOAT_EQ(shared->floats["bloom.intensity"], 1.0f);
    float value = 0;
    EXPECT_TRUE(volume->sharedProfile()->TryGetFloat("bloom.intensity", value));
    EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST(ScreenRecord, HeadlessDefaultsAndASafeAreaClippedToTheScreen) {
    World world;
    ScreenState& screen = ScreenState::Of(world.runtime);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    // The rectangle is x, y, width, height. It runs from -50 to 2950 across and is cut to 0 and
    // 1920, while its vertical span of 20 to 1020 fits within 1080 and stays.
    screen.SetSafeArea({-50, 20, 3000, 1000});
    ScreenRect area = Screen::safeArea();
    EXPECT_FLOAT_EQ(area.x, 0.0f);
    EXPECT_FLOAT_EQ(area.width, 1920.0f);
    EXPECT_FLOAT_EQ(area.y + area.height, 1020.0f);
    screen.SetResolution(800, 600);
    EXPECT_FLOAT_EQ(Screen::safeArea().width, 800.0f) << "a new size resets the safe area";
}


// The fields are written as plain data while the object is inactive, and the components turn them
// into meshes and materials when it becomes active. Setting it active before the writes would skip
// the path tested here.
TEST(RenderData, EditorFieldsBuildMeshesMaterialsAndMasksWhenTheObjectWakes) {
    Runtime runtime(nullptr, RuntimeOptions{.dataDirectory = HUSHLING_TEST_SOURCE_DIR "/data", .echoLog = false});
    Runtime::Scope scope(runtime);
    LogCapture log(runtime.Logs());
    using Korvel::ReflectionUtilities::ObjectExtension;
    GameObject* go = GameObject::Create("Window");
    go->SetActive(false);
    auto* filter = go->AddComponent<MeshFilter>();
    auto* renderer = go->AddComponent<MeshRenderer>();
    auto* camera = go->AddComponent<Camera>();
    ASSERT_TRUE(ObjectExtension::WriteField(*filter, "mesh", "sphere"));
    // A list entry is either the name of a material file or an inline object, and the order of the
    // list is the order of the materials.
    ASSERT_TRUE(ObjectExtension::WriteField(
        *renderer, "materials", nlohmann::json::array({"glass.material.json", {{"shader", "Unlit"}}})));
    ASSERT_TRUE(ObjectExtension::WriteField(*camera, "cullingMask", nlohmann::json::array({"Water", "UI"})));
    go->SetActive(true);
    ASSERT_NE(filter->sharedMesh(), nullptr);
    EXPECT_EQ(filter->sharedMesh(), RenderSystem::Of(runtime).Primitive(MeshKind::Sphere)) << "shared per shape";
    ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
    auto glass = renderer->sharedMaterial();
    EXPECT_FLOAT_EQ(glass->GetFloat("_DisableAlpha"), 1.0f);
    EXPECT_EQ(glass->GetColor("_BaseColor"), Color(0.5f, 0.5f, 1, 1));
    EXPECT_EQ(glass->GetTexture("_BaseMap")->name, "glass");
    EXPECT_TRUE(Approximately(glass->GetTextureScale("_BaseMap"), {2, 3}, 1e-6f));
    EXPECT_EQ(renderer->sharedMaterials()[1]->shader()->name, "Unlit");
    EXPECT_EQ(RenderSystem::Of(runtime).LoadMaterial("glass.material.json"), glass) << "one per file";
    // Water is layer 4 and UI is layer 5, so the mask is 16 + 32 = 48.
    EXPECT_EQ(camera->cullingMask.value, (1u << 4) | (1u << 5));
    EXPECT_FALSE(log.Contains(LogSeverity::Error, ""));

    // An unknown shape does not leave the filter without a mesh: after waking it holds one with no
    // vertices, so it can still be dereferenced, and the logged error names the object.
    GameObject* bad = GameObject::Create("Bad");
    bad->SetActive(false);
    auto* badFilter = bad->AddComponent<MeshFilter>();
    ObjectExtension::WriteField(*badFilter, "mesh", "teapot");
    bad->SetActive(true);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "Bad: unknown mesh shape \"teapot\""));
    EXPECT_EQ(badFilter->sharedMesh()->vertexCount(), 0);
}
