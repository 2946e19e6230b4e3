/*
 * Exercises the helpers that build prefab names, create characters, pick the nearest object and
 * set layers. Character creation goes through SharedContext: the test registers an AssetManager
 * there, the helper finds it, and CopyingProvider takes the place of real assets and notes the
 * keys asked of it. The provider finishes its copies at once, so results are checked without
 * running a frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "CoreTestSupport.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/ObjectFinder.h"
#include "game/core/utilities/PlayerHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TransformExtension.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

using namespace Korvel;
using namespace Korvel::Hushling::Utilities;
using Engine::GameObject;
using Engine::Vector3;

namespace {
GameObject* At(const char* name, Vector3 position) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    return go;
}

class Marker final : public Engine::Component {};

// Copies are made at once, off-origin and turned, so the helper's resets show.
struct CopyingProvider final : AssetManagement::IAssetServiceProvider {
    // In request order; the last check uses it to show that an empty name never gets this far.
    std::vector<std::string> keys;
    Engine::Task<Engine::Ref<GameObject>> Instantiate(AssetManagement::AssetKey key, Engine::Transform* parent) override {
        keys.push_back(key.Text());
        GameObject* copy = GameObject::Create("copy", parent);
        copy->AddComponent<Marker>();
        copy->transform().SetLocalPosition(Vector3(1, 2, 3));
        copy->transform().SetLocalEulerAngles(Vector3(0, 45, 0));
        co_return Engine::Ref<GameObject>(copy);
    }
    Engine::Task<Platform::Assets::AssetHandle> LoadHandle(AssetManagement::AssetKey) override {
        throw std::runtime_error("not used");
        // Never reached, but it makes the body a coroutine, so the exception goes to the task
        // instead of leaving the call directly.
        co_return Platform::Assets::AssetHandle{};
    }
    Engine::Task<Engine::Ref<GameObject>> LoadTemplateObject(AssetManagement::AssetKey) override {
        throw std::runtime_error("not used");
        co_return Engine::Ref<GameObject>();
    }
    void Release(AssetManagement::AssetKey) override {}
};
}  // namespace

TEST(PlayerHelper, FullPrefabNamesSwapThePrefixInParentheses) {
    using Mode = PlayerHelper::CreateMode;
    struct Case {
        const char* name;
        // Held by reference: FromString is compared by address below, so modes are shared objects
        // rather than plain values.
        const Mode& mode;
        const char* expected;
    };
    // What follows the first closing parenthesis is kept and the new prefix put before it, so
    // "Base(a)(b)" loses "Base(a)" and becomes "(Player)(b)". A name without a complete pair is
    // kept whole, as "(Player BasePlayer01" shows.
    const Case cases[] = {
        {"(Player)BasePlayer01", Mode::Showcase, "(Showcase)BasePlayer01"},
        {"(Showcase)BasePlayer01", Mode::Player, "(Player)BasePlayer01"},
        {"BasePlayer01", Mode::Player, "(Player)BasePlayer01"},
        {"(Player BasePlayer01", Mode::Showcase, "(Showcase)(Player BasePlayer01"},
        {"Base(a)(b)", Mode::Player, "(Player)(b)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerHelper::GetFullPrefabName(c.name, c.mode), c.expected) << c.name;
    EXPECT_EQ(Mode::FromString("showcase"), &Mode::Showcase);
    EXPECT_EQ(PlayerHelper::prefabFormat, "({0}){1}");
}

TEST(PlayerHelper, CreateCharacterCopiesTheModesTemplateUnderTheContainer) {
    CoreTest::World w;
    // The manager takes ownership through the unique_ptr; this raw pointer stays usable for
    // reading keys as long as manager lives.
    auto* provider = new CopyingProvider();
    AssetManagement::AssetManager manager{std::unique_ptr<AssetManagement::IAssetServiceProvider>(provider)};
    Korvel::Utilities::SharedContext::Add(&manager);
    GameObject* container = At("Container", Vector3(5, 0, 5));

    auto object = PlayerHelper::CreateCharacter<GameObject>("(Player)Base", &container->transform(),
                                                            PlayerHelper::CreateMode::Showcase);
    ASSERT_TRUE(object.IsCompleted());
    GameObject* copy = object.Result().Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "(Showcase)Base");
    EXPECT_EQ(copy->transform().parent(), &container->transform());
    EXPECT_TRUE(Engine::ExactlyEqual(copy->transform().localPosition(), Vector3::zero));
    EXPECT_NEAR(copy->transform().localEulerAngles().y, 45.0f, 1e-3f) << "the object form keeps the rotation";

    // The component form resets the rotation too: the copy's 45 degree turn becomes identity,
    // where the object form above left it.
    auto marker =
        PlayerHelper::CreateCharacter<Marker>("Base", &container->transform(), PlayerHelper::CreateMode::Player);
    ASSERT_TRUE(marker.IsCompleted());
    ASSERT_TRUE(marker.Result());
    EXPECT_EQ(marker.Result()->gameObject()->name(), "(Player)Base");
    EXPECT_TRUE(Engine::ExactlyEqual(marker.Result()->transform().localRotation(), Engine::Quaternion::identity));

    // An empty name completes with an empty reference instead of failing, and no template is
    // requested.
    auto none = PlayerHelper::CreateCharacter<Marker>("", nullptr, PlayerHelper::CreateMode::Player);
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_FALSE(none.Result());
    EXPECT_EQ(provider->keys, (std::vector<std::string>{"(Showcase)Base", "(Player)Base"}));
    // The context was given a pointer to a local, so it must be cleared before manager goes out of
    // scope.
    Korvel::Utilities::SharedContext::Remove<AssetManagement::AssetManager>();
}

TEST(ObjectFinder, NearestInTheXYPlaneWithTiesInListOrder) {
    CoreTest::World w;
    GameObject* far = At("Far", Vector3(3, 0, 0));
    GameObject* deep = At("Deep", Vector3(0, 1, 50));  // z is not measured
    GameObject* twin = At("Twin", Vector3(0, -1, -50));
    // Deep and Twin are both 1 away in the plane and Far is 3 away, so list order decides between
    // the two, and swapping them swaps the answer.
    EXPECT_EQ(ObjectFinder::FindNearest({far, deep, twin}, Vector3::zero), deep);
    EXPECT_EQ(ObjectFinder::FindNearest({far, twin, deep}, Vector3::zero), twin);
    EXPECT_EQ(ObjectFinder::FindNearest({}, Vector3::zero), nullptr);
    EXPECT_EQ(ObjectFinder::FindNearest({nullptr, far}, Vector3::zero), far);

    Marker* a = far->AddComponent<Marker>();
    Marker* b = deep->AddComponent<Marker>();
    EXPECT_EQ(ObjectFinder::FindNearest<Marker>({a, b}, Vector3(3, 0, 0)), a);
    // Deep would still win by 1 against 3 if it were counted. No frame runs in between, so its
    // marker pointer can still be read.
    Engine::Object::Destroy(deep);
    EXPECT_EQ(ObjectFinder::FindNearest<Marker>({b, a}, Vector3::zero), a) << "destroyed candidates are passed over";
}

TEST(TransformExtension, SetsTheLayerOnTheObjectAndOptionallyItsDescendants) {
    CoreTest::World w;
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child", &root->transform());
    GameObject* grandchild = GameObject::Create("Grandchild", &child->transform());
    GameObject* second = GameObject::Create("Second", &root->transform());

    TransformExtension::SetLayer(&root->transform(), 4, false);
    EXPECT_EQ(root->layer(), 4);
    EXPECT_EQ(child->layer(), 0);

    // The name resolves to layer 5, and the walk has to reach a grandchild and a second child, not
    // just the first level.
    TransformExtension::SetLayer(&root->transform(), "UI", true);
    for (GameObject* go : {root, child, grandchild, second})
        EXPECT_EQ(go->layer(), 5) << go->name();

    // An unknown name logs an error and leaves the layers as they were.
    TransformExtension::SetLayer(&root->transform(), "No Such Layer", true);
    EXPECT_TRUE(w.log.Contains(Engine::LogSeverity::Error, "No Such Layer"));
    EXPECT_EQ(grandchild->layer(), 5);

    Engine::Object::Destroy(child);
    TransformExtension::SetLayer(&child->transform(), 0, true);
    EXPECT_EQ(grandchild->layer(), 5) << "nothing for a destroyed transform";
    // No expectation is needed: passing null only has to return.
    TransformExtension::SetLayer(nullptr, 0, true);
}
