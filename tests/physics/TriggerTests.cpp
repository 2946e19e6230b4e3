/*
 * Drives trigger overlaps through small physics worlds and compares the reports with expected
 * text. Each test builds colliders whose objects have a journal component, runs fixed steps, then
 * takes the gathered lines, which read receiver, event, other object. Taking also empties the
 * journal, so a check sees what came since the take before it. The lists are compared in order, so
 * who is told first is part of the expectation.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace {
using Lines = std::vector<std::string>;

// A trigger zone and a solid box beside it, each with a journal; `inside` puts the box in the zone.
struct Zone {
    World w;
    Journal journal;
    BoxCollider* zone;
    BoxCollider* box;
    // The zone is 4 wide around the origin and so reaches 2 along each axis: a box centred at x 1
    // lies in it, one at x 10 is well clear.
    explicit Zone(bool inside = true) {
        zone = w.Box("zone", {0, 0, 0}, {4, 4, 4}, true);
        zone->gameObject()->AddComponent<TriggerJournal>();
        box = w.Box("box", inside ? Vector3(1, 0, 0) : Vector3(10, 0, 0));
        box->gameObject()->AddComponent<TriggerJournal>();
    }
};
// The zone's line stands first because the constructor of Zone creates it before the box.
const Lines BothEnter = {"zone.Enter:box", "box.Enter:zone"};
const Lines BothExit = {"zone.Exit:box", "box.Exit:zone"};
}  // namespace

TEST(Triggers, EnterInTheFirstStepOfAnOverlapThenExitWhenTheyPart) {
    Zone z;
    EXPECT_TRUE(z.journal.Take().empty()) << "nothing before a step";
    z.w.Steps();
    EXPECT_EQ(z.journal.Take(), BothEnter);
    z.w.Steps(3);
    EXPECT_TRUE(z.journal.Take().empty()) << "one enter for a standing overlap";
    z.box->transform().SetPosition({10, 0, 0});
    EXPECT_TRUE(z.journal.Take().empty()) << "reports come from the fixed step";
    z.w.Steps();
    EXPECT_EQ(z.journal.Take(), BothExit);
}

// One way to end a standing overlap. Switching a side off or making the zone solid reports within
// the call itself, while destroying a side reports neither then nor in the next step.
struct EndCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture and must reach what they
    // change through the Zone.
    void (*end)(Zone&);
    Lines expected;     // right after the call
    Lines afterStep;    // after the next step
};
class OverlapEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(OverlapEnd, ReportsAsTheRuleSays) {
    Zone z;
    z.w.Steps();
    // Throws away the enter lines, which would otherwise show up in the comparison below.
    z.journal.Take();
    GetParam().end(z);
    EXPECT_EQ(z.journal.Take(), GetParam().expected);
    z.w.Steps();
    EXPECT_EQ(z.journal.Take(), GetParam().afterStep);
    // The rows that destroy an object expect no lines at all, so this count is what shows that
    // their pair was forgotten too.
    EXPECT_EQ(z.w.physics.OverlapCount(), 0u);
}
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ends, OverlapEnd,
    ::testing::Values(
        EndCase{"DisableTheBox", [](Zone& z) { z.box->SetEnabled(false); }, BothExit, {}},
        EndCase{"DisableTheZone", [](Zone& z) { z.zone->SetEnabled(false); }, BothExit, {}},
        EndCase{"DeactivateTheZone", [](Zone& z) { z.zone->gameObject()->SetActive(false); }, BothExit, {}},
        EndCase{"DestroyTheBox", [](Zone& z) { Object::Destroy(z.box->gameObject()); }, {}, {}},
        EndCase{"DestroyTheZoneAtOnce", [](Zone& z) { z.w.runtime.DestroyImmediate(z.zone->gameObject()); }, {}, {}},
        EndCase{"MakeTheZoneSolid", [](Zone& z) { z.zone->SetIsTrigger(false); }, BothExit, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Triggers, EnablingOrActivatingOverAnOverlapEnters) {
    for (int activate = 0; activate < 2; ++activate) {
        Zone z;
        if (activate)
            z.zone->gameObject()->SetActive(false);
        else
            z.zone->SetEnabled(false);
        // The boxes overlap in space during this step but one side is off, so the enter checked
        // later can come from nothing but switching it on again.
        z.w.Steps();
        EXPECT_TRUE(z.journal.Take().empty());
        if (activate)
            z.zone->gameObject()->SetActive(true);
        else
            z.zone->SetEnabled(true);
        z.w.Steps();
        EXPECT_EQ(z.journal.Take(), BothEnter) << (activate ? "activated" : "enabled");
    }
}

TEST(Triggers, BothObjectsAndEachRigidBodyAreToldInCreationOrder) {
    World w;
    Journal journal;
    GameObject* carrier = w.Object("carrier", {0, 0, 0});
    carrier->AddComponent<TriggerJournal>();
    auto* body = carrier->AddComponent<Rigidbody>();
    body->useGravity = false;
    BoxCollider* hitbox = w.Box("hitbox", {0, 0, 0}, {1, 1, 1}, true);
    hitbox->transform().SetParent(&carrier->transform());
    hitbox->gameObject()->AddComponent<TriggerJournal>();
    BoxCollider* target = w.Box("target", {0.5f, 0, 0});
    target->gameObject()->AddComponent<TriggerJournal>();
    w.Steps();
    // The hitbox collider was created before the target, so its side comes first, its own object
    // ahead of the carrier whose body it belongs to. The target is told of the hitbox, the
    // collider it met, and not of the carrier.
    EXPECT_EQ(journal.Take(), (Lines{"hitbox.Enter:target", "carrier.Enter:target", "target.Enter:hitbox"}));
}

TEST(Triggers, PairsWhoseLayersDoNotCollideNeverReport) {
    World w;
    Journal journal;
    int ui = w.runtime.Layers().NameToLayer("UI");
    w.Box("zone", {0, 0, 0}, {4, 4, 4}, true)->gameObject()->AddComponent<TriggerJournal>();
    w.Box("panel", {0, 0, 0}, {1, 1, 1}, false, ui)->gameObject()->AddComponent<TriggerJournal>();
    // The two solids overlap each other from z 0 to 0.5, but their undersides at y 2.5 clear the
    // zone's top at y 2, so neither pairs with the zone.
    w.Box("solid", {0, 3, 0}, {1, 1, 1})->gameObject()->AddComponent<TriggerJournal>();
    w.Box("solid2", {0, 3, 0.5f}, {1, 1, 1})->gameObject()->AddComponent<TriggerJournal>();
    w.Steps();
    EXPECT_TRUE(journal.Take().empty()) << "UI collides with nothing; two solids are no trigger pair";
    // Nothing moves between the two steps: the changed layer rule alone turns the standing overlap
    // into an enter.
    w.runtime.Layers().SetCollides(ui, 0, true);
    w.Steps();
    EXPECT_EQ(journal.Take(), (Lines{"zone.Enter:panel", "panel.Enter:zone"})) << "layers are read at each step";
}

TEST(Triggers, AContinuousBodyNeverSkipsAThinTrigger) {
    for (auto mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
        World w;
        Journal journal;
        // The sheet fills z 4.975 to 5.025. The bullet stands at z 0, 8 and 16 at the step ends,
        // so a test of those positions alone misses it.
        w.Box("sheet", {0, 0, 5}, {4, 4, 0.05f}, true)->gameObject()->AddComponent<TriggerJournal>();
        GameObject* bullet = w.Object("bullet", {0, 0, 0});
        bullet->AddComponent<SphereCollider>()->SetRadius(0.05f);
        // Both colliders are triggers here, so this also covers a pair without a solid side.
        bullet->GetComponent<SphereCollider>()->SetIsTrigger(true);
        bullet->AddComponent<TriggerJournal>();
        auto* body = bullet->AddComponent<Rigidbody>();
        body->useGravity = false;
        body->collisionDetectionMode = mode;
        body->SetVelocity({0, 0, 400});  // 8 m a step: from z 0 straight past the sheet
        w.Steps(2);
        Lines lines = journal.Take();
        if (mode == CollisionDetectionMode::Discrete)
            EXPECT_TRUE(lines.empty()) << "a discrete body tunnels";
        else
            EXPECT_EQ(lines, (Lines{"sheet.Enter:bullet", "bullet.Enter:sheet", "sheet.Exit:bullet",
                                    "bullet.Exit:sheet"}));
        // Two steps of 8 m in either mode: meeting the sheet must not slow or stop the bullet.
        EXPECT_NEAR(bullet->transform().position().z, 16.0f, 1e-3);
    }
}

TEST(Triggers, AHandlerThatDestroysTheOtherSideEndsTheReports) {
    struct Killer : Component {
        void OnTriggerEnter(Collider* other) override { Object::Destroy(other->gameObject()); }
    };
    World w;
    Journal journal;
    BoxCollider* zone = w.Box("zone", {0, 0, 0}, {4, 4, 4}, true);
    // Killer goes on ahead of the journal. In the other order the zone's journal could note the
    // enter before the victim is destroyed.
    zone->gameObject()->AddComponent<Killer>();
    zone->gameObject()->AddComponent<TriggerJournal>();
    w.Box("victim", {0, 0, 0})->gameObject()->AddComponent<TriggerJournal>();
    // The second step would bring out a late exit for the destroyed victim.
    w.Steps(2);
    EXPECT_TRUE(journal.Take().empty()) << "nothing more reaches or names a destroyed object";
}
