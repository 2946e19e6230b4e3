/*
 * Runs the dash visuals of a character. Start fetches the coroutine helper, and after that
 * PlayDashEffect and StopDashEffect, called directly or by name, restart and stop the one routine
 * kept in dashRoutine. Apart from that, CombineAndSetToCloneMesh merges the meshes under
 * rootMeshPlayer through the helper added in Awake and gives the result to a CloneMeshPlayer,
 * working from cached renderer lists. SetSmoke touches the smoke particles alone.
 */
#include "game/effects/VfxDash.h"

#include "game/core/utilities/CombineMeshHelper.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/effects/CloneMeshPlayer.h"
#include "game/effects/ShaderParam.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(VfxDash, "Korvel.Hushling.Effects.VfxDash")

void VfxDash::Fields(Engine::FieldVisitor& v) {
    v("rootMeshPlayer", rootMeshPlayer);
    v("particleDashSmoke", particleDashSmoke);
    v("cloneMesh", cloneMesh);
    v("SmokeMaxSize", SmokeMaxSize);
    v("SmokeMinSize", SmokeMinSize);
}

// False tells the caller that the name is not handled here; the string argument is ignored.
bool VfxDash::ReceiveNamedCall(std::string_view method, const std::string&) {
    if (method == "PlayDashEffect")
        PlayDashEffect();
    else if (method == "StopDashEffect")
        StopDashEffect();
    else
        return false;
    return true;
}

void VfxDash::Awake() {
    combineMeshHelper.Reset(gameObject()->AddComponent<Utilities::CombineMeshHelper>());
}

void VfxDash::Start() {
    Init();
    coroutineHelper.Reset(Utilities::CoroutineHelper::Get());
}

void VfxDash::PlayDashEffect() {
    auto* helper = static_cast<Utilities::CoroutineHelper*>(coroutineHelper.Get());
    // The helper is fetched in Start, so a call before that does nothing.
    if (helper == nullptr || !vfxLoader)
        return;
    // The callback runs later, when this component may be gone, so it asks a Ref instead of
    // capturing this.
    Engine::Ref<VfxDash> self(this);
    auto routine = PlayVfxWithCallback(dashEffectPath, [self](VfxPoolObject<>* effect) {
        VfxDash* owner = self.Get();
        if (effect == nullptr)
            return;
        // With no owner to attach to, Stop sends a rented copy back to its pool instead of leaving
        // it in the scene.
        if (owner == nullptr) {
            effect->Stop();
            return;
        }
        // SetParent keeps the world position, so the local position and angles must be zeroed
        // after it to bring the effect onto the owner.
        effect->SetParent(&owner->transform());
        effect->SetPosition(Engine::Vector3::zero);
        effect->transform().SetLocalEulerAngles(Engine::Vector3::zero);
        effect->SetLayer(owner->gameObject()->layer());
        effect->Play();
    });
    // Hosted on this component, so a dash object that goes takes its pending load with it.
    dashRoutine = helper->Restart(dashRoutine, std::move(routine), this);
}

void VfxDash::StopDashEffect() {
    if (auto* helper = static_cast<Utilities::CoroutineHelper*>(coroutineHelper.Get()))
        helper->Stop(dashRoutine, this);
    dashRoutine = {};
}

void VfxDash::SetSmoke(float scaleLerp) {
    auto* smoke = particleDashSmoke.Get();
    if (smoke == nullptr)
        return;
    float t = Engine::Mathf::Clamp01(scaleLerp);
    // With the default sizes, t = 0.5 gives a range from 0.35 to 0.425.
    smoke->startSize = Platform::Render::MinMaxValue(SmokeMinSize.x + (SmokeMaxSize.x - SmokeMinSize.x) * t,
                                                     SmokeMinSize.y + (SmokeMaxSize.y - SmokeMinSize.y) * t);
}

void VfxDash::GetSkinMeshsAndMeshs() {
    skinmeshs.clear();
    meshFilters.clear();
    // Set even without a root, so that an empty result counts as collected and later combines do
    // not search again.
    hasMeshes = true;
    auto* root = rootMeshPlayer.Get();
    if (root == nullptr)
        return;
    for (auto* skin : root->GetComponentsInChildren<Platform::Render::SkinnedMeshRenderer>(false))
        skinmeshs.emplace_back(skin);
    for (auto* filter : root->GetComponentsInChildren<Platform::Render::MeshFilter>(false))
        meshFilters.emplace_back(filter);
}

void VfxDash::CombineAndSetToCloneMesh(CloneMeshPlayer* clone, bool isUpdateMaterials) {
    auto* helper = combineMeshHelper.Get();
    if (clone == nullptr || helper == nullptr)
        return;
    auto anyGone = [](const auto& list) {
        for (const auto& entry : list)
            if (!entry)
                return true;
        return false;
    };
    // One dead entry rebuilds both lists, which keeps null pointers out of the raw lists below.
    // Meshes added while the cached ones live need a direct call to GetSkinMeshsAndMeshs.
    if (!hasMeshes || anyGone(skinmeshs) || anyGone(meshFilters))
        GetSkinMeshsAndMeshs();
    std::vector<Platform::Render::SkinnedMeshRenderer*> skins;
    for (const auto& skin : skinmeshs)
        skins.push_back(skin.Get());
    std::vector<Platform::Render::MeshFilter*> filters;
    for (const auto& filter : meshFilters)
        filters.push_back(filter.Get());
    helper->OnCombineToMaterial = &VfxDash::CombineToMaterial;
    helper->CombineSkinMeshsAndMeshs(skins, filters, &transform(), true, isUpdateMaterials);
    clone->Init();
    clone->SetMesh(helper->GetMesh());
    if (isUpdateMaterials)
        clone->SetMaterials(helper->GetMaterials());
    clone->OnControlShaderWithValue = &VfxDash::OnControlShaderWithValue;
}

// Ignores the source materials and makes a new one, so fading the clone leaves the character's own
// materials alone.
std::shared_ptr<Platform::Render::Material> VfxDash::CombineToMaterial(
    const std::vector<std::shared_ptr<Platform::Render::Material>>&) {
    return std::make_shared<Platform::Render::Material>(ShaderParam::DashShader::Name);
}

void VfxDash::OnControlShaderWithValue(Platform::Render::Material& material, float value) {
    material.SetFloat(ShaderParam::DashShader::Float_Transparent, value);
}

}  // namespace Korvel::Hushling::Effects
