/*
 * Checks how loads, copies and releases of one asset act on a shared cache entry. The tests start
 * work through the manager, step frames until its task completes, then ask the service behind it
 * for live copy counts and cached loads, and the runtime for the number of files read. An address
 * and a reference are used in turn for the same asset to show that they meet in one entry.
 * Destroying an object is followed by a frame before the counts are read, since the count drops
 * through that destruction.
 */
#include <gtest/gtest.h>

#include "GameAssetsTestSupport.h"
#include "game/core/assets/AddressableHelper.h"
#include "game/core/assets/NotifiableAsset.h"
#include "platform/assets/AssetPayloads.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Template.h"

using namespace GameAssetsTest;
using namespace Korvel::AssetManagement;
namespace Engine = Korvel::Engine;
using Engine::Template;

namespace {
// Used side by side with the address "fx/Spark"; the AddressableHelper test at the end pins down
// that the one resolves to the other.
const AssetReference sparkReference{"9a1b2c3d4e5f60718293a4b5c6d7e8f9"};

struct Fixture : World {
    // The manager takes ownership through the unique_ptr, and this raw pointer stays as a way to
    // query the service's counts. It must be declared before the manager, which is built from it,
    // and is valid as long as the manager lives.
    AddressableService* service = new AddressableService();
    AssetManager manager{std::unique_ptr<IAssetServiceProvider>(service)};

