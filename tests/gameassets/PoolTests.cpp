/*
 * Follows pooled copies from a template's Rent through Return to reuse, expiry or destruction. The
 * first rent creates a shared manager object, which keeps a pool per template and sweeps the pools
 * from time to time as frames run. The tests drive the game clock by hand, because expiry and
 * sweeps depend on it, and read the pool's rented and free counts after each step. A copy returns
 * itself to the pool it came from, so the cases in which the copy, the pool or the manager is
 * destroyed first are covered as well.
 */
#include <gtest/gtest.h>

#include "GameAssetsTestSupport.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"

// The string is the name under which the registry knows Spark, so changing it would part the
// component from whatever looks it up by that name.
HUSHLING_REGISTER_COMPONENT(GameAssetsTest::Spark, "Test.Pooling.Spark")

using namespace GameAssetsTest;
using namespace Korvel::Pooling;
namespace Engine = Korvel::Engine;
using Korvel::Utilities::SharedContext;

namespace {
// Frames of a quarter second: exact in binary, so game times compare exactly.
constexpr double quarter = 0.25;

// The World base is built first, so its runtime and scope are in place when the member below
// creates its template object.
struct PoolWorld : World {
    Spark* prefab = MakeTemplate("Spark");

    static Spark* MakeTemplate(const std::string& name) {
        Engine::GameObject* object = Engine::GameObject::Create(name);
        // The object is switched off before the component is added, so the Spark is never attached
        // to an active template. Rented copies are switched on by the rent.
        object->SetActive(false);
        return object->AddComponent<Spark>();
    }
    Pool* PoolOf(Spark* of) const {
        // Before the first rent there is no manager, and asking for a pool then gives null rather
        // than creating one.
        PoolManager* manager = SharedContext::Get<PoolManager>();
        return manager != nullptr ? manager->FindPool(of) : nullptr;
    }
    // Steps quarter-second frames until game time reaches `seconds`.
    void RunUntil(float seconds) {
        // Stops at the first frame at or past the target. From 0, a target of 1.5 takes six frames
        // and ends exactly there; a target already reached steps nothing.
        while (Engine::Time::time() < seconds)
            Frame(quarter);
    }
};
}  // namespace

TEST(Pooling, RentsAndReturnsLastInFirstOutWithTheNamingRule) {
    PoolWorld w;
    EXPECT_EQ(SharedContext::Get<PoolManager>(), nullptr);
    Spark* a = w.prefab->Rent();
    Spark* b = w.prefab->Rent();
    auto* manager = SharedContext::Get<PoolManager>();
    ASSERT_NE(manager, nullptr) << "made on first use and registered";
    EXPECT_EQ(manager->gameObject()->name(), "PoolManager");
    EXPECT_EQ(manager->gameObject()->scene(), w.runtime.Scenes().DontDestroyOnLoadScene());
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(a->gameObject()->name(), a->OriginalName() + "-rented");
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_TRUE(a->IsPoolInstance());
    Pool* pool = w.PoolOf(w.prefab);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->RentedCount(), 2);

    Engine::GameObject* holder = Engine::GameObject::Create("Holder");
    // Puts the copy under another object so that the check for the scene root below proves that
    // Return detaches it.
    a->transform().SetParent(&holder->transform());
    a->Return();
    b->Return();
    b->Return();  // a second return is ignored
    // Had the second return of b been counted, these would read -1 and 3.
    EXPECT_EQ(pool->RentedCount(), 0);
    EXPECT_EQ(pool->FreeCount(), 2);
    EXPECT_EQ(a->gameObject()->name(), a->OriginalName() + "-free");
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(a->transform().parent(), nullptr) << "a returned copy waits at the scene root";
    EXPECT_EQ(a->returnedCalls, 1);

    // The returns came in the order a, b, so b lies on top and a comes out after it.
    EXPECT_EQ(w.prefab->Rent(), b) << "the last returned comes out first";
    EXPECT_EQ(w.prefab->Rent(), a);
    // The hook runs for a reused copy as well as a new one: once for the first rent, once for this
    // one.
    EXPECT_EQ(a->rentedCalls, 2);
    EXPECT_EQ(pool->FreeCount(), 0);

    try {
        // Only a template may be rented from. The explicit failure after the call is needed
        // because without it a Rent that does not throw would pass unnoticed.
        a->Rent();
        ADD_FAILURE() << "renting through a copy must throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Not instantiating from prefab");
    }
}

