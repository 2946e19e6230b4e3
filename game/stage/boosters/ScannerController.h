#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Utilities {
class ColliderTrigger3DHelper;
}
namespace Korvel::Hushling::Sound {
class GameEngineSoundSource;
class SoundID;
}

namespace Korvel::Hushling::Booster {

class IScannerHandler;

// The scanner's area on the master client: what can be scanned and enters gets its warning sign at once, what
// leaves (or is still inside when the scanner ends) keeps it for the time-out more; a catch makes the use
// successful.
class ScannerCollisionController final : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<Utilities::ColliderTrigger3DHelper> colliderHelper;

    // Arms the area. A master that takes over a running scanner takes over what is inside already: what the
    // previous master already counted in (its sign is on everywhere) is kept without counting it again, so the
    // scanner's end releases it once; anything else inside is taken as entering.
    void Init(float timeout, std::function<void()> onTrickSuccess, bool takeThoseInside = false);
    void Subscribe();
    void Unsubscribe();
    void Dispose();
    void ClearTargetInScannerArea();
    void TargetTriggerArea(Engine::GameObject* object, bool isEnter);
    void SetTargetEnterArea(IScannerHandler* handler, bool isEnter);
    std::size_t TargetCount() const { return targetEnterArea.size(); }
    bool IsArmed() const { return isArmed; }

protected:
    void OnDestroy() override { Unsubscribe(); }

private:
    void OnEntered(Engine::GameObject* object) { TargetTriggerArea(object, true); }
    void OnExited(Engine::GameObject* object) { TargetTriggerArea(object, false); }
    void TakeOver(Engine::GameObject* object);

    std::vector<Engine::Ref<Engine::Component>> targetEnterArea;
    bool isSubscribed = false;
    bool isArmed = false;
    float warningSignTimeout = 0;
    std::function<void()> onTrickSuccess;
};

// The scanner's booster object: the area and the sound source of its use and radar sounds.
class ScannerController final : public BaseBoosterObjectController {
public:
    static constexpr float radarSoundDelay = 1.0f;

    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<ScannerCollisionController> collisionController;
    Engine::Ref<Sound::GameEngineSoundSource> gameEngineSoundSource;

    // The master client: arms the area and plays the use sound, the radar sound a second later.
    void Activate(float timeout, std::function<void()> onTrickSuccess, bool takeThoseInside = false);
    void Deactivate() override;
    std::string createVfxReferenceName() const override { return "Smoke"; }
    std::string destroyVfxReferenceName() const override { return "Smoke"; }
    // The sounds played here, in order, by name.
    const std::vector<std::string>& PlayedSounds() const { return playedSounds; }

private:
    Engine::Routine DelaySound();
    void PlaySound(const Sound::SoundID& sound);
    std::vector<std::string> playedSounds;
};

class ScannerActionController final : public BaseBoosterActionController {
public:
    using BaseBoosterActionController::BaseBoosterActionController;
    ~ScannerActionController() override { *alive = false; }
    const BoosterType& Type() const override;
    void Init() override;
    void SetController(BaseBoosterObjectController* controller) override;
    void UpdateLogic() override;
    void DeactivateBooster(bool isAutoDeactivate) override;
    ScannerController* Object() const { return scannerController.Get(); }

private:
    void LoadGameConfig();
    void InstantiateScanner();
    void Arm(bool takeThoseInside);

    Engine::Ref<ScannerController> scannerController;
    float warningSignTimeout = 0;
    bool isArmed = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Booster
