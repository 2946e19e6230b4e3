/*
 * Shows one pooled effect under a configured parent and takes it back on request. A named call or
 * a direct one reaches ReaperGhostShow, which starts a load routine on the shared coroutine
 * helper; when the copy arrives, OnReaperGhostLoaded places it, plays it and keeps it in slot 0.
 * StopCurrentVfx ends both the pending routine and the shown copy, and runs before a new show and
 * on destruction. Start has to run first, because it creates the loader and finds the helper.
 */
#include "game/effects/CustomVfxController.h"

#include "game/core/utilities/CoroutineHelper.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(CustomVfxController, "Korvel.Hushling.Effects.CustomVfxController")

void CustomVfxController::Fields(Engine::FieldVisitor& v) {
    v("assetNameList", assetNameList);
    v("parentList", parentList);
    v("reaperGhostIndex", reaperGhostIndex);
}

// The argument is ignored. An unknown name changes nothing and returns false, so the caller can
// tell that it was not handled here.
bool CustomVfxController::ReceiveNamedCall(std::string_view method, const std::string&) {
    if (method == "ReaperGhostShow")
        ReaperGhostShow();
    else if (method == "ReaperGhostHide")
        ReaperGhostHide();
    else if (method == "StopCurrentVfx")
        StopCurrentVfx();
    else
        return false;
    return true;
}

void CustomVfxController::Start() {
    Init();
    coroutineHelper.Reset(Utilities::CoroutineHelper::Get());
}

Utilities::CoroutineHelper* CustomVfxController::Helper() const {
    return static_cast<Utilities::CoroutineHelper*>(coroutineHelper.Get());
}

void CustomVfxController::SetVfxAmount(int amount) {
    size_t count = amount > 0 ? static_cast<size_t>(amount) : 0;
    // Replacing the slots forgets the old effects and handles without stopping them, which is why
    // ReaperGhostShow calls StopCurrentVfx first. A negative amount gives zero slots.
    currentVfxObjects.assign(count, Engine::Ref<VfxPoolObject<>>());
    routines.assign(count, Engine::RoutineHandle{});
    hasArrays = true;
}

void CustomVfxController::ReaperGhostShow() {
    StopCurrentVfx();
    SetVfxAmount(1);
    // The index must fit both lists: with two addresses and one parent, index 1 passes the first
    // size test, fails the second, and nothing is loaded.
    if (reaperGhostIndex < 0 || static_cast<size_t>(reaperGhostIndex) >= assetNameList.size() ||
        static_cast<size_t>(reaperGhostIndex) >= parentList.size())
        return;
    auto* helper = Helper();
    if (helper == nullptr || !vfxLoader)
        return;
    Engine::Ref<Engine::GameObject> parent = parentList[static_cast<size_t>(reaperGhostIndex)];
    // The callback can run many frames later, so it holds references that notice destruction
    // instead of raw pointers. If this component is gone by then, the rented copy is stopped at
    // once.
    Engine::Ref<CustomVfxController> self(this);
    auto routine = PlayVfxWithCallback(assetNameList[static_cast<size_t>(reaperGhostIndex)],
                                       [self, parent](VfxPoolObject<>* effect) {
                                           if (auto* owner = self.Get())
                                               owner->OnReaperGhostLoaded(effect, parent.Get(), Engine::Vector3::zero);
                                           else if (effect != nullptr)
                                               effect->Stop();
                                       });
    routines[0] = helper->Play(std::move(routine), this);
}

void CustomVfxController::OnReaperGhostLoaded(VfxPoolObject<>* effect, Engine::GameObject* parent,
                                              const Engine::Vector3& position) {
    if (effect == nullptr)
        return;
    // The parent can vanish during the load; the copy is already rented, so it has to be stopped
    // and not just dropped.
    if (parent == nullptr) {
        effect->Stop();
        return;
    }
    effect->SetParent(&parent->transform());
    effect->SetPosition(position);
    effect->transform().SetLocalEulerAngles(Engine::Vector3::zero);
    effect->SetLayer(parent->layer());
    effect->Play();
    if (!currentVfxObjects.empty())
        currentVfxObjects[0].Reset(effect);
}

void CustomVfxController::StopCurrentVfx() {
    if (!hasArrays)
        return;
    // Handles are stopped with the same owner, this component, that was given to Play.
    if (auto* helper = Helper())
        for (auto& handle : routines)
            helper->Stop(handle, this);
    for (auto& handle : routines)
        handle = {};
    // A copy that finished by itself went back to its pool and may be someone else's now: only one still shown
    // under one of this component's parents is stopped.
    for (auto& effect : currentVfxObjects)
        if (auto* shown = effect.Get(); shown != nullptr && shown->IsRented() && IsOwnParent(shown->transform().parent()))
            shown->Stop();
    for (auto& effect : currentVfxObjects)
        effect.Reset();
}

// Only a direct parent counts, compared by transform address; empty entries in the list are
// skipped.
bool CustomVfxController::IsOwnParent(const Engine::Transform* parent) const {
    for (const auto& candidate : parentList)
        if (candidate && &candidate->transform() == parent)
            return true;
    return false;
}

void CustomVfxController::OnDestroy() {
    // The stop needs the arrays and the helper, so it comes before the clearing, and the templates
    // are released last.
    StopCurrentVfx();
    currentVfxObjects.clear();
    routines.clear();
    hasArrays = false;
    Dispose();
}

}  // namespace Korvel::Hushling::Effects
