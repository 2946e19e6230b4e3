/*
 * Checks how combining meshes joins their bones, weights and bind poses. A helper builds small
 * triangles with or without bones, and the tests combine them and compare the resulting arrays.
 * Bone indices are local to each source, so they have to be rewritten for the joint bone list,
 * which is matched by name.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/Mesh.h"

namespace {

using Korvel::Engine::Matrix4x4;
using Korvel::Engine::Vector3;
using Korvel::Platform::Render::BoneWeight;
using Korvel::Platform::Render::CombineInstance;
using Korvel::Platform::Render::Mesh;

// A triangle on its own bones: each vertex fully on the bone of the same index (modulo the bone count).
std::shared_ptr<Mesh> Triangle(std::vector<std::string> bones, float poseY) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->SetTriangles({0, 1, 2}, 0);
    // The test for empty bones also guards the modulo below against zero. With two bones the
    // vertices go to bones 0, 1, 0.
    for (int v = 0; v < 3 && !bones.empty(); ++v) {
        BoneWeight w;
        w.boneIndex[0] = v % static_cast<int>(bones.size());
        w.weight[0] = 1;
        mesh->boneWeights.push_back(w);
    }
    for (size_t b = 0; b < bones.size(); ++b)
        mesh->bindposes.push_back(Matrix4x4::Translate({0, -poseY - static_cast<float>(b), 0}));
    // The list is moved away last because the loops above still need its size.
    mesh->boneNames = std::move(bones);
    return mesh;
}

TEST(SkinnedCombine, WeightsFollowTheirBonesByNameIntoOneBoneList) {
    // Both skinned meshes have a "Head", at index 1 in the first and index 0 in the second, with
    // bind pose heights of -1 and -10. The plain mesh sits between them to show that it does not
    // shift the weights.
    auto a = Triangle({"Hips", "Head"}, 0);
    auto b = Triangle({"Head", "Hand"}, 10);
    auto plain = Triangle({}, 0);
    Mesh combined;
    combined.CombineMeshes({{a, 0, Matrix4x4::identity}, {plain, 0, Matrix4x4::identity}, {b, 0, Matrix4x4::identity}},
                           false, false);
    EXPECT_EQ(combined.subMeshCount(), 3);
    EXPECT_EQ(combined.boneNames, (std::vector<std::string>{"Hips", "Head", "Hand"}));
    ASSERT_EQ(combined.bindposes.size(), 3u);
    // "Head" keeps the bind pose it came with first.
    EXPECT_FLOAT_EQ(combined.bindposes[1].MultiplyPoint3x4(Vector3{0, 0, 0}).y, -1.0f);
    ASSERT_EQ(combined.boneWeights.size(), 9u);
    std::vector<int> bones;
    std::vector<float> weights;
    for (const auto& w : combined.boneWeights) {
        bones.push_back(w.boneIndex[0]);
        weights.push_back(w.weight[0]);
    }
    // The second skinned mesh has local bones 0, 1, 0, meaning Head, Hand, Head, which become 1,
    // 2, 1 in the joint list. The plain triangle still fills three entries, with weight 0, so
    // weights stay in step with vertices.
    EXPECT_EQ(bones, (std::vector<int>{0, 1, 0, 0, 0, 0, 1, 2, 1}));
    EXPECT_EQ(weights, (std::vector<float>{1, 1, 1, 0, 0, 0, 1, 1, 1})) << "the unskinned entry gets no weights";
}

// If no source has bones, the weight list stays empty instead of being filled with zeros.
TEST(SkinnedCombine, UnskinnedSourcesGiveNoWeights) {
    Mesh combined;
    combined.CombineMeshes({{Triangle({}, 0), 0, Matrix4x4::identity}}, true, true);
    EXPECT_TRUE(combined.boneWeights.empty());
    EXPECT_TRUE(combined.boneNames.empty());
}

}  // namespace
