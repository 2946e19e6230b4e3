/*
 * Follows pooled effects through their life: a loader fetches a template once per address, rents
 * out copies, and gets a copy back when it finishes or is stopped. Routines on effect players wait
 * for such a load and then hand the copy to a callback. Each kind of effect judges by its own
 * component whether it is playing or alive, and an effect no longer alive ends its play routine.
 * Copies are told apart by name, "-rented" or "-free". Further tests cover effects shown by index,
 * the conversion to a dash material, and the catalogued effects played to their end.
 */
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/effects/AnimationPoolObject.h"
#include "game/effects/CustomVfxController.h"
#include "game/effects/ParitclePoolObject.h"
#include "game/effects/ShaderParam.h"
#include "game/effects/VfxController.h"
#include "game/effects/VisualEffectPoolObject.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/VisualEffect.h"
#include "tests/effects/EffectsWorld.h"

namespace EffectsTest {
namespace {

using Effects::VfxLoader;
using Effects::VfxPoolObject;
namespace Render = Korvel::Platform::Render;
namespace Anim = Korvel::Platform::Animation;

// The base effect player as the derived players use it.
class TestVfxPlayer final : public Effects::VfxController {};

TEST(VfxLoaderTest, LoadsAnAddressOnceAndRentsADifferentCopyEachCall) {
    World w;
    VfxLoader loader;
    auto first = w.Await(loader.LoadVfx(kDead));
    auto second = w.Await(loader.LoadVfx(kDead));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(loader.LoadCount(), 1);
    EXPECT_TRUE(first->IsRented());
    EXPECT_EQ(first->gameObject()->name(), "Dead(Clone)-rented");
    EXPECT_TRUE(first->gameObject()->activeSelf());
    // A rented copy comes without a parent; whoever asked for it attaches it where it should be
    // seen.
    EXPECT_EQ(first->transform().parent(), nullptr);
}

TEST(VfxLoaderTest, CallsDuringALoadShareItAndEachAddressIsReleasedOnce) {
    World w;
    VfxLoader loader;
    auto a = loader.LoadVfx(kDead);
    auto b = loader.LoadVfx(kDead);
    // No frame has run yet, so the loads are still open: the second call for the same address
    // joins the first one's load, while this address starts its own.
    auto other = loader.LoadVfx(kTransToObject);
    EXPECT_TRUE(w.Await(a));
    EXPECT_TRUE(w.Await(b));
    EXPECT_TRUE(w.Await(other));
    EXPECT_NE(a.Result().Get(), b.Result().Get());
    EXPECT_EQ(loader.LoadCount(), 2) << "one load per address";
    EXPECT_EQ(loader.CachedPaths(), (std::vector<std::string>{kDead, kTransToObject}));

    loader.Dispose();
    EXPECT_TRUE(loader.CachedPaths().empty());
    EXPECT_FALSE(w.service->HasCachedLoad(kDead));
    EXPECT_FALSE(w.service->HasCachedLoad(kTransToObject));
    // After Dispose the next call loads the template again.
    EXPECT_TRUE(w.Await(loader.LoadVfx(kDead)));
    // The count runs on over Dispose: two loads before it and one after.
    EXPECT_EQ(loader.LoadCount(), 3);
}

TEST(VfxLoaderTest, AnAddressThatLoadsNothingIsLoggedOnceAndNeverTriedAgain) {
    World w;
    auto* player = GameObject::Create("player")->AddComponent<TestVfxPlayer>();
    player->Init();
    int calls = 0;
    player->StartCoroutine(player->PlayVfxWithCallback("Character/Hit/vfx_hit_none",
                                                       [&](VfxPoolObject<>*) { ++calls; }));
    w.Frames(3);
    EXPECT_FALSE(w.Await(player->Loader()->LoadVfx("Character/Hit/vfx_hit_none")));
    EXPECT_EQ(calls, 0);
    // The direct call asks for the same address the routine already tried, yet neither the load
    // count nor the log grows: the failure is remembered. The callback was not run either, so it
    // need not expect null.
    EXPECT_EQ(player->Loader()->LoadCount(), 1);
    EXPECT_EQ(w.LogCount("vfx_hit_none"), 1u);
    // A template without a pooled effect gives nothing either.
    EXPECT_FALSE(w.Await(player->Loader()->LoadVfx("(Player)BasePlayer01")));
}

TEST(VfxLoaderTest, AnAddressIsReleasedWhenTheLastLoaderLetsGoAndReloadedIfItsTemplateWent) {
    World w;
    VfxLoader mine, theirs;
    EXPECT_TRUE(w.Await(mine.LoadVfx(kDead)));
    EXPECT_TRUE(w.Await(theirs.LoadVfx(kDead)));
    // Each loader holds the address for itself, so this gives up only one hold. The other loader
    // can still rent from the template, and its load count stays at 1.
    theirs.ReleaseAssets();
    w.Frame();
    EXPECT_TRUE(w.service->HasCachedLoad(kDead)) << "still held by the other loader";
    EXPECT_TRUE(w.Await(mine.LoadVfx(kDead)));
    EXPECT_EQ(mine.LoadCount(), 1);
    // Released behind the loaders' backs, the template goes; the next call loads it again.
    w.assets.Release(kDead);
    // The template goes in this frame although `mine` never let go of it. The loader has to notice
    // that on its next call and not copy something that is gone, which raises its count to 2.
    w.Frame();
    EXPECT_TRUE(w.Await(mine.LoadVfx(kDead)));
    EXPECT_EQ(mine.LoadCount(), 2);
    mine.ReleaseAssets();
    EXPECT_FALSE(w.service->HasCachedLoad(kDead));
}

TEST(VfxLoaderTest, ALoadThatEndsAfterReleaseGivesNothingAndHoldsNothing) {
    World w;
    VfxLoader loader;
    auto pending = loader.LoadVfx(kDead);
    // The load is still open here. It must end with an empty result, so that a waiting caller can
    // go on, and must keep no hold on the asset, since the loader's release has already passed.
    loader.ReleaseAssets();
    EXPECT_FALSE(w.Await(pending));
    EXPECT_FALSE(w.service->HasCachedLoad(kDead));
    EXPECT_EQ(w.Named("Dead(Clone)-rented"), 0u);
}

TEST(PlayVfxWithCallbackTest, ARoutineThatEndsBeforeItsLoadRentsNothing) {
    World w;
    auto* stopped = GameObject::Create("stopped")->AddComponent<TestVfxPlayer>();
    auto* destroyed = GameObject::Create("destroyed")->AddComponent<TestVfxPlayer>();
    auto* kept = GameObject::Create("kept")->AddComponent<TestVfxPlayer>();
    int calls = 0;
    auto count = [&](VfxPoolObject<>* effect) {
        ++calls;
        effect->Play();
    };
    for (auto* player : {stopped, destroyed, kept})
        player->Init();
    auto handle = stopped->StartCoroutine(stopped->PlayVfxWithCallback(kDead, count));
    destroyed->StartCoroutine(destroyed->PlayVfxWithCallback(kDead, count));
    kept->StartCoroutine(kept->PlayVfxWithCallback(kDead, count));
    // Both the stop and the destruction come before any frame, so the loads are still open. A copy
    // rented for either routine would have nobody to play it and would stay rented, which the
    // count by name below would show.
    stopped->StopCoroutine(handle);
    Engine::Object::Destroy(destroyed->gameObject());
    w.Frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w.Named("Dead(Clone)-rented"), 1u) << "only the routine that saw its load through rented a copy";
}

// How each kind counts as playing and alive.
TEST(PooledEffectKindsTest, PlayingAndAliveFollowTheKindsComponent) {
    struct Case {
        const char* name;
        std::function<VfxPoolObject<>*(GameObject*)> make;
        bool play;
        bool playing;
        bool alive;
    };
    auto particle = [](GameObject* go, bool withSystem) -> VfxPoolObject<>* {
        auto* effect = go->AddComponent<Effects::ParitclePoolObject>();
        if (withSystem) {
            auto* system = go->AddComponent<Render::ParticleSystem>();
            system->playOnAwake = false;
            system->loop = false;
            system->duration = 1.0f;
            system->startLifetime = 0.5f;
            effect->particle.Reset(system);
        }
        return effect;
    };
    auto graph = [](GameObject* go) -> VfxPoolObject<>* {
        auto* effect = go->AddComponent<Effects::VisualEffectPoolObject>();
        auto* vfx = go->AddComponent<Render::VisualEffect>();
        vfx->playOnAwake = false;
        effect->visualEffect.Reset(vfx);
        return effect;
    };
    auto animated = [](GameObject* go, int animator) -> VfxPoolObject<>* {
        auto* effect = go->AddComponent<Effects::AnimationPoolObject>();
        if (animator > 0) {
            auto* anim = go->AddComponent<Anim::Animator>();
            anim->SetRuntimeAnimatorController(
                Anim::AnimationSystem::Of(*go->GetRuntime()).LoadController("animation/effects/Play.controller.json"));
            effect->anim.Reset(anim);
        }
        return effect;
    };
    // The kinds differ when their component is absent: a particle effect is then not alive, so its
    // play routine can end, while an animated one is alive though not playing, and waits for Stop.
    std::vector<Case> cases = {
        {"particle without a system", [&](GameObject* go) { return particle(go, false); }, true, false, false},
        {"particle not played", [&](GameObject* go) { return particle(go, true); }, false, false, false},
        {"particle played", [&](GameObject* go) { return particle(go, true); }, true, true, true},
        {"graph not played", graph, false, false, false},
        {"graph played", graph, true, true, true},
        {"animation without an animator", [&](GameObject* go) { return animated(go, 0); }, true, false, true},
        {"animation with its animator", [&](GameObject* go) { return animated(go, 1); }, true, true, true},
    };
    for (const auto& c : cases) {
        // A fresh world per case, so no effect or routine from an earlier case can touch this one.
        World w;
        // Set up inactive, as a template is, so nothing plays on its own when it wakes.
        auto* go = GameObject::Create(c.name);
        go->SetActive(false);
        auto* effect = c.make(go);
        go->SetActive(true);
        if (c.play)
            effect->Play();
        w.Frame();
        EXPECT_EQ(effect->IsPlaying(), c.playing) << c.name;
        EXPECT_EQ(effect->IsAlive(), c.alive) << c.name;
    }
    // A disabled animator is not alive, so the play routine ends.
    World w;
    auto* disabled = GameObject::Create("disabled");
    auto* effect = animated(disabled, 1);
    effect->Play();
    w.Frame();
    // IsAlive changes at once, but the routine can notice only when it next runs, so it gets two
    // frames to end.
    static_cast<Effects::AnimationPoolObject*>(effect)->anim->SetEnabled(false);
    EXPECT_FALSE(effect->IsAlive());
    w.Frames(2);
    EXPECT_FALSE(effect->IsPlayRoutineRunning());
}

TEST(PooledEffectLifetimeTest, AFinishedParticleEffectIsBackInItsPoolWithinAFrameOfItsDeath) {
    World w;
    VfxLoader loader;
    auto* container = GameObject::Create("container");
    auto copy = w.Await(loader.LoadVfx(kDead));
    ASSERT_TRUE(copy);
    auto* particle = static_cast<Effects::ParitclePoolObject*>(copy.Get())->particle.Get();
    ASSERT_NE(particle, nullptr);
    // Two seconds with no extra particle lifetime make the effect live for about 120 frames; the
    // lower limit of 115 below leaves a few frames of room.
    particle->duration = 2.0f;
    particle->startLifetime = 0.0f;
    copy->SetParent(&container->transform());
    copy->Play();
    int diedAt = -1;
    for (int frame = 0; frame < 300 && diedAt < 0; ++frame) {
        w.Frame();
        if (!particle->IsAlive())
            diedAt = frame;
    }
    ASSERT_GE(diedAt, 115) << "alive for its two seconds";
    // The play routine may have had its turn before the particles died in that frame; it then
    // returns the copy in the next one.
    if (copy->IsRented())
        w.Frame();
    EXPECT_FALSE(copy->IsRented());
    EXPECT_FALSE(copy->gameObject()->activeSelf());
    // Going back undoes what happened while rented: the copy is inactive, renamed and detached
    // from the container, so destroying the container later cannot take the pooled copy with it.
    EXPECT_EQ(copy->transform().parent(), nullptr);
    EXPECT_EQ(copy->gameObject()->name(), "Dead(Clone)-free");
    // The next call reuses it.
    EXPECT_EQ(w.Await(loader.LoadVfx(kDead)).Get(), copy.Get());
}

TEST(PooledEffectLifetimeTest, StopOnAnEffectOutsideAPoolOnlyStopsIt) {
    World w;
    auto* parent = GameObject::Create("parent");
    auto* go = GameObject::Create("placed", &parent->transform());
    go->SetActive(false);
    auto* effect = go->AddComponent<Effects::ParitclePoolObject>();
    auto* system = go->AddComponent<Render::ParticleSystem>();
    system->playOnAwake = false;
    effect->particle.Reset(system);
    go->SetActive(true);
    effect->Play();
    w.Frame();
    // A copy rented from a loader would be switched off and given back here. This one belongs to
    // no pool, so it stops emitting and ends its routine but stays active in its place under the
    // parent.
    effect->Stop();
    EXPECT_FALSE(system->isEmitting());
    EXPECT_FALSE(effect->IsPlayRoutineRunning());
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform().parent(), &parent->transform());
}

