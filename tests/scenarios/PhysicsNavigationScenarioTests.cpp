


/*
 * Plays a scene named Yard through a navigation mesh build, two walkers, a bullet and some ray
 * casts, then checks that two complete runs give identical results. PlayTheYard takes one Yard and
 * one Trace through Load, Walk, Shoot and Look in that order, and a fatal failure in one stage
 * keeps the later ones from running. The stages share the runtime, so each finds the scene as the
 * one before left it, and Walk needs the mesh that Load waited for. The Trace collects poses,
 * events and the mesh for the comparison.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Transform.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Navigation;
using Korvel::Hushling::Utilities::ColliderTrigger3DHelper;

namespace {

// Turns a scene name into a path in the scenario data folder, so "Yard" is read from
// Yard.scene.json. A file that can't be opened gives an empty result, not an empty text.
std::optional<std::string> ReadScene(std::string_view name) {
    std::ifstream in(std::string(HUSHLING_SCENARIO_DATA) + "/" + std::string(name) + ".scene.json");
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a run leaves behind, compared bit for bit between runs.
struct Trace {
    std::vector<uint32_t> poses;  // every frame: both walkers and the bullet, as float bits
    std::vector<std::string> events;
    // Shared ownership keeps the mesh alive after the yard that built it is gone, so two runs can
    // be compared at the end.
    std::shared_ptr<const NavMeshData> mesh;
};

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 count as different, and a NaN
// equals another with the same bits.
void Note(Trace& trace, const Vector3& v) {
    for (float f : {v.x, v.y, v.z})
        trace.poses.push_back(std::bit_cast<uint32_t>(f));
}

// Height is left out, so a walker's offset from the ground doesn't count against reaching a goal
// given at y 0.
float Flat(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The yard on one runtime and its manual clock: one fixed step a frame, builds on the main thread so that the
// frame a mesh lands in is the same in every run.
struct Yard {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope{runtime};
    NavigationWorld& navigation = NavigationWorld::Of(runtime);

    Yard() {
        navigation.workerThreads = false;
        runtime.Scenes().SetSceneSource(ReadScene);
    }
    void Frame() { runtime.StepFor(1, runtime.Clock().fixedDeltaTime); }
    // A missing object throws, which gtest reports as a failed test, so callers can use the
    // reference without a check. Get does the same for a missing component.
    GameObject& Object(const char* name) {
        GameObject* found = runtime.FindGameObject(name);
        if (found == nullptr)
            throw std::runtime_error(std::string("no object ") + name);
        return *found;
    }
    template <class T>
    T& Get(const char* name) {
        T* found = Object(name).GetComponent<T>();
        if (found == nullptr)
            throw std::runtime_error(std::string("no component on ") + name);
        return *found;
    }
    // The small reach of 0.3 makes this a test of the spot itself; a larger one would find the
    // ground beside an obstacle and call its middle walkable.
    bool Walkable(const Vector3& at) const {
        NavMeshHit hit;
        return navigation.SamplePosition(at, hit, 0.3f);
    }
};

void Load(Yard& yard, Trace& trace) {
    auto load = yard.runtime.Scenes().LoadSceneAsync("Yard");
    for (int i = 0; i < 5 && !load->isDone(); ++i)
        yard.Frame();
    ASSERT_TRUE(load->isDone());
    ASSERT_FALSE(load->failed()) << load->errorMessage();
    auto& surface = yard.Get<NavMeshSurface>("NavSurface");
    for (int i = 0; i < 3 && !surface.isBuilt(); ++i)
        yard.Frame();
    ASSERT_TRUE(surface.isBuilt()) << "the surface builds in the frames right after its scene loads";
    ASSERT_TRUE(surface.navMeshData()->Succeeded()) << surface.navMeshData()->error;
    trace.mesh = surface.navMeshData();

    struct Spot {
        const char* what;
        Vector3 at;
        bool walkable;
    };
    // Only the solid box on the mask takes ground away. The crate and the lamp each miss one of
    // these two conditions, so the ground at their places stays walkable.
    const Spot spots[] = {
        {"open ground", {6, 0, -6}, true},
        {"under the shed, a box collider on the mask", {0, 0, 12}, false},
        {"the crate, on a layer off the mask", {-4, 0, 8}, true},
        {"the lamp, a trigger on the mask", {-12, 0, -8}, true},
        {"off the ground", {30, 0, 0}, false},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(yard.Walkable(s.at), s.walkable) << s.what;
    NavMeshHit near;
    ASSERT_TRUE(yard.navigation.SamplePosition({1, 0, 12}, near, 4.0f));
    // Leaving the shed along one axis is enough: a hit at x 2.5 and z 12 passes by its x alone,
    // although its z is still level with the shed's centre.
    EXPECT_TRUE(std::abs(near.position.x) >= 2.3f || std::abs(near.position.z - 12) >= 2.3f)
        << "a sample inside the shed snaps to the ground outside it, an agent radius off its walls";
    EXPECT_NEAR(near.position.y, 0.0f, 0.2f);
}

// Two walkers cross the yard; a gate across their way starts carving once they are under way.
void Walk(Yard& yard, Trace& trace) {
    auto& hider = yard.Get<NavMeshAgent>("Hider");
    auto& seeker = yard.Get<NavMeshAgent>("Seeker");
    auto& zone = yard.Get<ColliderTrigger3DHelper>("Zone");
    zone.TriggerEntered().Subscribe(&trace, [&trace](GameObject* o) { trace.events.push_back("in:" + o->tag()); });
    zone.TriggerExited().Subscribe(&trace, [&trace](GameObject* o) { trace.events.push_back("out:" + o->tag()); });

    const Vector3 hiderGoal(9, 0, -2), seekerGoal(9, 0, 2);
    ASSERT_TRUE(hider.SetDestination(hiderGoal));
    ASSERT_TRUE(seeker.SetDestination(seekerGoal));
    EXPECT_TRUE(hider.pathPending()) << "a path is planned in the next navigation step";

    float hiderDetour = 0, seekerDetour = 0;
    bool arrived = false;
    for (int frame = 0; frame < 800 && !arrived; ++frame) {
        // Both walkers must still be well short of x 0 when the gate starts carving, so it closes
        // on routes that are already being walked.
        if (frame == 25) {
            EXPECT_LT(hider.transform().position().x, -3.0f);
            EXPECT_LT(seeker.transform().position().x, -3.0f);
            yard.Get<NavMeshObstacle>("Gate").SetEnabled(true);
        }
        yard.Frame();
        const Vector3 h = hider.transform().position(), s = seeker.transform().position();
        Note(trace, h);
        Note(trace, s);
        // Only positions in the strip within 0.6 of x 0 count, and the largest distance from the
        // centre line is kept. Crossing at z -6.4 records 6.4 and passes the check for more than
        // 6, while a walker heading straight for its goal at z -2 would not.
        if (frame > 25 && std::abs(h.x) < 0.6f)
            hiderDetour = std::max(hiderDetour, std::abs(h.z));
        if (frame > 25 && std::abs(s.x) < 0.6f)
            seekerDetour = std::max(seekerDetour, std::abs(s.z));
        // Distance alone would accept a walker that is still moving near its goal, so both must
        // also be almost at rest, in the same frame.
        arrived = Flat(h, hiderGoal) < 0.2f && Flat(s, seekerGoal) < 0.2f && hider.velocity().Magnitude() < 0.01f &&
                  seeker.velocity().Magnitude() < 0.01f;
    }
    ASSERT_TRUE(arrived) << "both walkers stop at their goals";
    EXPECT_GT(hiderDetour, 6.0f) << "the hider went round the gate's end";
    EXPECT_GT(seekerDetour, 6.0f) << "the seeker went round the gate's end";

    // Each walker went through the zone once, in then out, reported by its tag.
    for (const char* tag : {"Hider", "Seeker"}) {
        SCOPED_TRACE(tag);
        const std::string in = std::string("in:") + tag, out = std::string("out:") + tag;
        EXPECT_EQ(std::count(trace.events.begin(), trace.events.end(), in), 1);
        EXPECT_EQ(std::count(trace.events.begin(), trace.events.end(), out), 1);
        // With one entry and one exit for each tag, comparing the first position of each is enough
        // to prove their order.
        EXPECT_LT(std::find(trace.events.begin(), trace.events.end(), in) - trace.events.begin(),
                  std::find(trace.events.begin(), trace.events.end(), out) - trace.events.begin());
        // No list for the tag means that the zone no longer counts the walker as inside.
        ColliderTrigger3DHelper::ObjectList inside;
        EXPECT_FALSE(zone.TryGetTriggerList(tag, inside));
    }

    // A pad switched on under the standing hider reports it at the next fixed step.
    auto& pad = yard.Get<ColliderTrigger3DHelper>("Pad");
    std::vector<GameObject*> padEntered;
    pad.TriggerEntered().Subscribe(&padEntered, [&padEntered](GameObject* o) { padEntered.push_back(o); });
    yard.Get<BoxCollider>("Pad").SetEnabled(true);
    // A frame is exactly one fixed step, so the report has to arrive within this single call.
    yard.Frame();
    ASSERT_EQ(padEntered.size(), 1u);
    EXPECT_EQ(padEntered[0], hider.gameObject());
    trace.events.push_back("pad:" + padEntered[0]->name());
}

// A bullet fired with one force passes an untagged puff of smoke and stops at the first target it meets.
void Shoot(Yard& yard, Trace& trace) {
    auto& body = yard.Get<Rigidbody>("Bullet");
    auto& helper = yard.Get<ColliderTrigger3DHelper>("Bullet");
    std::vector<std::string> struck;
    // The bullet is stopped inside the handler, at the moment of the first report, so it can't fly
    // on to the far target. The smoke would show up in this list too if it were reported.
    helper.TriggerEntered().Subscribe(&struck, [&struck, &body](GameObject* o) {
        struck.push_back(o->name());
        body.SetVelocity(Vector3(0, 0, 0));
        body.isKinematic = true;
    });
    const float dt = static_cast<float>(yard.runtime.Clock().fixedDeltaTime);
    const float speed = 100.0f;  // two metres a step: ten times the targets' thickness
    // The force acts for one step only, so it has to bring the whole speed at once. With a mass of
    // 1 and a step of 0.02 s it is 5000, and 5000 * 0.02 / 1 gives back 100.
    body.AddForce(Vector3(body.mass * speed / dt, 0, 0));
    yard.Frame();
    EXPECT_NEAR(body.velocity().x, speed, 1e-3f) << "one force over one step: dv = F dt / m";
    // Unstopped, the bullet would cover about 80 metres in these 40 steps, so staying below x 5
    // shows that it was halted.
    for (int i = 0; i < 40; ++i) {
        yard.Frame();
        Note(trace, body.transform().position());
    }
    ASSERT_EQ(struck, std::vector<std::string>{"NearTarget"});
    EXPECT_LT(body.transform().position().x, 5.0f) << "it stays short of the far target";
    trace.events.push_back("struck:" + struck[0]);
}

// A box tagged as blocking stands between the eye and a target.
void Look(Yard& yard, Trace& trace) {
    std::array<RaycastHit, Physics::HitBufferSize> hits;
    const Vector3 eye(-15, 1, -20), along(1, 0, 0);
    int n = Physics::RaycastNonAlloc(eye, along, hits, 30.0f);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(hits[0].tag(), "Blocker");
    // From the eye at x -15 this puts the near face of the blocking box at x -5.5.
    EXPECT_FLOAT_EQ(hits[0].distance, 9.5f);
    EXPECT_EQ(hits[1].tag(), "Target");
    RaycastHit nearest;
    ASSERT_TRUE(Physics::Raycast(eye, along, nearest, 30.0f));
    EXPECT_EQ(nearest.tag(), "Blocker") << "the target is not in sight";
    // No frame is stepped before the next ray, so a disabled collider has to vanish from queries
    // at once.
    yard.Get<BoxCollider>("Blocker").SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(eye, along, nearest, 30.0f));
    EXPECT_EQ(nearest.gameObject()->name(), "Post");
    trace.events.push_back("seen:" + nearest.gameObject()->name());
}

Trace PlayTheYard() {
    // Declared before the yard and so destroyed after it, because the zone's handlers hold a
    // reference to the trace.
    Trace trace;
    Yard yard;
    Load(yard, trace);
    if (!testing::Test::HasFatalFailure())
        Walk(yard, trace);
    if (!testing::Test::HasFatalFailure())
        Shoot(yard, trace);
    if (!testing::Test::HasFatalFailure())
        Look(yard, trace);
    return trace;
}

}  // namespace

TEST(PhysicsNavigationScenario, TheYardBuildsWalksTriggersShootsAndSeesFromItsSceneFile) {
    PlayTheYard();
}

TEST(PhysicsNavigationScenario, TwoRunsEndAlikeToTheBit) {
    const Trace first = PlayTheYard();
    // A first run that already failed is no measure for the second, so the comparison is not
    // attempted.
    ASSERT_FALSE(HasFailure());
    const Trace second = PlayTheYard();
    ASSERT_TRUE(first.mesh && second.mesh);
    EXPECT_TRUE(first.mesh->SameMesh(*second.mesh));
    EXPECT_EQ(first.events, second.events);
    // Unequal lengths differ as well, so a run whose walkers needed one frame more is noticed even
    // if they end at the same place.
    EXPECT_EQ(first.poses, second.poses);
}
