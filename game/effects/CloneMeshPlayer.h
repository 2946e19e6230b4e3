#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Platform::Render {
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Effects {

// A fading copy of a character's meshes: Play shows it and fades each material from 1 to 0 over the given time
// (through OnControlShaderWithValue), then hides it. Main thread only.
class CloneMeshPlayer final : public Engine::Component {
public:
    using ControlShader = std::function<void(Platform::Render::Material&, float)>;

    // Editor fields: meshRenderer, meshFilter (paths in the template).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Render::MeshRenderer> meshRenderer;
    Engine::Ref<Platform::Render::MeshFilter> meshFilter;
    ControlShader OnControlShaderWithValue;

    // Finds the renderer and filter on the object when they are not set.
    void Init();
    void Play(float lifeTime);
    // Stops the fade only: the object keeps its active state and IsPlaying its value.
    void Stop();
    void SetMesh(std::shared_ptr<Platform::Render::Mesh> mesh);
    void SetMaterials(const std::vector<std::shared_ptr<Platform::Render::Material>>& materials);
    void SetShaderValue(float value);
    bool IsPlaying() const { return isPlaying; }

protected:
    void Awake() override { Init(); }

private:
    Engine::Routine Fade(float lifeTime);

    bool isPlaying = false;
    Engine::RoutineHandle fadeRoutine;
};

}  // namespace Korvel::Hushling::Effects
