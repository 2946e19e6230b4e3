/*
 * Dresses skeletons through AvatarFactory inside a headless runtime and checks the combined mesh,
 * the attached extras, the log and what stays alive afterwards. AvatarWorld owns the runtime, the
 * log capture and the registered asset manager, and drives the factory's tasks by stepping frames.
 * The tests go through its Skeleton and Dress helpers when a dressing should finish, and call the
 * factory directly when a task must fault or overlap another. The fixtures supply small parts with
 * known faults, while the last test uses the game's own data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/players/avatar/AvatarAdditionalPart.h"
#include "game/players/avatar/AvatarFactory.h"
#include "game/players/avatar/AvatarSkeleton.h"
#include "platform/animation/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {

namespace Engine = Korvel::Engine;
using Korvel::Hushling::Avatar::AvatarAdditionalPart;
using Korvel::Hushling::Avatar::AvatarFactory;
using Korvel::Hushling::Avatar::AvatarSkeleton;
using Korvel::Platform::Render::SkinnedMeshRenderer;
using Korvel::Utilities::SharedContext;
using List = std::vector<std::string>;

// A runtime over a data folder with the asset manager the game registers.
struct AvatarWorld {
    // The default folder holds the test fixtures; the game's data folder is passed in for the real
    // templates.
    explicit AvatarWorld(const char* data = HUSHLING_AVATAR_FIXTURES)
        : runtime(nullptr, Engine::RuntimeOptions{.dataDirectory = data, .echoLog = false}) {}
    // The member order matters. Scope and log capture refer to the runtime, and the registration
    // holds the address of the asset manager, so they are declared after what they use and are
    // destroyed before it.
    Engine::Runtime runtime;
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log{runtime.Logs()};
    Korvel::AssetManagement::AssetManager assets{std::make_unique<Korvel::AssetManagement::AddressableService>()};
    SharedContext::Registration registration = SharedContext::Register<Korvel::AssetManagement::AssetManager>(&assets);

    // Steps the runtime until the task completes, for at most 120 frames or two simulated seconds;
    // a completed task costs no step. Result() rethrows what a faulted task threw, so tests that
    // expect a fault keep the task and do not pass it here.
    template <class T>
    T Await(Engine::Task<T> task) {
        for (int i = 0; i < 120 && !task.IsCompleted(); ++i)
            runtime.StepFor(1, 1.0 / 60);
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    // A failed instantiation gives an empty reference, which the caller can test.
    Engine::Ref<AvatarSkeleton> Skeleton(const char* name = "Skel") {
        auto copy = Await(AvatarFactory::Instantiate(name));
        return Engine::Ref<AvatarSkeleton>(copy ? copy->GetComponent<AvatarSkeleton>() : nullptr);
    }
    Engine::Ref<AvatarSkeleton> Dress(Engine::Ref<AvatarSkeleton> skeleton, List parts, List extras) {
        return Await(AvatarFactory::SetupAvatar(skeleton, parts, extras));
    }
    // Counts by exact name over the whole runtime, so it also finds copies that no longer hang on
    // a skeleton.
    size_t LiveNamed(const std::string& name) const {
        size_t n = 0;
        for (auto* go : runtime.AllGameObjects())
            n += go->name() == name ? 1 : 0;
        return n;
    }
};

// The pointer lasts only until the next successful dressing, which replaces the renderer. It is
// null when the container has none.
SkinnedMeshRenderer* RendererOf(AvatarSkeleton& skeleton) {
    return skeleton.MeshContainer()->GetComponent<SkinnedMeshRenderer>();
}
std::vector<std::string> MaterialNames(SkinnedMeshRenderer& renderer) {
    std::vector<std::string> names;
    for (const auto& m : renderer.sharedMaterials())
        names.push_back(m->name);
    return names;
}
// An empty bone slot is shown as "-", so that the positions still line up with the bone indices in
// the weights.
std::vector<std::string> BonePaths(SkinnedMeshRenderer& renderer) {
    std::vector<std::string> paths;
    for (const auto& bone : renderer.bones)
        paths.push_back(bone ? bone->transform().GetPath() : "-");
    return paths;
}

TEST(AvatarCombine, PartsBecomeOneRendererInPartOrder) {
    AvatarWorld world;
    auto skeleton = world.Skeleton();
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->gameObject()->name(), "Skel") << "copies carry the asset name exactly";
    auto dressed = world.Dress(skeleton, {"PHat", "PUpper", "PLower"}, {});
    // The factory answers the skeleton it was given and makes no second one.
    ASSERT_EQ(dressed, skeleton);
    auto* renderer = RendererOf(*skeleton);
    ASSERT_NE(renderer, nullptr);
    auto mesh = renderer->sharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->subMeshCount(), 3);
    EXPECT_EQ(MaterialNames(*renderer), (List{"PHat-0", "PUpper-0", "PLower-0"}));
    // The hat's triangles come first: its vertices are the first four.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // The third part's local indices 0, 1, 2, 0, 2, 3 are shifted by 8, as the hat and the upper
    // body bring four vertices each.
    EXPECT_EQ(mesh->GetTriangles(2), (std::vector<int>{8, 9, 10, 8, 10, 11}));
    // Bones by name under the skeleton: the later "Head" wins; "Ghost" is not in the skeleton and is dropped, and
    // with it the weights on it.
    EXPECT_EQ(BonePaths(*renderer), (List{"Skel/Root/Hips/Spine/Head", "Skel/Root/Hips", "Skel/Root"}));
    EXPECT_EQ(mesh->boneNames, (List{"Head", "Hips", "Root"}));
    // Three parts of four vertices, with one weight entry per vertex.
    ASSERT_EQ(mesh->boneWeights.size(), 12u);
    // The indices point into the merged bone list checked above and no longer into the part's own.
    EXPECT_EQ(mesh->boneWeights[0].boneIndex[0], 0);  // hat on Head
    EXPECT_EQ(mesh->boneWeights[4].boneIndex[0], 1);  // upper body on Hips
    EXPECT_EQ(mesh->boneWeights[8].boneIndex[0], 2);  // lower body on Root
    // Entry 1 belongs to Hips, the second name in the merged list.
    EXPECT_FLOAT_EQ(mesh->bindposes[1].m[13], 0.0f) << "the first bind pose of a name stays";
    EXPECT_TRUE(world.log.Contains("the bone \"Ghost\" of the part \"PUpper\""));
    EXPECT_EQ(renderer->rootBone.Get(), skeleton->RootBone()->gameObject());
    // The vertices keep their own place: no entry matrix is applied.
    EXPECT_FLOAT_EQ(mesh->vertices()[1].x, 1.0f);

    // Re-dressing replaces the renderer at once: one renderer, the new parts.
    Engine::Ref<SkinnedMeshRenderer> old(renderer);
    // The Ref taken just before follows the renderer's lifetime, which the raw pointer can't do;
    // that pointer must not be used from here on.
    world.Dress(skeleton, {"PTwoSub"}, {});
    auto renderers = skeleton->MeshContainer()->GetComponents<SkinnedMeshRenderer>();
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_FALSE(old) << "the old renderer is gone at once, not at the frame's end";
    // Submeshes are counted by source submesh and not by part: this single part brings two, each
    // with its own material.
    EXPECT_EQ(renderers[0]->sharedMesh()->subMeshCount(), 2);
    EXPECT_EQ(MaterialNames(*renderers[0]), (List{"PTwoSub-0", "PTwoSub-1"}));
    // Dressing must leave the skeleton's animator running.
    EXPECT_TRUE(skeleton->gameObject()->GetComponent<Korvel::Platform::Animation::Animator>()->enabled());
}

// A part that is listed but faulty costs only itself. That differs from an address the catalogue
// doesn't know, which stops the whole dressing.
TEST(AvatarCombine, FaultyPartsAreLeftOutAndTheRestIsBuilt) {
    struct Case {
        const char* name;
        List parts;
        int subMeshes;
        const char* logged;
    };
    std::vector<Case> cases = {
        {"a part whose load fails", {"PHat", "PBroken", "PLower"}, 2, "\"PBroken\" did not load"},
        {"a part without a skinned renderer", {"PHat", "PNoRenderer"}, 1, "\"PNoRenderer\" has no skinned-mesh"},
        {"fewer than three parts", {"PLower"}, 1, nullptr},
    };
    for (const auto& c : cases) {
        // A new world per case keeps one case's log from satisfying the next.
        AvatarWorld world;
        auto skeleton = world.Skeleton();
        world.Dress(skeleton, c.parts, {});
        auto* renderer = RendererOf(*skeleton);
        ASSERT_NE(renderer, nullptr) << c.name;
        EXPECT_EQ(renderer->sharedMesh()->subMeshCount(), c.subMeshes) << c.name;
        // A null text marks a case in which nothing is faulty, so no message is looked for.
        if (c.logged != nullptr)
            EXPECT_TRUE(world.log.Contains(c.logged)) << c.name;
    }
}

// Unknown addresses are tried once among the parts and once among the extras; either must refuse
// the dressing before anything on the figure changes.
TEST(AvatarCombine, AnAddressOutsideTheCatalogueKeepsTheFigureAsItWas) {
    AvatarWorld world;
    auto skeleton = world.Skeleton();
    world.Dress(skeleton, {"PHat", "PUpper", "PLower"}, {"XA"});
    auto* before = RendererOf(*skeleton);
    world.Dress(skeleton, {"PHat", "../secret", "PLower"}, {});
    world.Dress(skeleton, {"PHat"}, {"NotThere"});
    // The same pointer proves that the renderer was neither rebuilt nor replaced, although two of
    // the three requested parts were valid.
    EXPECT_EQ(RendererOf(*skeleton), before);
    // The extra from the first dressing is still attached, even though the second call asked for
    // none.
    EXPECT_EQ(skeleton->AdditionalParts().size(), 1u);
    EXPECT_TRUE(world.log.Contains("\"NotThere\" is not in the catalogue"));
    EXPECT_TRUE(world.log.Contains("\"../secret\""));
}

TEST(AvatarCombine, CallerAndContentFaultsReachTheCaller) {
    AvatarWorld world;
    auto bare = world.Skeleton("SkelNoAnimator");
    ASSERT_TRUE(bare);
    // The task is kept rather than awaited through the helper, which would rethrow its exception.
    auto noAnimator = AvatarFactory::SetupAvatar(bare, List{"PHat"}, List{});
    world.runtime.StepFor(2, 1.0 / 60);
    EXPECT_TRUE(noAnimator.IsFaulted());
    auto skeleton = world.Skeleton();
    // A missing list is not an empty one: it faults the task at once, with no step in between.
    auto noList = AvatarFactory::SetupAvatar(skeleton, std::nullopt, List{});
    EXPECT_TRUE(noList.IsFaulted());
    // The two types tell the faults apart: invalid_argument for a wrong call, runtime_error for
    // content that can't be dressed.
    EXPECT_THROW(noList.Result(), std::invalid_argument);
    EXPECT_THROW(noAnimator.Result(), std::runtime_error);

    // A whole avatar whose dressing fails is not left behind.
    auto avatar = AvatarFactory::GetAvatar<AvatarSkeleton>("SkelNoAnimator", List{"PHat"}, List{});
    world.runtime.StepFor(3, 1.0 / 60);
    // GetAvatar makes its own copy before dressing it, so it must also destroy that copy when the
    // dressing faults.
    ASSERT_TRUE(avatar.IsFaulted());
    EXPECT_EQ(world.LiveNamed("SkelNoAnimator"), 1u) << "only the bare copy made above";
}

TEST(AvatarExtras, HangOnTheirJointsWithLayerAndOverrides) {
    AvatarWorld world;
    auto skeleton = world.Skeleton();
    // Two of the four extras are usable. XTail has a type for which the skeleton offers no joint,
    // and XPlain lacks the component.
    world.Dress(skeleton, {"PHat"}, {"XA", "XB", "XTail", "XPlain"});
    const auto& extras = skeleton->AdditionalParts();
    ASSERT_EQ(extras.size(), 2u);
    Engine::Transform* hand = skeleton->gameObject()->transform().Find("Root/Hips/Hand_L");
    ASSERT_NE(hand, nullptr);
    for (const auto& part : extras) {
        ASSERT_TRUE(part);
        // Extras are parented to the joint itself, and the joint's layer must reach their children
        // as well as their top object.
        EXPECT_EQ(part->transform().parent(), hand) << part->gameObject()->name();
        EXPECT_EQ(part->gameObject()->layer(), hand->gameObject()->layer());
        EXPECT_EQ(part->transform().GetChild(0)->gameObject()->layer(), hand->gameObject()->layer());
    }
    // The order of the request is kept among the extras that remain.
    EXPECT_EQ(extras[0]->gameObject()->name(), "XA");
    EXPECT_EQ(extras[1]->gameObject()->name(), "XB");
    // With overrides: the template's local pose.
    auto& a = extras[0]->transform();
    // XA's values are local to the hand, so it moves and scales with the joint from this pose.
    EXPECT_NEAR(a.localPosition().y, 0.25f, 1e-4);
    EXPECT_NEAR(a.localEulerAngles().z, 45.0f, 1e-3);
    EXPECT_NEAR(a.localScale().x, 0.5f, 1e-4);
    // Without: the root bone's world position, its own world rotation and scale.
    auto& b = extras[1]->transform();
    // XB is compared in world space, because its parent is the hand while its place comes from the
    // root bone.
    Engine::Vector3 root = skeleton->RootBone()->position();
    EXPECT_NEAR((b.position() - root).Magnitude(), 0.0f, 1e-4);
    EXPECT_NEAR(b.eulerAngles().y, 30.0f, 1e-3);
    EXPECT_NEAR(b.lossyScale().x, 2.0f, 1e-4);
    // A type without a joint and a template without the component leave nothing behind.
    world.runtime.StepFor(1, 1.0 / 60);
    EXPECT_EQ(world.LiveNamed("XTail"), 0u);
    EXPECT_EQ(world.LiveNamed("XPlain"), 0u);
    EXPECT_TRUE(world.log.Contains("\"XPlain\" has no AvatarAdditionalPart"));

    // Re-dressing with an empty list takes the old extras off.
    world.Dress(skeleton, {"PHat"}, {});
    // The old extras are counted after one more step, unlike the renderer, which must be gone
    // immediately.
    world.runtime.StepFor(1, 1.0 / 60);
    EXPECT_TRUE(skeleton->AdditionalParts().empty());
    EXPECT_EQ(world.LiveNamed("XA") + world.LiveNamed("XB"), 0u);
}

TEST(AvatarDressings, TheLaterDressingWinsAndADestroyedSkeletonIsLeftAlone) {
    AvatarWorld world;
    auto skeleton = world.Skeleton();
    // Both dressings start before the runtime steps, so they overlap on one skeleton.
    auto older = AvatarFactory::SetupAvatar(skeleton, List{"PHat", "PUpper", "PLower"}, List{"XA"});
    auto newer = AvatarFactory::SetupAvatar(skeleton, List{"PTwoSub"}, List{"XB"});
    // The newer one is awaited first. The older must still complete without a fault although its
    // result is discarded.
    world.Await(newer);
    world.Await(older);
    world.runtime.StepFor(1, 1.0 / 60);
    auto* renderer = RendererOf(*skeleton);
    EXPECT_EQ(MaterialNames(*renderer), (List{"PTwoSub-0", "PTwoSub-1"}));
    ASSERT_EQ(skeleton->AdditionalParts().size(), 1u);
    EXPECT_EQ(skeleton->AdditionalParts()[0]->gameObject()->name(), "XB");
    EXPECT_EQ(world.LiveNamed("XA"), 0u) << "the older dressing's copy is destroyed";

    auto doomed = world.Skeleton();
    // The skeleton is destroyed while this dressing is under way, so the extras it asked for have
    // nowhere to go.
    auto dressing = AvatarFactory::SetupAvatar(doomed, List{"PHat"}, List{"XA", "XB"});
    Engine::Object::Destroy(doomed->gameObject());
    world.Await(dressing);
    world.runtime.StepFor(1, 1.0 / 60);
    EXPECT_FALSE(doomed);
    EXPECT_EQ(world.LiveNamed("XA"), 0u) << "late copies are destroyed";
    // That one was attached to the first skeleton by the newer dressing.
    EXPECT_EQ(world.LiveNamed("XB"), 1u) << "only the live skeleton's extra remains";
}

TEST(GameAvatars, TheThreeTemplatesAreDressedFromTheGamesParts) {
    AvatarWorld world(HUSHLING_DATA_DIR);
    // One world serves the three templates, so the error count at the end covers them together.
    for (auto name :
         {AvatarFactory::genericSkeletonName, AvatarFactory::gameplayAvatarName, AvatarFactory::showcaseAvatarName}) {
        auto avatar = world.Await(AvatarFactory::GetAvatar<AvatarSkeleton>(
            std::string(name), List{"Cap01", "TShirt01", "Jeans01"}, List{"Backpack01", "ExplorerCompass01"}));
        ASSERT_TRUE(avatar) << name;
        EXPECT_EQ(avatar->gameObject()->name(), name);
        EXPECT_EQ(avatar->PartMap().size(), 12u) << name;
        auto* renderer = RendererOf(*avatar);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->sharedMesh()->subMeshCount(), 3);
        EXPECT_EQ(MaterialNames(*renderer), (List{"Cap01", "TShirt01", "Jeans01"}));
        // With the real parts no bone slot may be empty, as it would be if a part named a bone the
        // template lacks.
        for (const auto& bone : renderer->bones)
            EXPECT_TRUE(bone) << name;
        ASSERT_EQ(avatar->AdditionalParts().size(), 2u);
        EXPECT_EQ(avatar->AdditionalParts()[0]->gameObject()->name(), "Backpack01");
        EXPECT_EQ(avatar->AdditionalParts()[1]->gameObject()->name(), "ExplorerCompass01");
    }
    EXPECT_EQ(world.log.Count(Engine::LogSeverity::Error), 0u);
}

}  // namespace
