#pragma once

#include <memory>
#include <vector>

#include "game/effects/VfxController.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Platform::Render {
class Material;
class MeshFilter;
class ParticleSystem;
class SkinnedMeshRenderer;
}  // namespace Korvel::Platform::Render
namespace Korvel::Hushling::Utilities {
class CombineMeshHelper;
}

namespace Korvel::Hushling::Effects {

class CloneMeshPlayer;

// A dash on a character: the pooled "booster_dashshoe" effect attached to it, a smoke whose size follows the
// dash, and a fading copy of the character's meshes. Driven by animation events and scene bindings. Main thread
// only.
class VfxDash final : public VfxController {
public:
    static constexpr const char* dashEffectPath = "booster_dashshoe";

    // Editor fields: rootMeshPlayer, particleDashSmoke, cloneMesh (paths in the template), SmokeMaxSize,
    // SmokeMinSize.
    void Fields(Engine::FieldVisitor& visitor) override;
    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override;

    Engine::Ref<Engine::GameObject> rootMeshPlayer;
    Engine::Ref<Platform::Render::ParticleSystem> particleDashSmoke;
    Engine::Ref<CloneMeshPlayer> cloneMesh;
    Engine::Vector2 SmokeMaxSize{0.4f, 0.5f};
    Engine::Vector2 SmokeMinSize{0.3f, 0.35f};

    void GetSkinMeshsAndMeshs();
    void CombineAndSetToCloneMesh(CloneMeshPlayer* clone, bool isUpdateMaterials);
    // Restarts the dash routine: loads the dash effect and plays it attached to this object.
    void PlayDashEffect();
    // Abandons a pending load; an effect already playing finishes by itself.
    void StopDashEffect();
    // The smoke's start size: a random size between the two sizes lerped by scaleLerp clamped to [0, 1].
    void SetSmoke(float scaleLerp);
    static void OnControlShaderWithValue(Platform::Render::Material& material, float value);
    static std::shared_ptr<Platform::Render::Material> CombineToMaterial(
        const std::vector<std::shared_ptr<Platform::Render::Material>>& materials);

protected:
    void Awake() override;
    void Start() override;

private:
    Engine::Ref<Engine::Component> coroutineHelper;
    Engine::RoutineHandle dashRoutine;
    // Held by liveness: a skin change destroys renderers between dashes.
    std::vector<Engine::Ref<Platform::Render::SkinnedMeshRenderer>> skinmeshs;
    std::vector<Engine::Ref<Platform::Render::MeshFilter>> meshFilters;
    bool hasMeshes = false;
    Engine::Ref<Utilities::CombineMeshHelper> combineMeshHelper;
};

}  // namespace Korvel::Hushling::Effects
