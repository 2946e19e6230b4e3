/*
 * Checks that an observer on a transform is told once for each pose change of that transform or an
 * ancestor, and not for changes elsewhere. A chain of root, middle and leaf plus a separate tree
 * gives both cases, and a table of changes runs against one counter on the leaf.
 */
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Engine;

namespace {
struct Counter final : TransformObserver {
    int told = 0;
    void OnTransformChanged(Transform&) override { ++told; }
};
}  // namespace

TEST(TransformNotices, EveryPoseChangeOfTheTransformOrAnAncestorTellsItsObservers) {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope(runtime);
    Transform& root = GameObject::Create("root")->transform();
    Transform& middle = GameObject::Create("middle", &root)->transform();
    Transform& leaf = GameObject::Create("leaf", &middle)->transform();
    Transform& other = GameObject::Create("other")->transform();
    Counter counter;
    leaf.AddObserver(&counter);
    leaf.AddObserver(&counter);  // once is enough

    // The rows share one tree and run in order: after the leaf is reparented, moving the old
    // parent must count 0 and changing the new one 1, so rows can't be reordered freely.
    struct Change {
        const char* what;
        std::function<void()> apply;
        int expected;
    } changes[] = {
        {"own local position", [&] { leaf.SetLocalPosition({1, 0, 0}); }, 1},
        {"own world rotation", [&] { leaf.SetRotation(Quaternion::Euler(0, 30, 0)); }, 1},
        {"own scale", [&] { leaf.SetLocalScale({2, 2, 2}); }, 1},
        {"own euler angles", [&] { leaf.SetLocalEulerAngles({0, 10, 0}); }, 1},
        {"self-space rotate", [&] { leaf.Rotate({0, 5, 0}); }, 1},
        {"translate", [&] { leaf.Translate({0, 1, 0}); }, 1},
        {"grandparent moves", [&] { root.SetPosition({0, 5, 0}); }, 1},
        {"parent turns", [&] { middle.SetLocalRotation(Quaternion::Euler(10, 0, 0)); }, 1},
        {"an unrelated transform", [&] { other.SetPosition({3, 3, 3}); }, 0},
        {"reparented", [&] { leaf.SetParent(&other); }, 1},
        {"old parent moves", [&] { middle.SetPosition({9, 9, 9}); }, 0},
        {"new parent moves", [&] { other.SetLocalScale({3, 1, 1}); }, 1},
    };
    for (auto& change : changes) {
        // Reset before each change, so the count belongs to that change alone and is not a running
        // total.
        counter.told = 0;
        change.apply();
        EXPECT_EQ(counter.told, change.expected) << change.what;
    }
    leaf.RemoveObserver(&counter);
    counter.told = 0;
    other.SetPosition({0, 0, 0});
    leaf.SetLocalPosition({0, 0, 0});
    EXPECT_EQ(counter.told, 0) << "removed observers hear nothing";
}