    // Goes straight to the provider and waits for the copy. A task that times out and one that
    // faults both give null, so callers test the pointer before using it.
    Engine::GameObject* Copy(const AssetKey& key, Engine::Transform* parent = nullptr) {
        auto task = manager.Provider()->Instantiate(key, parent);
        if (!Await(task) || task.IsFaulted())
            return nullptr;
        return task.Result().Get();
    }
    // Result() throws the stored failure of a faulted task, and this turns it into its message. A
    // task that succeeded gives an empty string, so a search for an expected text fails as it
    // should. The tests await the task first.
    template <class T>
    std::string ErrorOf(const Engine::Task<T>& task) {
        try {
            task.Result();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};
}  // namespace

TEST(AssetManager, LoadsStartedTogetherShareOneLoadAndOneAsset) {
    Fixture f;
    // Both loads are started before a frame is stepped, so the second request is made without
    // waiting for the first to finish.
    auto first = f.manager.Load<Template>("fx/Spark");
    auto second = f.manager.Load<Template>(sparkReference);
    ASSERT_TRUE(f.Await(first) && f.Await(second));
    ASSERT_NE(first.Result(), nullptr);
    EXPECT_EQ(first.Result(), second.Result()) << "an address and a reference of one asset share its entry";
    EXPECT_EQ(f.FilesRead(), 1);
}

TEST(AssetManager, TheLastCopyReleasesTheCachedLoadEvenWhileALoaderStillHoldsTheAsset) {
    Fixture f;
    auto loading = f.manager.Load<Template>("fx/Spark");
    ASSERT_TRUE(f.Await(loading));
    // This shared pointer is not a copy in the scene and does not count as one. It is kept to show
    // that it neither holds the cache entry open nor loses its asset when the entry goes.
    std::shared_ptr<const Template> held = loading.Result();
    Engine::GameObject* a = f.Copy("fx/Spark");
    Engine::GameObject* b = f.Copy(sparkReference);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(f.service->LiveCopyCount("fx/Spark"), 2u) << "one set of copies for address and reference";
    ASSERT_NE(a->GetComponent<NotifiableAsset>(), nullptr);
    EXPECT_EQ(a->GetComponent<NotifiableAsset>()->ReferenceKey(), "fx/Spark");

    // The count goes from 2 to 1 here, and the entry must survive that. The second destroy takes
    // it to 0 and drops the entry.
    Engine::Object::Destroy(a);
    f.Frame();
    EXPECT_TRUE(f.service->HasCachedLoad("fx/Spark"));
    Engine::Object::Destroy(b);
    f.Frame();
    EXPECT_FALSE(f.service->HasCachedLoad("fx/Spark"));
    EXPECT_TRUE(f.assets.LoadedAddresses().empty()) << "the platform load went with the cache entry";
    EXPECT_EQ(held->Root().name, "Spark") << "what the loader took out stays valid";
    // Two lines are expected, one from each destroyed copy; the template behind them must not add
    // a third.
    int onDestroyLines = 0;
    for (auto& entry : f.log.Entries())
        onDestroyLines += entry.message == "OnDestroy";
    EXPECT_EQ(onDestroyLines, 2);

    auto again = f.manager.Load<Template>("fx/Spark");
    ASSERT_TRUE(f.Await(again));
    // The first read served the load and both copies, so the second one can only come from the
    // load after the release.
    EXPECT_EQ(f.FilesRead(), 2) << "the next load reads the asset again";
}

TEST(AssetManager, ReleaseWithLiveCopiesDropsTheLoadAtOnceAndTheCopiesOnlyEmptyTheirSet) {
    Fixture f;
    Engine::GameObject* copy = f.Copy("fx/Spark");
    ASSERT_NE(copy, nullptr);
    // The copy was made through the address and the release is asked for through the reference, so
    // this also shows that both find the same entry.
    f.manager.Release(sparkReference);
    EXPECT_FALSE(f.service->HasCachedLoad("fx/Spark"));
    EXPECT_EQ(f.service->LiveCopyCount("fx/Spark"), 1u);
    Engine::Object::Destroy(copy);
    f.Frame();
    EXPECT_EQ(f.service->LiveCopyCount("fx/Spark"), 0u);
    // By now the release has already removed the entry, so the last copy finds nothing left to
    // release and must cope with that.
    EXPECT_FALSE(f.service->HasCachedLoad("fx/Spark"));
}

TEST(AssetManager, CopiesGoUnderTheirParentAndAComponentTheyLackIsNoneButTheCopyCounts) {
    Fixture f;
    Engine::GameObject* parent = Engine::GameObject::Create("Holder");
    Engine::GameObject* copy = f.Copy("fx/Plain", &parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());

    auto lacking = f.manager.Instantiate<Spark>("fx/Plain");
    ASSERT_TRUE(f.Await(lacking));
    EXPECT_FALSE(lacking.Result()) << "the template has no Spark";
    // The two are the copy under the holder and the one whose Spark was asked for in vain. The
    // caller gets no component for the second, yet the object exists and keeps the load cached.
    EXPECT_EQ(f.service->LiveCopyCount("fx/Plain"), 2u) << "the copy is made and counted all the same";

    Engine::GameObject* doomed = Engine::GameObject::Create("Doomed");
    auto orphan = f.manager.Instantiate("fx/Spark", &doomed->transform());
    // No frame has been stepped since the request, so the parent is gone before the load can
    // finish and hand its copy over.
    Engine::Object::Destroy(doomed);
    ASSERT_TRUE(f.Await(orphan));
    EXPECT_TRUE(orphan.IsFaulted()) << "a parent destroyed while loading fails the copy";
}

TEST(AssetManager, FailuresReachTheCallerAndAFailedLoadStaysCachedUntilReleased) {
    Fixture f;
    auto unknown = f.manager.Load<Template>("fx/Nothing");
    ASSERT_TRUE(f.Await(unknown));
    EXPECT_NE(f.ErrorOf(unknown).find("No resource location"), std::string::npos);
    // An address that resolves to nothing fails before an entry is made, unlike the broken file
    // further down, whose failed handle is kept.
    EXPECT_FALSE(f.service->HasCachedLoad("fx/Nothing"));
    auto refused = f.manager.Instantiate("../secrets");
    // The refusal arrives in the task; the call itself must return normally.
    ASSERT_TRUE(f.Await(refused));
    EXPECT_TRUE(refused.IsFaulted());

    auto broken = f.manager.Load<Template>("fx/Broken");
    ASSERT_TRUE(f.Await(broken));
    EXPECT_FALSE(broken.IsFaulted()) << "a plain load of a failed asset gives none";
    EXPECT_EQ(broken.Result(), nullptr);
    auto copy = f.manager.Instantiate("fx/Broken");
    auto component = f.manager.LoadComponent<Spark>("fx/Broken");
    ASSERT_TRUE(f.Await(copy) && f.Await(component));
    EXPECT_TRUE(copy.IsFaulted()) << "nothing to copy";
    EXPECT_TRUE(component.IsFaulted()) << "nothing to inspect";
    EXPECT_EQ(f.FilesRead(), 1) << "later loads took the same failed handle";
    f.manager.Release("fx/Broken");
    auto retry = f.manager.Load<Template>("fx/Broken");
    ASSERT_TRUE(f.Await(retry));
    EXPECT_EQ(f.FilesRead(), 2) << "after Release the address loads anew";

    // Asking for the wrong type faults this task but does not spoil the handle: the same address
    // then loads as text without a release in between.
    auto wrongType = f.manager.Load<Template>("texts/Note");
    ASSERT_TRUE(f.Await(wrongType));
    EXPECT_NE(f.ErrorOf(wrongType).find("not of the requested type"), std::string::npos);
    EXPECT_TRUE(f.service->HasCachedLoad("texts/Note")) << "the handle stays cached";
    auto text = f.manager.Load<Korvel::Platform::Assets::TextAsset>("texts/Note");
    ASSERT_TRUE(f.Await(text));
    ASSERT_NE(text.Result(), nullptr);
    EXPECT_EQ(text.Result()->text, "a note\n");
}

TEST(AssetManager, ACopyDestroyedWithItsSceneCountsDown) {
    Fixture f;
    auto stage = f.assets.LoadSceneAsync("Stage", Engine::LoadSceneMode::Single);
    // The limit of five frames turns a scene that never finishes into a failed assertion instead
    // of a hang.
    for (int i = 0; i < 5 && !stage->isDone(); ++i)
        f.Frame();
    ASSERT_TRUE(stage->isDone());
    ASSERT_NE(f.Copy("fx/Spark"), nullptr);
    EXPECT_EQ(f.service->LiveCopyCount("fx/Spark"), 1u);
    auto other = f.assets.LoadSceneAsync("Other", Engine::LoadSceneMode::Single);
    for (int i = 0; i < 5 && !other->isDone(); ++i)
        f.Frame();
    ASSERT_TRUE(other->isDone());
    // The count is read one frame after the scene change is done, which leaves time for the old
    // scene's objects to go.
    f.Frame();
    EXPECT_EQ(f.service->LiveCopyCount("fx/Spark"), 0u);
    EXPECT_FALSE(f.service->HasCachedLoad("fx/Spark"));
}

TEST(AssetManager, TheTemplatesOwnComponentIsReadWithoutACopy) {
    Fixture f;
    auto component = f.manager.LoadComponent<Spark>(sparkReference);
    ASSERT_TRUE(f.Await(component));
    // Get() gives a plain pointer to the template's own component. It is good for comparisons
    // while the load is cached, but must not be followed after the release below; the task's
    // result can still be tested then.
    Spark* prototype = component.Result().Get();
    ASSERT_NE(prototype, nullptr);
    EXPECT_FALSE(prototype->gameObject()->activeSelf()) << "the template object never wakes up";
    EXPECT_EQ(f.service->LiveCopyCount("fx/Spark"), 0u) << "nothing is counted";
    auto again = f.manager.LoadComponent<Spark>("fx/Spark");
    ASSERT_TRUE(f.Await(again));
    EXPECT_EQ(again.Result().Get(), prototype) << "one template object per cached load";
    f.manager.Release("fx/Spark");
    f.Frame();
    EXPECT_FALSE(component.Result()) << "released with its cached load";
}

TEST(AddressableHelper, GivesTheAddressOfAReference) {
    World w;
    auto address = Korvel::Hushling::Utilities::AddressableHelper::GetAssetReferenceAddress(sparkReference);
    // There is no wait here: the lookup has to be complete when the call returns, for a known and
    // for an unknown reference.
    ASSERT_TRUE(address.IsCompleted());
    EXPECT_EQ(address.Result(), "fx/Spark");
    auto unknown = Korvel::Hushling::Utilities::AddressableHelper::GetAssetReferenceAddress({"0000"});
    EXPECT_TRUE(unknown.IsFaulted());
    EXPECT_THROW(unknown.Result(), std::runtime_error);
}