TEST(PooledEffectLifetimeTest, AnAnimatedEffectWithoutAnimatorWaitsUntilStopped) {
    World w;
    VfxLoader loader;
    auto copy = w.Await(loader.LoadVfx(kReaperGhost));
    ASSERT_TRUE(copy);
    // With no animator to tell when the animation is over, the effect counts as alive, so 120
    // frames pass without its return. Stop then gives it back within the call itself, with no
    // frame needed.
    static_cast<Effects::AnimationPoolObject*>(copy.Get())->anim.Reset();
    copy->Play();
    w.Frames(120);
    EXPECT_TRUE(copy->IsRented());
    EXPECT_TRUE(copy->IsPlayRoutineRunning());
    copy->Stop();
    EXPECT_FALSE(copy->IsRented());
    EXPECT_FALSE(copy->gameObject()->activeSelf());
}

TEST(CustomVfxControllerTest, TheReaperGhostShowsUnderItsParentUntilHidden) {
    World w;
    auto* owner = GameObject::Create("owner");
    auto* parent = GameObject::Create("parent", &owner->transform());
    parent->SetLayer(10);
    auto* custom = owner->AddComponent<Effects::CustomVfxController>();
    // The address list and the parent list are read side by side by one index. Index 1 picks the
    // ghost and its parent; the entry at 0 is a filler, so using the wrong index would not show
    // the ghost.
    custom->assetNameList = {"unused", kReaperGhost};
    custom->parentList = {Engine::Ref<GameObject>(parent), Engine::Ref<GameObject>(parent)};
    custom->reaperGhostIndex = 1;
    w.Frame();
    custom->ReaperGhostShow();
    w.Frames(5);
    ASSERT_EQ(custom->CurrentVfxObjects().size(), 1u);
    auto ghost = custom->CurrentVfxObjects()[0];
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->transform().parent(), &parent->transform());
    EXPECT_EQ(ghost->gameObject()->layer(), 10);
    EXPECT_TRUE(ghost->IsPlaying());
    custom->ReaperGhostHide();
    EXPECT_FALSE(ghost->IsRented());

    // Two entries make 0 and 1 the valid indexes, so 2 is the first one past the end. The slot for
    // the shown effect is still there, but empty.
    custom->reaperGhostIndex = 2;
    custom->ReaperGhostShow();
    w.Frames(5);
    EXPECT_FALSE(custom->CurrentVfxObjects()[0]) << "an index outside the lists shows nothing";
}

