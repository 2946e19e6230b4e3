#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/players/avatar/AvatarSkeleton.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Platform::Render {
class SkinnedMeshRenderer;
struct CombineInstance;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Avatar {

// Builds avatars from part templates through the asset manager: a skeleton template dressed with the parts'
// skinned meshes combined into one renderer, and extra parts hung on its joints. Every task completes on the main
// thread. A part whose load fails is left out; content and caller faults (no skeleton, no animator, no part list)
// end the task with an error the awaiting caller receives.
//
// A dressing started on a skeleton supersedes any still running there: the older one drops its result and
// destroys the copies it made. A skeleton destroyed while its parts load is left alone. Part lists hold asset
// names; every name is checked against the catalogue first, and a name it lacks leaves the figure as it was.
class AvatarFactory {
public:
    using PathList = std::optional<std::vector<std::string>>;

    static constexpr std::string_view genericSkeletonName = "Generic_Skeleton";
    static constexpr std::string_view showcaseAvatarName = "(Showcase)BasePlayer01";
    static constexpr std::string_view gameplayAvatarName = "(Player)BasePlayer01";

    template <class T>
    static Engine::Task<Engine::Ref<T>> GetGameplayAvatar(PathList avatarPartPathList,
                                                          PathList avatarAdditionalPartList) {
        return GetAvatar<T>(std::string(gameplayAvatarName), std::move(avatarPartPathList),
                            std::move(avatarAdditionalPartList));
    }
    template <class T>
    static Engine::Task<Engine::Ref<T>> GetShowcaseAvatar(PathList avatarPartPathList,
                                                          PathList avatarAdditionalPartList) {
        return GetAvatar<T>(std::string(showcaseAvatarName), std::move(avatarPartPathList),
                            std::move(avatarAdditionalPartList));
    }
    static Engine::Task<Engine::Ref<AvatarSkeleton>> GetBaseAvatar(PathList avatarPartPathList,
                                                                   PathList avatarAdditionalPartList);
    static Engine::Task<Engine::Ref<AvatarSkeleton>> UpdateBaseAvatar(Engine::Ref<AvatarSkeleton> skeleton,
                                                                      PathList avatarPartPathList,
                                                                      PathList avatarAdditionalPartList);

    // A copy of the named template, dressed: its component T (none when the template has no T).
    template <class T>
    static Engine::Task<Engine::Ref<T>> GetAvatar(std::string name, PathList avatarPartPathList,
                                                  PathList avatarAdditionalPartList) {
        auto building =
            GetAvatarObject(std::move(name), std::move(avatarPartPathList), std::move(avatarAdditionalPartList));
        Engine::Ref<Engine::GameObject> avatar = co_await building;
        co_return Engine::Ref<T>(avatar ? avatar->GetComponent<T>() : nullptr);
    }

    // The dressing, in this order: the skeleton's animator off; every part load and every extra-part copy started
    // before any is awaited; the parts' meshes combined; the extras hung (always with the list given, so extras
    // that came with a skin leave with it); the animator rebound and on. A part or extra whose load fails is left
    // out with a log line naming it.
    static Engine::Task<Engine::Ref<AvatarSkeleton>> SetupAvatar(Engine::Ref<AvatarSkeleton> skeleton,
                                                                 PathList avatarPartPathList,
                                                                 PathList avatarAdditionalPartList);

    // One skinned mesh from the part renderers, in order: their materials appended, one sub-mesh per part
    // sub-mesh, the bones found by name under the skeleton (a later object of a name wins; a bone the skeleton
    // lacks is dropped, its weights with it). The container's old renderer goes at once.
    static AvatarSkeleton* CombineMesh(AvatarSkeleton& skeleton,
                                       const std::vector<Platform::Render::SkinnedMeshRenderer*>& renderers);
    static Platform::Render::SkinnedMeshRenderer* CreateNewSkinnedMeshRenderer(
        Engine::GameObject& container, const std::vector<Engine::GameObject*>& bones,
        const std::vector<Platform::Render::CombineInstance>& entries);

    // A copy of the template named exactly `assetName`.
    static Engine::Task<Engine::Ref<Engine::GameObject>> Instantiate(std::string assetName,
                                                                     Engine::Transform* container = nullptr);
    // The template object itself (inactive, kept by the asset manager); nothing is copied.
    static Engine::Task<Engine::Ref<Engine::GameObject>> Load(std::string assetName);

private:
    static Engine::Task<Engine::Ref<Engine::GameObject>> GetAvatarObject(std::string name, PathList avatarPartPathList,
                                                                         PathList avatarAdditionalPartList);
};

}  // namespace Korvel::Hushling::Avatar
