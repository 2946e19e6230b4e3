#pragma once

#include <string>
#include <vector>

#include "game/effects/VfxController.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Utilities {
class CoroutineHelper;
}

namespace Korvel::Hushling::Effects {

// Effects that a scene object's animation events or controls show and hide; the reaper ghost is the entry
// `reaperGhostIndex` of both lists (its address and the parent it shows under). Main thread only.
class CustomVfxController final : public VfxController {
public:
    // Editor fields: assetNameList, parentList (paths in the template), reaperGhostIndex.
    void Fields(Engine::FieldVisitor& visitor) override;
    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override;

    std::vector<std::string> assetNameList;
    std::vector<Engine::Ref<Engine::GameObject>> parentList;
    int32_t reaperGhostIndex = 0;

    void ReaperGhostShow();
    void ReaperGhostHide() { StopCurrentVfx(); }
    // Stops the pending loads, then every effect still shown (back to its pool).
    void StopCurrentVfx();
    void SetVfxAmount(int amount);
    void OnReaperGhostLoaded(VfxPoolObject<>* effect, Engine::GameObject* parent, const Engine::Vector3& position);

    const std::vector<Engine::Ref<VfxPoolObject<>>>& CurrentVfxObjects() const { return currentVfxObjects; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Utilities::CoroutineHelper* Helper() const;
    bool IsOwnParent(const Engine::Transform* parent) const;

    Engine::Ref<Engine::Component> coroutineHelper;
    std::vector<Engine::Ref<VfxPoolObject<>>> currentVfxObjects;
    std::vector<Engine::RoutineHandle> routines;
    bool hasArrays = false;
};

}  // namespace Korvel::Hushling::Effects
