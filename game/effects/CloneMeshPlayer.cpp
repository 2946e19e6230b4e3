/*
 * Shows a mesh that fades out over a given lifetime, then deactivates its object. A coroutine
 * computes the fade value each frame, and a callback set from outside writes it into the
 * renderer's materials. Without the callback or a renderer the lifetime still runs out, but no
 * material changes.
 */
#include "game/effects/CloneMeshPlayer.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Time.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(CloneMeshPlayer, "Korvel.Hushling.Effects.CloneMeshPlayer")

void CloneMeshPlayer::Fields(Engine::FieldVisitor& v) {
    v("meshRenderer", meshRenderer);
    v("meshFilter", meshFilter);
}

void CloneMeshPlayer::Init() {
    // A reference already set is kept; only an empty one is looked up on this object.
    if (!meshRenderer)
        meshRenderer.Reset(gameObject()->GetComponent<Platform::Render::MeshRenderer>());
    if (!meshFilter)
        meshFilter.Reset(gameObject()->GetComponent<Platform::Render::MeshFilter>());
}

void CloneMeshPlayer::Play(float lifeTime) {
    gameObject()->SetActive(true);
    // The running fade is stopped first; otherwise it would deactivate the object in the middle of
    // the new one.
    if (fadeRoutine)
        StopCoroutine(fadeRoutine);
    fadeRoutine = StartCoroutine(Fade(lifeTime));
}

void CloneMeshPlayer::Stop() {
    if (fadeRoutine)
        StopCoroutine(fadeRoutine);
    fadeRoutine = {};
}

Engine::Routine CloneMeshPlayer::Fade(float lifeTime) {
    isPlaying = true;
    float t = 0.0f;
    while (t < lifeTime) {
        // Time is added before the value is set, so with a lifetime of 0.5 and frames of 0.1 the
        // first value is 0.8, not 1.
        t += Engine::Time::DeltaTime();
        SetShaderValue(Engine::Mathf::Lerp(1.0f, 0.0f, lifeTime > 0.0f ? t / lifeTime : 1.0f));
        co_await Engine::NextFrame{};
    }
    fadeRoutine = {};
    isPlaying = false;
    gameObject()->SetActive(false);
}

void CloneMeshPlayer::SetMesh(std::shared_ptr<Platform::Render::Mesh> mesh) {
    if (auto* filter = meshFilter.Get())
        filter->SetSharedMesh(std::move(mesh));
}

void CloneMeshPlayer::SetMaterials(const std::vector<std::shared_ptr<Platform::Render::Material>>& materials) {
    if (auto* renderer = meshRenderer.Get())
        renderer->SetSharedMaterials(materials);
}

void CloneMeshPlayer::SetShaderValue(float value) {
    auto* renderer = meshRenderer.Get();
    if (renderer == nullptr || !OnControlShaderWithValue)
        return;
    for (const auto& material : renderer->sharedMaterials())
        if (material != nullptr)
            OnControlShaderWithValue(*material, value);
}

}  // namespace Korvel::Hushling::Effects
