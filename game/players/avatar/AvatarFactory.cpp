/*
 * Builds avatars by copying a skeleton template and dressing it with parts. The public entry
 * points all lead to SetupAvatar, which checks the names, loads part templates and extra copies,
 * then hands the renderers to CombineMesh and the extras to the skeleton. CombineMesh gathers
 * materials, sub-meshes and bones, and CreateNewSkinnedMeshRenderer turns them into the
 * container's single renderer. Loading suspends the work, so the skeleton is checked again
 * afterwards and a ticket from BeginDressing tells whether a newer dressing has taken over.
 */
#include "game/players/avatar/AvatarFactory.h"

#include <exception>
#include <map>
#include <memory>
#include <stdexcept>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/players/avatar/AvatarAdditionalPart.h"
#include "platform/animation/Animator.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace Korvel::Hushling::Avatar {

using Engine::GameObject;
using Engine::Ref;
using Engine::Task;
using Platform::Render::CombineInstance;
using Platform::Render::Mesh;
using Platform::Render::SkinnedMeshRenderer;

namespace {

// Turns a missing registration into an error at the call, so callers can use the result without a
// null check.
AssetManagement::AssetManager& RequireAssetManager() {
    auto* manager = ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    if (manager == nullptr)
        throw std::logic_error("AvatarFactory: no asset manager is registered");
    return *manager;
}

// Every started task awaited in order: the results that came, and for each one that failed its reason (the
// others are still waited for, so no copy is left unaccounted).
struct Gathered {
    std::vector<Ref<GameObject>> objects;
    std::vector<std::string> errors;
};
Task<Gathered> GatherAll(std::vector<Task<Ref<GameObject>>> tasks) {
    Gathered gathered;
    // Both lists grow by one entry per task, failed or not, so index i in either belongs to task
    // i. SetupAvatar relies on this to name the part in its log lines. A null object with an empty
    // error means that the task ended normally but brought nothing.
    for (auto& task : tasks) {
        std::string error;
        Ref<GameObject> result;
        try {
            result = co_await task;
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown error";
        }
        gathered.objects.push_back(result);
        gathered.errors.push_back(std::move(error));
    }
    co_return gathered;
}

// Meant for copies only: loaded templates belong to the asset manager and must not be passed here.
void DestroyAll(const std::vector<Ref<GameObject>>& copies) {
    for (const auto& copy : copies)
        if (GameObject* live = copy.Get())
            Engine::Object::Destroy(live);
}

// The first renderer of the template that is switched on, on the root or below it (the template object itself is
// kept inactive by the asset manager, so only the template's own flags count).
SkinnedMeshRenderer* FirstActiveRenderer(GameObject& part) {
    SkinnedMeshRenderer* found = nullptr;
    part.VisitHierarchy(true, [&](const GameObject& go) {
        if (&go != &part && !go.activeSelf())
            return true;
        for (auto* renderer : go.GetComponents<SkinnedMeshRenderer>())
            if (renderer->enabled()) {
                found = renderer;
                return false;
            }
        return true;
    });
    return found;
}

// When the address is not found, the caller gets the cause through reason, which SetupAvatar puts
// in its log line.
bool InCatalogue(const std::string& address, std::string& reason) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr) {
        reason = "no runtime";
        return false;
    }
    return Platform::Assets::AssetSystem::Of(*runtime).Locate(address, &reason) != nullptr;
}

}  // namespace

Task<Ref<GameObject>> AvatarFactory::Instantiate(std::string assetName, Engine::Transform* container) {
    auto making = RequireAssetManager().Instantiate(assetName, container);
    Ref<GameObject> copy = co_await making;
    if (GameObject* live = copy.Get())
        live->SetName(assetName);
    co_return copy;
}

// Goes to the manager's service provider rather than to its Instantiate, because a part only lends
// its mesh and materials to the combined renderer and needs no copy.
Task<Ref<GameObject>> AvatarFactory::Load(std::string assetName) {
    auto* provider = RequireAssetManager().Provider();
    if (provider == nullptr)
        throw std::logic_error("AssetManager has no service provider");
    auto loading = provider->LoadTemplateObject(AssetManagement::AssetKey(assetName));
    Ref<GameObject> prototype = co_await loading;
    co_return prototype;
}

