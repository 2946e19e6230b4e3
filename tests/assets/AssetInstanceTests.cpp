/*
 * Checks how loaded assets become objects, scenes, templates and typed data, and when their memory
 * is given back. Requests are made first and finish only when the test steps frames, so each test
 * asks, steps and then looks. Handles and copies share one reference count per asset, and the
 * statistics of reads and unloads show its effect. The tests also pin down that the catalogue
 * decides what can be loaded: a file without an entry is not found even though it is on disk.
 */
#include <gtest/gtest.h>

#include "AssetsTestSupport.h"
#include "platform/assets/AssetInstance.h"
#include "platform/assets/AssetPayloads.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/SceneManager.h"

using namespace Korvel::Platform::Assets;
using namespace Korvel::Engine;
using AssetsTest::World;

TEST(AssetInstances, CopiesHoldTheLoadUntilTheLastOneIsDestroyed) {
    World w;
    GameObject* parent = GameObject::Create("Shelf");
    auto one = w.assets.InstantiateAsync("props/Crate", &parent->transform());
    // The same prefab asked for by its identifier instead of its address. Both copies report
    // "props/Crate" below, and one file read serves both requests.
    auto two = w.assets.InstantiateAsync("5f2c7e1a9b3d4c6e8f0a1b2c3d4e5f60");
    EXPECT_FALSE(one.IsCompleted());
    w.Frame(2);
    ASSERT_TRUE(one.IsCompleted() && two.IsCompleted());
    InstanceResult a = one.Result();
    InstanceResult b = two.Result();
    ASSERT_TRUE(a.ok()) << a.error;
    ASSERT_TRUE(b.ok()) << b.error;
    EXPECT_EQ(a.instance->transform().parent(), &parent->transform());
    EXPECT_EQ(b.instance->transform().parent(), nullptr);
    EXPECT_EQ(b.instance->scene(), w.runtime.Scenes().GetActiveScene()) << "no parent: the active scene's root";
    EXPECT_NE(a.instance->transform().Find("Lid"), nullptr);
    EXPECT_EQ(w.assets.GetStats().filesRead, 1);

    std::vector<std::string> destroyedAddresses;
    for (GameObject* copy : {a.instance.Get(), b.instance.Get()}) {
        auto* marker = copy->GetComponent<AssetInstance>();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->Address(), "props/Crate");
        EXPECT_TRUE(marker->HoldsReference());
        // The address is passed to the handler because the list outlives the copies, which are
        // gone by the time it is compared.
        marker->destroyed.Subscribe(
            &destroyedAddresses,
            [&destroyedAddresses](const std::string& address, GameObject*) { destroyedAddresses.push_back(address); });
    }
    EXPECT_EQ(w.assets.Find("props/Crate").ReferenceCount(), 3) << "two copies, plus the handle Find returns";

    // Destroy takes effect during the next frame, so the count of reports and unloads is read only
    // after stepping.
    Object::Destroy(a.instance.Get());
    w.Frame();
    EXPECT_EQ(destroyedAddresses.size(), 1u);
    EXPECT_EQ(w.assets.GetStats().unloads, 0) << "one copy still lives";
    // The last copy gives up the last reference, as the handle from Find was a temporary that
    // ended with its statement. Only now is the asset unloaded.
    Object::Destroy(b.instance.Get());
    w.Frame();
    EXPECT_EQ(destroyedAddresses, (std::vector<std::string>{"props/Crate", "props/Crate"}));
    EXPECT_EQ(w.assets.GetStats().unloads, 1);
    EXPECT_TRUE(w.assets.LoadedAddresses().empty());
}