TEST(Pooling, RentAtAPoseKeepsTheWorldPoseUnderItsParentOrAtTheRoot) {
    PoolWorld w;
    Engine::Vector3 where(1, 2, 3);
    Engine::Quaternion turn = Engine::Quaternion::Euler(0, 90, 0);
    Spark* loose = w.prefab->Rent(where, turn, nullptr);
    EXPECT_EQ(loose->transform().parent(), nullptr);
    EXPECT_NEAR(Engine::Vector3::Distance(loose->transform().position(), where), 0.0f, 1e-5f);
    Engine::GameObject* parent = Engine::GameObject::Create("Parent");
    // An offset parent tells the two readings of a pose apart: taken as local, (1, 2, 3) would put
    // the copy at (11, 2, 3), a distance of 10 from where it should be.
    parent->transform().SetPosition(Engine::Vector3(10, 0, 0));
    Spark* held = w.prefab->Rent(where, turn, &parent->transform());
    EXPECT_EQ(held->transform().parent(), &parent->transform());
    EXPECT_NEAR(Engine::Vector3::Distance(held->transform().position(), where), 0.0f, 1e-5f);
}

TEST(Pooling, FreeCopiesExpireOldestFirstAndOnlyStrictlyAfterTheirExpiry) {
    PoolWorld w;
    Spark* first = w.prefab->Rent();
    Spark* second = w.prefab->Rent();
    // A plain pointer cannot tell that its object is gone, while these references turn false once
    // it is destroyed.
    Engine::Ref<Spark> firstRef(first), secondRef(second);
    w.Frame(quarter);
    float returnedAt = Engine::Time::time();
    // Expiry runs from the return, not the rent. With a duration of 10, the first copy expires at
    // returnedAt + 10 and the second, returned 5 seconds later, at returnedAt + 15.
    first->Return();
    w.RunUntil(returnedAt + 5.0f);
    second->Return();
    Pool* pool = w.PoolOf(w.prefab);

    w.RunUntil(returnedAt + 10.0f);
    ASSERT_EQ(Engine::Time::time(), first->ExpireTime());
    // The sweep is called by hand because the manager's own need not fall on this exact frame, and
    // the boundary can be tested on no other.
    pool->RemoveExpired();
    EXPECT_TRUE(firstRef) << "at exactly its expiry a copy stays";
    // The extra 1.5 seconds past the expiry give the manager time for a sweep of its own; the last
    // step below leaves the same margin after 15.
    w.RunUntil(returnedAt + 11.5f);
    EXPECT_FALSE(firstRef) << "a sweep after its expiry destroyed it";
    EXPECT_TRUE(secondRef) << "the sweep stops at the first copy that has not expired";
    EXPECT_EQ(pool->FreeCount(), 1);
    w.RunUntil(returnedAt + 16.5f);
    EXPECT_FALSE(secondRef);
}

