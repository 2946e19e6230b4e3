/*
 * Tests small helpers built on the render and animation components: a flat plane mesh, a reset of
 * animator triggers, an eased progress bar and a mesh combiner. Each helper is given hand-made
 * input and judged by the mesh, parameters or material values it leaves behind. The progress bar
 * depends on passing time, so its test steps frames between calls; the others are checked right
 * after the call.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "game/core/utilities/AnimatorExtension.h"
#include "game/core/utilities/CombineMeshHelper.h"
#include "game/core/utilities/SimpleMesh.h"
#include "game/core/utilities/SmoothShaderProgressBar.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Render;
using namespace Korvel::Hushling::Utilities;
using namespace RenderTest;

// Corners are plus or minus half the size, less the pivot. For size 4 and pivot (1, 0.5, -1),
// corner 0 is (-2, 0, -2) minus the pivot, which is (-3, -0.5, -1).
TEST(SimpleMeshPlan, CornersFollowSizeAndPivot) {
    auto mesh = SimpleMesh::Plan(2, {0, 0, 0});
    EXPECT_EQ(mesh->vertices().size(), 4u);
    const Vector3 corners[] = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Approximately(mesh->vertices()[i], corners[i], 1e-6f)) << i;
    // Both triangles wind the same way, with edge cross products along +y, so the two halves of
    // the plane face the same side. Swapping two indices would turn one half over.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int>{0, 3, 1, 0, 2, 3}));
    auto shifted = SimpleMesh::Plan(4, {1, 0.5f, -1});
    EXPECT_TRUE(Approximately(shifted->vertices()[0], {-3, -0.5f, -1}, 1e-6f));
    EXPECT_TRUE(Approximately(shifted->vertices()[3], {1, -0.5f, 3}, 1e-6f));
}

// No frame runs between setting and resetting, so the controller cannot use up the trigger through
// a transition first. The bool has to survive, and a null animator has to be accepted.
TEST(AnimatorExtensionReset, ResetsEveryTriggerAndNothingElse) {
    World world;
    auto* animator = GameObject::Create("A")->AddComponent<Korvel::Platform::Animation::Animator>();
    animator->SetRuntimeAnimatorController(Controller());
    animator->SetTrigger("go");
    animator->SetBool("flag", true);
    AnimatorExtension::ResetAllTriggers(animator);
    AnimatorExtension::ResetAllTriggers(nullptr);
    EXPECT_FALSE(animator->GetBool("go"));
    EXPECT_TRUE(animator->GetBool("flag"));
}

// A new target starts an ease lasting the duration, and repeating that target must not restart it,
// or a caller setting it every frame would never arrive. Five frames, 1.25 s, pass after the first
// SetValue, which is more than the 1 s duration.
TEST(SmoothShaderProgressBarMove, EasesToTheTargetAndAZeroDurationJumps) {
    World world;
    GameObject* object = GameObject::Create("Bar");
    auto* bar = object->AddComponent<SmoothShaderProgressBar>();
    bar->barMaterial = std::make_shared<Material>("Bar");
    bar->duration = 1.0f;
    world.Frames(1);
    bar->SetValue(1.0f);
    float start = bar->StartTime();
    world.Frames(1);
    bar->SetValue(1.0f);
    EXPECT_FLOAT_EQ(bar->StartTime(), start) << "the same target keeps its start time";
    world.Frames(3);
    EXPECT_GT(bar->Value(), 0.0f);
    EXPECT_FLOAT_EQ(bar->barMaterial->GetFloat("_ProgressBar"), bar->Value());
    world.Frames(1);
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f) << "t reached 1";

    // With a zero duration there is no time to ease over, so one frame has to bring the bar to its
    // target.
    bar->duration = 0.0f;
    bar->SetValue(0.25f);
    world.Frames(1);
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    EXPECT_FLOAT_EQ(bar->barMaterial->GetFloat("_ProgressBar"), 0.25f) << "no NaN from 0/0";
    // The material is checked without running a frame, so this call has to write the property
    // itself.
    bar->SetValueImmediately(0.6f);
    EXPECT_FLOAT_EQ(bar->barMaterial->GetFloat("_ProgressBar"), 0.6f);
}

// Two sub-meshes of a skinned body and one plain hat are combined relative to a moved and scaled
// parent, first kept apart and then merged. The materials have to come out in the same order as
// the sub-meshes.
TEST(CombineMeshHelperCombine, SkinnedAndPlainSourcesPlacedFromTheParentWithTheirMaterials) {
    World world;
    GameObject* parent = GameObject::Create("Parent");
    parent->transform().SetPosition({1, 0, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    auto* helper = parent->AddComponent<CombineMeshHelper>();

    GameObject* body = GameObject::Create("Body");
    body->transform().SetPosition({1, 0, 3});
    body->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // ignored: only the position counts
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    // The quad is copied to give it a second sub-mesh, so that each of the two skin materials has
    // one to go with.
    auto skinMesh = std::make_shared<Mesh>(*Mesh::CreatePrimitive(MeshKind::Quad));
    skinMesh->SetTriangles({0, 1, 2}, 1);
    skin->SetSharedMesh(skinMesh);
    auto skinA = std::make_shared<Material>("Skin A");
    auto skinB = std::make_shared<Material>("Skin B");
    skin->SetSharedMaterials({skinA, skinB});

    GameObject* hat = GameObject::Create("Hat");
    auto* filter = hat->AddComponent<MeshFilter>();
    filter->SetSharedMesh(Mesh::CreatePrimitive(MeshKind::Quad));
    auto hatMaterial = std::make_shared<Material>("Hat");
    hat->AddComponent<MeshRenderer>()->SetSharedMaterial(hatMaterial);

    GameObject* locked = GameObject::Create("Locked");
    auto* lockedFilter = locked->AddComponent<MeshFilter>();
    auto unreadable = std::make_shared<Mesh>(*Mesh::CreatePrimitive(MeshKind::Box));
    unreadable->isReadable = false;
    lockedFilter->SetSharedMesh(unreadable);

    // The hook returns a renamed copy, so the suffix in the results proves that it ran and the
    // source materials keep their names.
    helper->OnTransferToNewShader = [](std::shared_ptr<Material> m) {
        auto copy = std::make_shared<Material>(*m);
        copy->name += " (cel)";
        return copy;
    };
    helper->CombineSkinMeshsAndMeshs({skin}, {filter, lockedFilter}, &parent->transform(), false, true);
    auto mesh = helper->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->subMeshCount(), 3) << "two skinned sub-meshes and the hat; the locked mesh skipped";
    // Each of the three entries brings all 4 quad vertices, so the body's vertices appear twice,
    // once per sub-mesh: 4 + 4 + 4 = 12.
    EXPECT_EQ(mesh->vertexCount(), 12);
    // Body: offset (0, 0, 3), scaled by 2 and not turned: the quad's corner (-0.5, -0.5, 0) lands at (-1, -1, 3).
    EXPECT_TRUE(Approximately(mesh->vertices()[0], {-1, -1, 3}, 1e-5f));
    ASSERT_EQ(helper->GetMaterials().size(), 3u);
    EXPECT_EQ(helper->GetMaterials()[0]->name, "Skin A (cel)");
    EXPECT_EQ(helper->GetMaterials()[2]->name, "Hat (cel)");

    // The fourth argument now asks for merging. The result replaces the earlier one: three
    // sub-meshes and materials become one each, drawn with the combiner's own shader.
    helper->CombineSkinMeshsAndMeshs({skin}, {filter}, &parent->transform(), true, true);
    EXPECT_EQ(helper->GetMesh()->subMeshCount(), 1);
    ASSERT_EQ(helper->GetMaterials().size(), 1u);
    EXPECT_EQ(helper->GetMaterials()[0]->shader()->name, CombineMeshHelper::combinedShader);
}