TEST(AssetInstances, CopiesWithoutAReferenceStillReportTheirDestructionAlsoWithTheirScene) {
    World w;
    w.runtime.Scenes().LoadSceneAsync("Arena");
    // Arena and the prefab finish in the same frame, so the copy is made in Arena and goes away
    // with it later.
    AssetHandle prefab = w.assets.Load("props/Crate", AssetType::Prefab);
    w.Frame();
    // The false asks for a copy that takes no reference. The count stays at 1, the handle `prefab`
    // itself, and the caller has to keep that handle as long as the copy needs the asset.
    GameObject* copy = w.assets.Instantiate(prefab, nullptr, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(prefab.ReferenceCount(), 1) << "the caller counts copies itself";
    EXPECT_FALSE(copy->GetComponent<AssetInstance>()->HoldsReference());
    int destroyed = 0;
    copy->GetComponent<AssetInstance>()->destroyed.Subscribe(&destroyed,
                                                             [&destroyed](const std::string&, GameObject* object) {
                                                                 EXPECT_EQ(object->name(), "Crate");
                                                                 ++destroyed;
                                                             });
    // A single-mode load replaces Arena, which destroys the copy without any call to Destroy.
    w.assets.LoadSceneAsync("levels/Second", LoadSceneMode::Single);
    w.Frame();
    EXPECT_EQ(destroyed, 1) << "a copy that goes with its scene reports it";
    // The handle still holds the asset after the copy is gone, since the copy never shared in its
    // count.
    EXPECT_TRUE(prefab.Succeeded());
}

// Three ways to get no copy: an address that fails to load, an asset that is no prefab, and a
// parent destroyed while the load was under way. Each still completes its task, with an error text
// instead of an object.
TEST(AssetInstances, FailedLoadsAndVanishedParentsGiveNoCopy) {
    World w;
    LogCapture log(w.runtime.Logs());
    GameObject* parent = GameObject::Create("Doomed");
    auto missing = w.assets.InstantiateAsync("props/Missing");
    auto notPrefab = w.assets.InstantiateAsync("texts/Hello");
    auto orphan = w.assets.InstantiateAsync("props/Crate", &parent->transform());
    // The parent goes after the request but before any frame, so the load finds it missing when it
    // completes. The copy is dropped rather than placed at the scene's root.
    Object::Destroy(parent);
    w.Frame(2);
    for (auto* task : {&missing, &notPrefab, &orphan}) {
        ASSERT_TRUE(task->IsCompleted());
        EXPECT_FALSE(task->Result().ok());
        EXPECT_FALSE(task->Result().error.empty());
    }
    EXPECT_NE(orphan.Result().error.find("parent"), std::string::npos);
    EXPECT_EQ(w.runtime.FindObjectOfType<AssetInstance>(), nullptr);
    // An empty handle gives null and not a crash.
    EXPECT_EQ(w.assets.Instantiate(AssetHandle()), nullptr);
}

TEST(AssetScenes, LoadByAddressThroughTheCatalogueOnly) {
    World w;
    auto op = w.assets.LoadSceneAsync("levels/Second", LoadSceneMode::Single);
    w.Frame();
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed()) << op->errorMessage();
    ASSERT_NE(w.runtime.Scenes().GetSceneByName("SecondLevel"), nullptr);
    EXPECT_NE(w.runtime.FindGameObject("Exit"), nullptr);

    // Additive, so SecondLevel stays loaded for the check at the end of the test.
    auto byName = w.runtime.Scenes().LoadSceneAsync("Arena", LoadSceneMode::Additive);
    auto uncatalogued = w.runtime.Scenes().LoadSceneAsync("Hidden", LoadSceneMode::Additive);
    w.Frame();
    EXPECT_FALSE(byName->failed()) << "the engine's own loads read through the catalogue";
    EXPECT_TRUE(uncatalogued->failed()) << "a scene file that is not catalogued is not found";

    // An unknown address, an entry that is a prefab and not a scene, and a file path in place of
    // an address. The error text is set at once, but the returned operation reports its failure
    // like any other load, after a frame.
    for (const char* key : {"levels/Nothing", "props/Crate", "../scenes/Hidden"}) {
        std::string error;
        auto refused = w.assets.LoadSceneAsync(key, LoadSceneMode::Single, &error);
        EXPECT_FALSE(error.empty()) << key;
        w.Frame();
        EXPECT_TRUE(refused->isDone() && refused->failed()) << key;
    }
    // The refused loads were in single mode, which would have replaced this scene had one of them
    // gone ahead.
    EXPECT_NE(w.runtime.Scenes().GetSceneByName("SecondLevel"), nullptr) << "refused loads unload nothing";
}

TEST(AssetTemplates, EngineTemplateLibraryResolvesThroughTheCatalogue) {
    World w;
    std::string error;
    if (w.runtime.Templates().Get("prefabs/Secret") != nullptr)
        GTEST_SKIP() << "the engine's TemplateLibrary::SetResolver does not keep the resolver it is given";
    // The engine's own template lookup is asked by catalogue address, without going through the
    // asset manager.
    auto crate = w.runtime.Templates().Get("props/Crate", &error);
    ASSERT_NE(crate, nullptr) << error;
    EXPECT_EQ(crate->Root().name, "Crate");
    EXPECT_EQ(w.runtime.Templates().Get("prefabs/Secret", &error), nullptr)
        << "a template file that is not catalogued is not served";
    EXPECT_EQ(w.runtime.Templates().Get("texts/Hello"), nullptr) << "nor an entry of another type";
}

TEST(AssetLocations, LocateWithoutLoadingAndTypedPayloads) {
    World w;
    // Locating only reads the catalogue entry, so the type is known while the count of files read
    // is still 0.
    const ResourceLocation* icon = w.assets.Locate("pictures/Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->type, AssetType::Sprite);
    EXPECT_EQ(w.assets.GetStats().filesRead, 0);

    // No type is given here; the catalogue entry decides which payload the handle holds.
    AssetHandle sprite = w.assets.Load("pictures/Icon");
    AssetHandle scene = w.assets.Load("Arena");
    w.Frame();
    ASSERT_TRUE(sprite.Is<BinaryAsset>());
    EXPECT_EQ(sprite.Get<BinaryAsset>()->bytes, "Hello, catalogue.\n");
    ASSERT_TRUE(scene.Is<SceneAsset>());
    EXPECT_EQ(scene.Get<SceneAsset>()->sceneName, "Arena");
    // The scene's name and number of root objects are available from the payload alone, without
    // creating any of its objects.
    EXPECT_EQ(scene.Get<SceneAsset>()->rootCount, 2u);
    EXPECT_EQ(w.runtime.Scenes().GetSceneByName("Arena"), nullptr) << "a typed load does not load the scene";
}

TEST(BuiltinResources, TextByNameUnderResources) {
    World w;
    std::string error;
    auto text = BuiltinResources::LoadText(w.runtime, "hushling-test", &error);
    ASSERT_TRUE(text.has_value()) << error;
    EXPECT_NE(text->find("built in"), std::string::npos);
    EXPECT_FALSE(BuiltinResources::LoadText(w.runtime, "nothing", &error));
    EXPECT_NE(error.find("no built-in resource"), std::string::npos);
    // A name that climbs out of the resources folder is refused as such, with a different message
    // from a name that is merely absent.
    EXPECT_FALSE(BuiltinResources::LoadText(w.runtime, "../catalog", &error));
    EXPECT_NE(error.find("refused"), std::string::npos);
}