Task<Ref<GameObject>> AvatarFactory::GetAvatarObject(std::string name, PathList avatarPartPathList,
                                                     PathList avatarAdditionalPartList) {
    auto creating = Instantiate(name, nullptr);
    Ref<GameObject> avatar = co_await creating;
    // An empty copy is passed on as an empty result, not as an error, and GetAvatar turns it into
    // an empty reference too.
    if (!avatar)
        co_return avatar;
    // The first active skeleton of the avatar's object or its children.
    Ref<AvatarSkeleton> skeleton(avatar->GetComponentInChildren<AvatarSkeleton>(false));
    if (!skeleton)
        throw std::runtime_error("AvatarFactory: the template \"" + name + "\" has no AvatarSkeleton");
    auto dressing = SetupAvatar(skeleton, std::move(avatarPartPathList), std::move(avatarAdditionalPartList));
    std::exception_ptr failure;
    try {
        // Finishing without an error does not prove that the parts were applied: a name absent
        // from the catalogue ends the dressing early, and the avatar is returned with its
        // template's look.
        co_await dressing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Nobody receives an avatar whose dressing failed: the copy goes with the error.
        if (GameObject* live = avatar.Get())
            Engine::Object::Destroy(live);
        std::rethrow_exception(failure);
    }
    co_return avatar;
}

Task<Ref<AvatarSkeleton>> AvatarFactory::GetBaseAvatar(PathList avatarPartPathList, PathList avatarAdditionalPartList) {
    auto creating = Instantiate(std::string(genericSkeletonName), nullptr);
    Ref<GameObject> copy = co_await creating;
    // Here the skeleton must sit on the copy's root object, while GetAvatarObject also searches
    // the children. A copy that was not made ends in the same error as a template without the
    // component.
    Ref<AvatarSkeleton> skeleton(copy ? copy->GetComponent<AvatarSkeleton>() : nullptr);
    if (!skeleton)
        throw std::runtime_error("AvatarFactory: the template \"" + std::string(genericSkeletonName) +
                                 "\" has no AvatarSkeleton");
    auto dressing = SetupAvatar(skeleton, std::move(avatarPartPathList), std::move(avatarAdditionalPartList));
    Ref<AvatarSkeleton> dressed = co_await dressing;
    co_return dressed;
}

Task<Ref<AvatarSkeleton>> AvatarFactory::UpdateBaseAvatar(Ref<AvatarSkeleton> skeleton, PathList avatarPartPathList,
                                                          PathList avatarAdditionalPartList) {
    // Returns SetupAvatar's own task, so its errors reach the caller directly.
    return SetupAvatar(skeleton, std::move(avatarPartPathList), std::move(avatarAdditionalPartList));
}

