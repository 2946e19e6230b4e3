/*
 * Tracks who stands in a scanner's area and turns each entry and exit into a scan call on that
 * player or decoy. The master's Init spawns the object, SetController arms it, and a caught target
 * travels back through a callback that marks the booster as a success. Entries are remembered in
 * `targetEnterArea`, so those still inside can be released when the scanner stops. A client that
 * becomes master midway arms from UpdateLogic and adopts the entries already counted, without
 * counting them twice.
 */
#include "game/stage/boosters/ScannerController.h"

#include "game/core/sound/GameEngineSoundSource.h"
#include "game/core/sound/SoundID.h"
#include "game/core/sound/SoundPlayerHelper.h"
#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/players/agents/PlayerController.h"
#include "game/stage/boosters/BoosterAgentController.h"
#include "game/stage/boosters/BoosterNetworkData.h"
#include "game/stage/boosters/BoosterRpcController.h"
#include "game/stage/boosters/BoosterType.h"
#include "game/stage/boosters/DecoyController.h"
#include "game/stage/boosters/IScannerHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Booster {

HUSHLING_REGISTER_COMPONENT(ScannerCollisionController, "Korvel.Hushling.Booster.ScannerCollisionController")
HUSHLING_REGISTER_COMPONENT(ScannerController, "Korvel.Hushling.Booster.ScannerController")

// --- ScannerCollisionController ---

void ScannerCollisionController::Fields(Engine::FieldVisitor& visitor) {
    visitor("colliderHelper", colliderHelper);
}

void ScannerCollisionController::Init(float timeout, std::function<void()> callback, bool takeThoseInside) {
    warningSignTimeout = timeout;
    onTrickSuccess = std::move(callback);
    isArmed = true;
    auto* helper = colliderHelper.Get();
    if (helper != nullptr && takeThoseInside) {
        // Copied out as references before any target is handled, so an object that disappears
        // while earlier ones are processed reads as null and is skipped.
        std::vector<Engine::Ref<Engine::GameObject>> inside;
        for (const auto& tag : helper->tags) {
            Utilities::ColliderHelper::ObjectList list;
            if (helper->TryGetTriggerList(tag, list))
                inside.insert(inside.end(), list.begin(), list.end());
        }
        Subscribe();
        for (auto& object : inside)
            if (auto* live = object.Get())
                TakeOver(live);
        return;
    }
    // A fresh start forgets what the trigger tracked. The take-over branch returns before this,
    // since that tracked list is its input.
    if (helper != nullptr)
        helper->Clear();
    Subscribe();
}

void ScannerCollisionController::Subscribe() {
    isSubscribed = true;
    if (auto* helper = colliderHelper.Get()) {
        helper->TriggerEntered().Subscribe(this, &ScannerCollisionController::OnEntered);
        helper->TriggerExited().Subscribe(this, &ScannerCollisionController::OnExited);
    }
}

void ScannerCollisionController::Unsubscribe() {
    if (!isSubscribed)
        return;
    if (auto* helper = colliderHelper.Get()) {
        helper->TriggerEntered().Unsubscribe(this, &ScannerCollisionController::OnEntered);
        helper->TriggerExited().Unsubscribe(this, &ScannerCollisionController::OnExited);
    }
}

void ScannerCollisionController::Dispose() {
    ClearTargetInScannerArea();
    Unsubscribe();
}

void ScannerCollisionController::TargetTriggerArea(Engine::GameObject* object, bool isEnter) {
    if (object == nullptr)
        return;
    // Searched up through the parents, so the collider that touched the area may sit on a child of
    // the player or decoy.
    auto* handler = object->GetComponentInParent<IScannerHandler>();
    if (handler == nullptr)
        return;
    // Entering passes 0, so the warning is not delayed; leaving passes the configured time-out.
    // With a time-out of 3, a decoy's sign changes 3 seconds after the exit.
    const bool caught = handler->SetTriggerScannerArea(isEnter, isEnter ? 0.0f : warningSignTimeout);
    // Recorded even when nothing was caught, because the target has been told it entered and must
    // later be told it left.
    SetTargetEnterArea(handler, isEnter);
    // The callback is tested as well, since calling an empty `std::function` throws.
    if (caught && onTrickSuccess)
        onTrickSuccess();
}

void ScannerCollisionController::TakeOver(Engine::GameObject* object) {
    auto* handler = object->GetComponentInParent<IScannerHandler>();
    if (handler == nullptr)
        return;
    // Every client holds the scan counts the masters sent; a count above zero is the previous master's entry.
    auto* player = dynamic_cast<Players::PlayerController*>(handler);
    auto* decoy = dynamic_cast<DecoyController*>(handler);
    const int counted = player != nullptr ? player->TriggerScannerCount()
                        : decoy != nullptr ? decoy->TriggerScannerCount()
                                           : 0;
    // A target with count 0 was never told of its entry, so it goes through the normal path. One
    // with count 1 already was: a second enter call would add to the count, and the single exit to
    // come would not bring it back to zero.
    if (counted <= 0) {
        TargetTriggerArea(object, true);
        return;
    }
    SetTargetEnterArea(handler, true);
    // No scan call is made here, so there is no answer to use. A player is asked whether it is a
    // scanner target, while a decoy counts as caught.
    const bool caught = player != nullptr ? player->IsScannerTarget() : decoy != nullptr;
    if (caught && onTrickSuccess)
        onTrickSuccess();
}

