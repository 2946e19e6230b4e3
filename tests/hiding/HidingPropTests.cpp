// The props a character wears, copied from the game's own prop templates through the asset manager: what the
// character shows, which load wins, and what happens to a prop that arrives when nobody wants it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/assets/AssetManager.h"
#include "game/match/rules/HidingPropController.h"
#include "game/match/view/TransparentObjectController.h"
#include "game/players/model/CharacterModelController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Runtime.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "tests/hiding/HidingTestSupport.h"

namespace {

using namespace HidingTest;
using Character::CharacterModelController;
using HidingObject::HidingPropController;
using Korvel::Engine::GameObject;

std::vector<HidingPropController*> LiveProps() {
    return Korvel::Engine::Runtime::Current()->FindObjectsOfType<HidingPropController>(true);
}

GameObject* Child(CharacterModelController* model, const char* name) {
    Korvel::Engine::Transform* found = model->transform().Find(name);
    return found != nullptr ? found->gameObject() : nullptr;
}

struct PropMatch : HidingMatch {
    CharacterModelController* model = nullptr;
    PropMatch() {
        EXPECT_TRUE(Start());
        EXPECT_TRUE(RunUntilState(GameplayState::PreDay1));
        model = Me() != nullptr ? Me()->ModelController() : nullptr;
        EXPECT_NE(model, nullptr);
    }
    bool Loaded() {
        return RunUntil([&] { return model->HidingObjectLoading().IsCompleted(); }, 600);
    }
};

TEST(HidingProp, TheLocalCharacterWearsItsPropAndShowsEitherItOrItsBody) {
    PropMatch m;
    ASSERT_NE(m.model, nullptr);
    GameObject* body = Child(m.model, "Mesh");
    GameObject* container = Child(m.model, CharacterModelController::HidingObjectContainerName);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(body->activeSelf());
    EXPECT_FALSE(container->activeSelf()) << "the body shows from the start";
    EXPECT_FALSE(m.model->IsHidingObjectExist());

    m.model->LoadHidingObject("ho_barrel");
    ASSERT_TRUE(m.Loaded());
    ASSERT_TRUE(m.model->IsHidingObjectExist());
    HidingPropController* prop = m.model->HidingObject();
    EXPECT_EQ(prop->transform().parent(), &container->transform());
    EXPECT_EQ(prop->gameObject()->layer(), container->layer());
    for (size_t i = 0; i < prop->transform().childCount(); ++i)
        EXPECT_EQ(prop->transform().GetChild(i)->gameObject()->layer(), container->layer());
    ASSERT_NE(prop->transparent.Get(), nullptr);
    EXPECT_FALSE(prop->transparent->IsTransparentable()) << "the local player's own prop is never faded";
    ASSERT_NE(prop->navMeshObstacle.Get(), nullptr);
    EXPECT_TRUE(prop->navMeshObstacle->enabled());
    EXPECT_FALSE(container->activeSelf()) << "a loaded prop waits for the transform to show";

    m.model->ShowHidingObject();
    EXPECT_FALSE(body->activeSelf());
    EXPECT_TRUE(container->activeSelf());
    m.model->SetActiveHONavMeshObstacle(false);
    EXPECT_FALSE(prop->navMeshObstacle->enabled());
    m.model->ShowCharacter();
    EXPECT_TRUE(body->activeSelf());
    EXPECT_FALSE(container->activeSelf());
    m.model->HideAllObject();
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FALSE(container->activeSelf());

    // A prop without a see-through part takes the local mark as a no-op.
    GameObject* bare = GameObject::Create("BareProp");
    bare->AddComponent<HidingPropController>()->SetActiveTransparent(true);
    Korvel::Engine::Object::Destroy(bare);
}

TEST(HidingProp, ANewerLoadWinsAndANameWithoutATemplateLeavesNoProp) {
    PropMatch m;
    ASSERT_NE(m.model, nullptr);
    m.model->LoadHidingObject("ho_barrel");
    m.model->LoadHidingObject("ho_lamp");
    ASSERT_TRUE(m.Loaded());
    m.game.Frames(30);  // the first load's copy arrives too
    ASSERT_EQ(LiveProps().size(), 1u);
    ASSERT_TRUE(m.model->IsHidingObjectExist());
    EXPECT_EQ(LiveProps()[0], m.model->HidingObject());
    EXPECT_NE(m.model->HidingObject()->gameObject()->name().find("ho_lamp"), std::string::npos);
    EXPECT_EQ(m.model->HidingObject()->lightVfxs.size(), 1u) << "a lamp carries its night light";

    // The worn prop goes first; the unknown name then leaves nothing.
    m.model->LoadHidingObject("ho_no_such_prop");
    ASSERT_TRUE(m.Loaded());
    m.game.Frames(2);
    EXPECT_FALSE(m.model->IsHidingObjectExist());
    EXPECT_TRUE(LiveProps().empty());
    // A template that is no prop is not worn either.
    m.model->LoadHidingObject("hb_melee_default");
    ASSERT_TRUE(m.Loaded());
    EXPECT_FALSE(m.model->IsHidingObjectExist());
}

TEST(HidingProp, APropArrivingAfterItsCharacterWentIsDestroyed) {
    PropMatch m;
    ASSERT_NE(m.model, nullptr);
    auto* assets = SharedContext::Get<Korvel::AssetManagement::AssetManager>();
    auto making = assets->Instantiate("(Player)BasePlayer01");
    ASSERT_TRUE(m.RunUntil([&] { return making.IsCompleted(); }, 600));
    Korvel::Engine::Ref<GameObject> character = making.Result();
    ASSERT_TRUE(character);
    auto* model = character->GetComponent<CharacterModelController>();
    ASSERT_NE(model, nullptr);
    model->Init(nullptr);
    model->LoadHidingObject("ho_crate");
    Korvel::Engine::Task<> pending = model->HidingObjectLoading();
    Korvel::Engine::Object::Destroy(character.Get());
    ASSERT_TRUE(m.RunUntil([&] { return pending.IsCompleted(); }, 600));
    m.game.Frames(2);
    EXPECT_FALSE(character) << "the character is gone";
    EXPECT_TRUE(LiveProps().empty()) << "its late prop was destroyed";
}

}  // namespace