Task<Ref<AvatarSkeleton>> AvatarFactory::SetupAvatar(Ref<AvatarSkeleton> skeleton, PathList avatarPartPathList,
                                                     PathList avatarAdditionalPartList) {
    if (!skeleton)
        throw std::invalid_argument("AvatarFactory: SetupAvatar without a skeleton");
    // The name is copied now because the log lines after the loads still need it, and reading it
    // through the skeleton then would depend on the skeleton being alive.
    const std::string owner = skeleton->gameObject()->name();
    auto* animator = skeleton->gameObject()->GetComponent<Platform::Animation::Animator>();
    if (animator == nullptr)
        throw std::runtime_error("AvatarFactory: the skeleton \"" + owner + "\" has no animator");
    if (!avatarPartPathList)
        throw std::invalid_argument("AvatarFactory: no part list to dress \"" + owner + "\" with");

    // Empty names are dropped before any load starts, which keeps this list in step with the
    // loads: {"a", "", "b"} becomes {"a", "b"}, so loads[1] and parts[1] both mean "b".
    std::vector<std::string> parts;
    for (const auto& path : *avatarPartPathList)
        if (!path.empty())
            parts.push_back(path);
    std::vector<std::string> extras;
    if (avatarAdditionalPartList)
        for (const auto& path : *avatarAdditionalPartList)
            if (!path.empty())
                extras.push_back(path);
    // This check must stay ahead of BeginDressing and the animator switch. A bad name then leaves
    // the animator running and does not cancel a dressing already in progress.
    for (const auto* list : {&parts, &extras})
        for (const auto& address : *list) {
            std::string reason;
            if (!InCatalogue(address, reason)) {
                Engine::Log::Error("AvatarFactory: \"" + owner + "\" keeps its look: the part \"" + address +
                                   "\" is not in the catalogue (" + reason + ")");
                co_return skeleton;
            }
        }

    const uint64_t dressing = skeleton->BeginDressing();
    // The raw animator pointer is good only until the first await; the reference shows afterwards
    // whether the component still exists.
    Ref<Platform::Animation::Animator> animatorRef(animator);
    animator->SetEnabled(false);

    std::vector<Task<Ref<GameObject>>> loads;
    for (const auto& path : parts)
        loads.push_back(Load(path));
    std::vector<Task<Ref<GameObject>>> copies;
    for (const auto& path : extras)
        copies.push_back(Instantiate(path, nullptr));
    auto loadingAll = GatherAll(std::move(loads));
    auto copyingAll = GatherAll(std::move(copies));
    // Up to this point only the animator has been switched off. The old mesh and extras stay in
    // place until both groups of loads have finished.
    Gathered loaded = co_await loadingAll;
    Gathered copied = co_await copyingAll;

    // The skeleton may have been destroyed during the awaits. The copies have no parent yet, so
    // nothing else would remove them.
    if (!skeleton) {
        DestroyAll(copied.objects);
        co_return skeleton;
    }
    // If dressing A starts and B follows on the same skeleton, A stops here whichever finishes
    // loading first. The animator is left off on purpose, since B rebinds it and turns it on when
    // it completes.
    if (!skeleton->IsLatestDressing(dressing)) {
        Engine::Log::Info("AvatarFactory: an older dressing of \"" + owner + "\" was superseded; dropped");
        DestroyAll(copied.objects);
        co_return skeleton;
    }

    // Nothing is awaited from here to the end, which is what makes the raw pointers below usable.
    // Adding an await would call for references and a repeat of the two checks above.
    std::vector<SkinnedMeshRenderer*> renderers;
    for (size_t i = 0; i < loaded.objects.size(); ++i) {
        GameObject* part = loaded.objects[i].Get();
        if (part == nullptr) {
            Engine::Log::Warning("AvatarFactory: the part \"" + parts[i] + "\" did not load (" +
                                 (loaded.errors[i].empty() ? std::string("no template") : loaded.errors[i]) +
                                 "); left out of \"" + owner + "\"");
            continue;
        }
        if (SkinnedMeshRenderer* renderer = FirstActiveRenderer(*part)) {
            // The template is kept inactive and never woke: its mesh and materials are built on first use.
            renderer->LoadStoredData();
            renderers.push_back(renderer);
        } else {
            Engine::Log::Error("AvatarFactory: the part template \"" + parts[i] +
                               "\" has no skinned-mesh renderer; left out of \"" + owner + "\"");
        }
    }
    // Runs even when no part gave a renderer: the old combined renderer is then replaced by one
    // without parts, not kept.
    CombineMesh(*skeleton, renderers);

    std::vector<AvatarAdditionalPart*> additional;
    for (size_t i = 0; i < copied.objects.size(); ++i) {
        GameObject* copy = copied.objects[i].Get();
        if (copy == nullptr) {
            Engine::Log::Warning("AvatarFactory: the extra part \"" + extras[i] + "\" was not made (" +
                                 (copied.errors[i].empty() ? std::string("no template") : copied.errors[i]) +
                                 "); left out of \"" + owner + "\"");
            continue;
        }
        if (auto* part = copy->GetComponent<AvatarAdditionalPart>()) {
            additional.push_back(part);
        } else {
            Engine::Log::Error("AvatarFactory: the extra part template \"" + extras[i] +
                               "\" has no AvatarAdditionalPart; its copy is destroyed");
            Engine::Object::Destroy(copy);
        }
    }
    skeleton->SetAdditionalParts(additional);

    // Comes after the mesh and the extras are in place, so that the rebind sees the finished
    // hierarchy.
    if (Platform::Animation::Animator* live = animatorRef.Get()) {
        live->Rebind();
        live->SetEnabled(true);
    }
    co_return skeleton;
}