void ScannerCollisionController::SetTargetEnterArea(IScannerHandler* handler, bool isEnter) {
    auto* component = dynamic_cast<Engine::Component*>(handler);
    if (component == nullptr)
        return;
    if (isEnter) {
        // Duplicates are kept on purpose of the pairing: a target that enters twice has two
        // entries, and one exit removes one of them, leaving one release for later.
        targetEnterArea.emplace_back(component);
        return;
    }
    for (auto it = targetEnterArea.begin(); it != targetEnterArea.end(); ++it)
        if (it->Get() == component) {
            targetEnterArea.erase(it);
            return;
        }
}

void ScannerCollisionController::ClearTargetInScannerArea() {
    // The list is emptied before the calls go out, so a second clear releases nobody again.
    // Targets that no longer exist fail the cast, and the answers are ignored, so releasing does
    // not report a success.
    auto targets = std::move(targetEnterArea);
    targetEnterArea.clear();
    for (auto& target : targets)
        if (auto* handler = dynamic_cast<IScannerHandler*>(target.Get()))
            handler->SetTriggerScannerArea(false, warningSignTimeout);
}

// --- ScannerController ---

void ScannerController::Fields(Engine::FieldVisitor& visitor) {
    visitor("collisionController", collisionController);
    visitor("gameEngineSoundSource", gameEngineSoundSource);
}

void ScannerController::PlaySound(const Sound::SoundID& sound) {
    // Recorded before playing, so the list holds what was requested even when no sound source is
    // set.
    playedSounds.emplace_back(sound.Value());
    Sound::SoundPlayerHelper::Play(&sound, gameEngineSoundSource.Get());
}

void ScannerController::Activate(float timeout, std::function<void()> onTrickSuccess, bool takeThoseInside) {
    // With `takeThoseInside` the success callback can run inside this very call, before the first
    // sound, if a target is already in the area.
    if (auto* collision = collisionController.Get())
        collision->Init(timeout, std::move(onTrickSuccess), takeThoseInside);
    PlaySound(Sound::SoundID::SFX_Mockup_BoosterUse);
    StartCoroutine(DelaySound());
}

Engine::Routine ScannerController::DelaySound() {
    Engine::WaitForSeconds wait{radarSoundDelay};
    co_await wait;
    PlaySound(Sound::SoundID::SFX_Mockup_RadarSonar);
}

void ScannerController::Deactivate() {
    if (IsLocalBooster())
        if (auto* collision = collisionController.Get()) {
            // Whoever is still inside gets the leave call now, because after unsubscribing no exit
            // event would bring it.
            collision->ClearTargetInScannerArea();
            collision->Unsubscribe();
        }
    BaseBoosterObjectController::Deactivate();
}

// --- ScannerActionController ---

const BoosterType& ScannerActionController::Type() const {
    return BoosterType::Scanner;
}

void ScannerActionController::LoadGameConfig() {
    // Without game data the time-out keeps the value it had.
    if (auto* data = ::Korvel::Utilities::SharedContext::Get<GameData::GameDataManager>())
        warningSignTimeout = static_cast<float>(data->GetGameConfig().WarningSignTimeout);
}

void ScannerActionController::Init() {
    if (!IsMasterClient())
        return;
    LoadGameConfig();
    InstantiateScanner();
}

void ScannerActionController::InstantiateScanner() {
    Network::InstantiateBoosterData data(boosterActionId, UserId(), boosterData->BoosterPrefabName(), "");
    InstantiateNetworkObject(data, CheckBoosterDropPoint(), Engine::Quaternion::identity);
}

void ScannerActionController::Arm(bool takeThoseInside) {
    auto* scanner = scannerController.Get();
    if (scanner == nullptr)
        return;
    // Set only once a scanner object is at hand. Until then UpdateLogic may try again, and
    // afterwards it does not arm a second time.
    isArmed = true;
    // Loaded here too, because a client that was not master during Init returned before reading
    // it.
    LoadGameConfig();
    scanner->Activate(
        warningSignTimeout,
        [this, alive = alive] {
            // The flag is shared with the callback by copy, so it can still be read after this
            // action controller is gone. It must be tested before anything reached through `this`.
            if (*alive)
                SetBoosterSuccess();
        },
        takeThoseInside);
}

void ScannerActionController::SetController(BaseBoosterObjectController* controller) {
    auto* scanner = dynamic_cast<ScannerController*>(controller);
    if (scanner == nullptr)
        return;
    scannerController.Reset(scanner);
    if (auto* agent = scanner->BoosterAgent())
        rpcController.Reset(agent->GetBoosterRpcController());
    // The other clients activate the booster without arming it, which leaves `isArmed` false and
    // lets UpdateLogic arm it if one of them becomes master while time remains.
    if (IsMasterClient())
        Arm(false);
    ActivateBooster();
}

void ScannerActionController::UpdateLogic() {
    // A master that takes over a running scanner arms its area.
    if (!isArmed && !IsDeactivated() && remainingBoosterTime > 0 && IsMasterClient())
        Arm(true);
    BaseBoosterActionController::UpdateLogic();
}

void ScannerActionController::DeactivateBooster(bool isAutoDeactivate) {
    BaseBoosterActionController::DeactivateBooster(isAutoDeactivate);
    // The object may never have arrived or may already be gone, in which case the base step is all
    // that happens.
    if (auto* scanner = scannerController.Get())
        scanner->Deactivate();
}

}  // namespace Korvel::Hushling::Booster