TEST(Pooling, DestroyedCopiesAreDroppedAndCountedBack) {
    PoolWorld w;
    Spark* waiting = w.prefab->Rent();
    Spark* rented = w.prefab->Rent();
    // Getting this sweep over with now matters: one falling in the frame after the destroys would
    // clear the dead entry before FreeCount can show it.
    w.Frame();  // the manager's first sweep
    waiting->Return();
    Pool* pool = w.PoolOf(w.prefab);
    Engine::Object::Destroy(waiting->gameObject());  // a free copy goes, e.g. with its scene
    Engine::Object::Destroy(rented->gameObject());   // a rented one goes before it is returned
    w.Frame();
    EXPECT_EQ(pool->RentedCount(), 0) << "a copy destroyed while rented is counted back";
    EXPECT_EQ(pool->FreeCount(), 1) << "a destroyed free copy stays listed until a rent or sweep reaches it";
    // The dead entry is taken off the free list, which goes from 1 to 0, and the new copy brings
    // the rented count from 0 to 1.
    Spark* fresh = w.prefab->Rent();
    EXPECT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsDestroyed()) << "the rent skipped the destroyed entry and made a new copy";
    EXPECT_EQ(pool->FreeCount(), 0);
    EXPECT_EQ(pool->RentedCount(), 1);
}

TEST(Pooling, OneEmptyPoolIsDroppedPerSweepTheLastOneMet) {
    PoolWorld w;
    Spark* other = PoolWorld::MakeTemplate("Ember");
    Spark* a = w.prefab->Rent();
    Spark* b = other->Rent();
    // Neither copy is returned first, so both pools end up with nothing rented and nothing free,
    // which is what makes them removable.
    Engine::Object::Destroy(a->gameObject());
    Engine::Object::Destroy(b->gameObject());
    w.RunUntil(1.5f);  // the copies are gone, then one sweep
    auto* manager = SharedContext::Get<PoolManager>();
    EXPECT_EQ(manager->PoolCount(), 1u);
    EXPECT_NE(manager->FindPool(w.prefab), nullptr) << "the one met last (Ember's) went first";
    // Time for one more sweep, which takes the remaining pool.
    w.RunUntil(2.75f);
    EXPECT_EQ(manager->PoolCount(), 0u);
    EXPECT_NE(w.prefab->Rent(), nullptr) << "a later rent makes a new pool";
}

TEST(Pooling, ACopyReturnedToADestroyedPoolIsDestroyed) {
    PoolWorld w;
    Spark* copy = w.prefab->Rent();
    // The pool goes with its manager, but the copy was rented out and lives on, still pointing at
    // the destroyed pool.
    Engine::Object::Destroy(SharedContext::Get<PoolManager>()->gameObject());
    w.Frame();
    EXPECT_TRUE(copy->GetPool()->IsDestroyed());
    copy->Return();
    // Checked without stepping a frame: the object is marked as destroyed at once and can still be
    // asked about it.
    EXPECT_TRUE(copy->gameObject()->IsDestroyed());
    EXPECT_EQ(copy->GetPool()->FreeCount(), 0);
    Spark* next = w.prefab->Rent();
    ASSERT_NE(next, nullptr) << "a new manager is made on the next rent";
    EXPECT_NE(SharedContext::Get<PoolManager>(), nullptr);
}

TEST(Pooling, TemplatesLoadedThroughTheAssetManagerRentCopiesWithTheirSettings) {
    World w;
    Korvel::AssetManagement::AssetManager manager(std::make_unique<Korvel::AssetManagement::AddressableService>());
    // This gives the template's own component and not a copy, so it can be rented from. The asset
    // manager must keep the load cached while the template is in use.
    auto loading = manager.LoadComponent<Spark>("fx/Spark");
    ASSERT_TRUE(w.Await(loading));
    Spark* prefab = loading.Result().Get();
    ASSERT_NE(prefab, nullptr);
    Spark* copy = prefab->Rent();
    EXPECT_TRUE(copy->gameObject()->activeSelf());
    EXPECT_EQ(copy->gameObject()->name(), copy->OriginalName() + "-rented");
    // A prefix test: rfind from position 0 gives 0 only if the name starts with "Spark", and what
    // follows is left open.
    EXPECT_EQ(copy->OriginalName().rfind("Spark", 0), 0u) << "named after the template";
    EXPECT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copy->expireDuration, 10.0f);
}