AvatarSkeleton* AvatarFactory::CombineMesh(AvatarSkeleton& skeleton,
                                           const std::vector<SkinnedMeshRenderer*>& renderers) {
    std::map<std::string, GameObject*, std::less<>> boneMap;
    skeleton.gameObject()->VisitHierarchy(true, [&](const GameObject& go) {
        // The visitor hands out const objects, but they belong to the mutable skeleton passed in,
        // so the cast is legitimate.
        boneMap[go.name()] = const_cast<GameObject*>(&go);
        return true;
    });
    std::vector<std::shared_ptr<Platform::Render::Material>> materials;
    std::vector<CombineInstance> entries;
    std::vector<GameObject*> bones;
    for (SkinnedMeshRenderer* renderer : renderers) {
        // Materials and sub-meshes are matched by position, so each part should bring one material
        // per sub-mesh. A part with two followed by a part with one gives materials 0, 1, 2 for
        // sub-meshes 0, 1, 2.
        for (const auto& material : renderer->sharedMaterials())
            materials.push_back(material);
        std::shared_ptr<Mesh> mesh = renderer->sharedMesh();
        const Engine::Transform& t = renderer->transform();
        auto toWorld = Engine::Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale());
        for (int j = 0; mesh && j < mesh->subMeshCount(); ++j)
            entries.push_back(CombineInstance{mesh, j, toWorld});
        // Bone names: the renderer's bone objects, or the mesh's own names when the renderer lists none.
        std::vector<std::string> names;
        if (!renderer->bones.empty()) {
            for (const auto& bone : renderer->bones)
                names.push_back(bone ? bone->name() : std::string());
        } else if (mesh) {
            names = mesh->boneNames;
        }
        for (const auto& name : names) {
            auto found = boneMap.find(name);
            if (found == boneMap.end()) {
                Engine::Log::Warning("AvatarFactory: the bone \"" + name + "\" of the part \"" +
                                     renderer->transform().root()->gameObject()->name() + "\" is not in \"" +
                                     skeleton.gameObject()->name() + "\"; dropped");
                continue;
            }
            // Parts share bones, so each object is listed once, in order of first use: Spine, Arm
            // from one part and Spine, Leg from the next give Spine, Arm, Leg.
            if (std::find(bones.begin(), bones.end(), found->second) == bones.end())
                bones.push_back(found->second);
        }
    }
    // Returns before the old renderer is touched, so a skeleton without a container keeps the mesh
    // it had.
    GameObject* container = skeleton.MeshContainer();
    if (container == nullptr) {
        Engine::Log::Error("AvatarFactory: \"" + skeleton.gameObject()->name() + "\" has no mesh container");
        return &skeleton;
    }
    SkinnedMeshRenderer* renderer = CreateNewSkinnedMeshRenderer(*container, bones, entries);
    renderer->SetSharedMaterials(std::move(materials));
    if (Engine::Transform* root = skeleton.RootBone())
        renderer->rootBone.Reset(root->gameObject());
    return &skeleton;
}

SkinnedMeshRenderer* AvatarFactory::CreateNewSkinnedMeshRenderer(GameObject& container,
                                                                 const std::vector<GameObject*>& bones,
                                                                 const std::vector<CombineInstance>& entries) {
    // Removed immediately, not at a later point, so the container does not hold two skinned
    // renderers once the new one is added.
    if (auto* old = container.GetComponent<SkinnedMeshRenderer>())
        container.GetRuntime()->DestroyImmediate(old);
    auto* renderer = container.AddComponent<SkinnedMeshRenderer>();
    auto mesh = std::make_shared<Mesh>();
    mesh->name = container.name() + " (Combined)";
    mesh->CombineMeshes(entries, false, false);
    // The mesh's bones follow the renderer's list: weights on a bone it lacks are dropped, so no vertex follows a
    // bone that is not there.
    std::vector<int> remap(mesh->boneNames.size(), -1);
    std::vector<std::string> names;
    std::vector<Engine::Matrix4x4> poses;
    // Maps each old bone index to its place in the new list, or -1. With mesh bones {Spine, Tail,
    // Arm} and renderer bones {Arm, Spine}, remap becomes {1, -1, 0}: a weight on Arm moves from
    // index 2 to 0, and one on Tail is dropped.
    for (size_t b = 0; b < bones.size(); ++b) {
        names.push_back(bones[b]->name());
        auto found = std::find(mesh->boneNames.begin(), mesh->boneNames.end(), bones[b]->name());
        size_t at = static_cast<size_t>(found - mesh->boneNames.begin());
        if (found != mesh->boneNames.end())
            remap[at] = static_cast<int>(b);
        // A bone the mesh does not know still gets a pose, because names, poses and bones must
        // stay equally long.
        poses.push_back(found != mesh->boneNames.end() && at < mesh->bindposes.size() ? mesh->bindposes[at]
                                                                                      : Engine::Matrix4x4::identity);
    }
    for (auto& weight : mesh->boneWeights)
        for (size_t k = 0; k < 4; ++k) {
            int index = weight.boneIndex[k];
            int to = index >= 0 && static_cast<size_t>(index) < remap.size() ? remap[index] : -1;
            // A dropped influence points at index 0 with weight 0, so it adds nothing to the
            // vertex and leaves no negative index behind.
            weight.boneIndex[k] = to < 0 ? 0 : to;
            if (to < 0)
                weight.weight[k] = 0;
        }
    // Replaced only now, because the loop above searches the old names and reads the old poses.
    mesh->boneNames = std::move(names);
    mesh->bindposes = std::move(poses);
    renderer->SetSharedMesh(mesh);
    renderer->bones.clear();
    // Same order as the names and poses, so one index means the same bone in all three lists.
    for (GameObject* bone : bones)
        renderer->bones.emplace_back(bone);
    return renderer;
}

}  // namespace Korvel::Hushling::Avatar
