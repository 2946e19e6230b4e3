/*
 * Checks the helpers that keep lists of tagged objects inside a trigger and report their coming
 * and going. Some tests let physics steps produce the overlaps, while others call the hooks
 * directly through HookCaller to force sequences such as two enters in a row. Watched joins a
 * zone, its helper and a log of reports. The lists and the reports are checked separately, because
 * they can differ: a repeated enter is reported again but not listed again.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "game/core/utilities/ColliderTrigger2DHelper.h"
#include "game/core/utilities/ColliderTrigger3DHelper.h"

using namespace PhysicsTest;
using Korvel::Hushling::Utilities::ColliderHelper;
using Korvel::Hushling::Utilities::ColliderTrigger2DHelper;
using Korvel::Hushling::Utilities::ColliderTrigger3DHelper;
using Korvel::Hushling::Utilities::ITriggerHandler;

namespace {
// A zone watching players and decoys, and what its helper reported, as "+name" and "-name".
struct Watched {
    World w;
    ColliderTrigger3DHelper* helper;
    std::vector<std::string> reports;
    // The handlers capture this, so a Watched must stay where it was built and not be copied or
    // moved.
    Watched() {
        BoxCollider* zone = w.Box("zone", {0, 0, 0}, {6, 6, 6}, true);
        helper = zone->gameObject()->AddComponent<ColliderTrigger3DHelper>();
        helper->tags = {"Player", "Decoy"};
        ITriggerHandler& handler = *helper;
        handler.TriggerEntered().Subscribe(this, [this](GameObject* o) { reports.push_back("+" + o->name()); });
        handler.TriggerExited().Subscribe(this, [this](GameObject* o) { reports.push_back("-" + o->name()); });
        // Stay reports are logged with "~", so the exact comparisons in the tests would fail if
        // one were sent.
        handler.TriggerStaying().Subscribe(this, [this](GameObject* o) { reports.push_back("~" + o->name()); });
    }
    // At the default position the box lies inside the zone, which reaches 3 units from the origin.
    // The tag is set after the collider is made but before a step runs, so the helper sees it when
    // the overlap is found.
    BoxCollider* Walker(const std::string& name, const std::string& tag, const Vector3& at = {0, 0, 0}) {
        BoxCollider* box = w.Box(name, at);
        box->gameObject()->SetTag(tag);
        return box;
    }
    // Gives 0 when the helper has no list for the tag. Destroyed objects still count until the
    // list is cleared.
    size_t Listed(const std::string& tag) {
        ColliderHelper::ObjectList list;
        return helper->TryGetTriggerList(tag, list) ? list.size() : 0;
    }
};
}  // namespace

TEST(ColliderTriggerHelpers, WatchedTagsAreListedAndReportedUnwatchedOnesIgnored) {
    Watched z;
    z.Walker("hider", "Player");
    z.Walker("decoy", "Decoy");
    z.Walker("crate", "Untagged");
    // Three steps yield a single enter for each watched object, so a continuing overlap is not
    // reported anew.
    z.w.Steps(3);
    EXPECT_EQ(z.reports, (std::vector<std::string>{"+hider", "+decoy"}));
    EXPECT_EQ(z.Listed("Player"), 1u);
    EXPECT_EQ(z.Listed("Decoy"), 1u);
    ColliderHelper::ObjectList list;
    EXPECT_FALSE(z.helper->TryGetTriggerList("Untagged", list));
    EXPECT_TRUE(list.empty());
}

TEST(ColliderTriggerHelpers, AnObjectEnteringTwiceWithoutLeavingIsListedOnce) {
    Watched z;
    // At x 20 the box is far outside the zone, so the enters and exits come from the direct hook
    // calls alone.
    BoxCollider* hider = z.Walker("hider", "Player", {20, 0, 0});
    HookCaller::TriggerEnter(*z.helper, hider);
    HookCaller::TriggerEnter(*z.helper, hider);
    EXPECT_EQ(z.Listed("Player"), 1u);
    EXPECT_EQ(z.reports, (std::vector<std::string>{"+hider", "+hider"})) << "each enter is reported";
    // One exit removes the object although it entered twice: the list does not count enters. The
    // second exit finds nothing to remove and is still reported.
    HookCaller::TriggerExit(*z.helper, hider);
    HookCaller::TriggerExit(*z.helper, hider);
    EXPECT_EQ(z.Listed("Player"), 0u);
    EXPECT_EQ(z.reports.back(), "-hider") << "a leave is reported even when nothing was listed";
}

TEST(ColliderTriggerHelpers, ADestroyedObjectStaysListedAsADeadRefUntilCleared) {
    Watched z;
    BoxCollider* hider = z.Walker("hider", "Player");
    z.w.Steps();
    Object::Destroy(hider->gameObject());
    z.w.Steps(2);
    EXPECT_EQ(z.reports, std::vector<std::string>{"+hider"}) << "no exit for a destroyed object";
    ColliderHelper::ObjectList list;
    // The call succeeds because an entry remains, whether or not its object is alive. Users of the
    // list must test each entry before following it.
    ASSERT_TRUE(z.helper->TryGetTriggerList("Player", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]) << "the entry tests false";
    z.helper->Clear();
    EXPECT_FALSE(z.helper->TryGetTriggerList("Player", list));
}

TEST(ColliderTriggerHelpers, DisablingOrDeactivatingEndsTheOverlapWithAnExit) {
    Watched z;
    BoxCollider* hider = z.Walker("hider", "Player");
    BoxCollider* decoy = z.Walker("decoy", "Decoy");
    z.w.Steps();
    hider->SetEnabled(false);
    decoy->gameObject()->SetActive(false);
    // No step has run since the two changes, so the exits are sent from within SetEnabled and
    // SetActive. The enter after enabling again does take a step.
    EXPECT_EQ(z.reports, (std::vector<std::string>{"+hider", "+decoy", "-hider", "-decoy"}));
    EXPECT_EQ(z.Listed("Player") + z.Listed("Decoy"), 0u) << "the lists stay true";
    hider->SetEnabled(true);
    z.w.Steps();
    EXPECT_EQ(z.reports.back(), "+hider") << "enabled over the zone, it enters again";
}

TEST(ColliderTriggerHelpers, TheTwoDimensionalHelperIsFedByTheTwoDimensionalHooks) {
    World w;
    GameObject* area = w.Object("area", {0, 0, 0});
    auto* helper = area->AddComponent<ColliderTrigger2DHelper>();
    helper->tags = {"Player"};
    std::vector<std::string> reports;
    helper->TriggerEntered().Subscribe(&reports, [&](GameObject* o) { reports.push_back("+" + o->name()); });
    helper->TriggerExited().Subscribe(&reports, [&](GameObject* o) { reports.push_back("-" + o->name()); });
    auto* player = w.Object("player", {0, 0, 0}, 0, "Player")->AddComponent<Collider2D>();
    auto* stone = w.Object("stone", {0, 0, 0})->AddComponent<Collider2D>();
    // No step is run here; the hooks are called by hand. The stone enters as well, but its tag is
    // not watched, so it leaves no report.
    HookCaller::TriggerEnter2D(*helper, player);
    HookCaller::TriggerEnter2D(*helper, stone);
    ColliderHelper::ObjectList list;
    ASSERT_TRUE(helper->TryGetTriggerList("Player", list));
    EXPECT_EQ(list[0].Get(), player->gameObject());
    HookCaller::TriggerExit2D(*helper, player);
    // Once the last object has left, the tag reads as having no list, not as having an empty one.
    EXPECT_FALSE(helper->TryGetTriggerList("Player", list));
    EXPECT_EQ(reports, (std::vector<std::string>{"+player", "-player"}));
}