TEST(ShaderParamTest, ADashMaterialTakesTheMaskOnlyFromACelShadingMaterialWithCustomColours) {
    using Effects::ShaderParam;
    struct Case {
        const char* shader;
        float customColour;
        bool copied;
    };
    // Both conditions are needed: the second case fails on the custom colour switch, the third on
    // the shader. The main texture is carried over in all three.
    for (const Case& c : {Case{ShaderParam::CelShadingBase::Name, 1.0f, true},
                          Case{ShaderParam::CelShadingBase::Name, 0.0f, false},
                          Case{"Universal Render Pipeline/Lit", 1.0f, false}}) {
        Render::Material source(c.shader);
        auto main = std::make_shared<Render::Texture>();
        auto mask = std::make_shared<Render::Texture>();
        source.SetTexture(ShaderParam::Texture_Main, main);
        source.SetTexture(ShaderParam::CelShadingBase::Texture_Mask, mask);
        source.SetFloat(ShaderParam::CelShadingBase::Bool_EnableCustomColor, c.customColour);
        source.SetColor(ShaderParam::CelShadingBase::Color_MaskG, Render::Color(0.2f, 0.4f, 0.6f, 1.0f));
        source.SetFloat(ShaderParam::CelShadingBase::Float_ColorPower, 3.0f);
        auto dash = ShaderParam::DashShader::ConvertFromCelshadeBase(source);
        EXPECT_EQ(dash->shader()->name, ShaderParam::DashShader::Name);
        EXPECT_EQ(dash->GetTexture(ShaderParam::DashShader::Texture_Main), main);
        EXPECT_EQ(dash->GetTexture(ShaderParam::DashShader::Texture_Mask) == mask, c.copied) << c.shader;
        // When nothing is copied, the dash material keeps its starting values: power 0, a green
        // part of 1 and custom colours off.
        EXPECT_EQ(dash->GetFloat(ShaderParam::DashShader::Float_ColorPower), c.copied ? 3.0f : 0.0f);
        EXPECT_EQ(dash->GetColor(ShaderParam::DashShader::Color_MaskG).g, c.copied ? 0.4f : 1.0f);
        EXPECT_EQ(dash->GetFloat(ShaderParam::DashShader::Bool_EnableCustomColor), c.copied ? 1.0f : 0.0f);
    }
}

}  // namespace
}  // namespace EffectsTest

namespace EffectsTest {
namespace {

// Every effect template the game plays loads as a pooled effect and plays to its end.
TEST(EffectDataTest, EveryCataloguedEffectIsAPooledEffectThatPlays) {
    World w;
    std::ifstream file(std::string(HUSHLING_DATA_DIR) + "/catalog.json");
    auto catalogue = nlohmann::json::parse(file);
    std::vector<std::string> addresses;
    for (const auto& entry : catalogue["entries"])
        if (entry.value("path", "").starts_with("effects/"))
            addresses.push_back(entry["address"]);
    // Keeps the test from passing on an empty or shortened list, where the loop below would check
    // little or nothing.
    ASSERT_GE(addresses.size(), 18u);
    VfxLoader loader;
    for (const auto& address : addresses) {
        auto copy = w.Await(loader.LoadVfx(address));
        ASSERT_TRUE(copy) << address;
        copy->Play();
        w.Frames(3);
        bool animated = dynamic_cast<Effects::AnimationPoolObject*>(copy.Get()) != nullptr;
        EXPECT_TRUE(copy->IsPlaying()) << address;
        // Animated effects are stopped by hand. The others must end by themselves within the 123
        // frames run here, about two seconds, and return to the pool.
        if (animated)
            copy->Stop();
        w.Frames(120);
        EXPECT_FALSE(copy->IsRented()) << address << " is back in its pool";
    }
}

}  // namespace
}  // namespace EffectsTest
