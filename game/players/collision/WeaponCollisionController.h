#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {
class AssetManager;
}
namespace Korvel::Hushling::Equipment {
class EquipmentPreset;
}
namespace Korvel::Hushling::GameData {
class WeaponData;
}

namespace Korvel::Hushling::Players {

// What a character's weapon catches with, added to the character object for the equipped weapon's kind and
// destroyed at the next weapon setup. It keeps the ids of the bullets in preparation or flight and the hiders that
// bullets hit and nobody has collected yet (an id twice when two bullets hit the same hider). This base catches
// nothing; its destruction releases the weapon's hit-box asset once. Main thread only.
class WeaponCollisionController : public Engine::Component {
public:
    ~WeaponCollisionController() override;

    // Keeps the preset and the parent; the character transform is for the derived kinds. Takes the asset manager
    // registered in the SharedContext.
    virtual void Init(std::shared_ptr<const Equipment::EquipmentPreset> preset, Engine::Transform* parentTransform,
                      Engine::Transform* characterTransform);
    virtual bool IsHitboxCreateCompleted() const { return true; }
    virtual Engine::Transform* GetHitboxTransform() const { return nullptr; }
    virtual void ActivateHitbox() {}
    virtual bool TryGetHidersInHitbox(std::vector<std::string>& hiders);
    virtual void SetHiderInHitbox(const std::string& playerId) { hiderInHitbox.push_back(playerId); }
    virtual bool HaveHitboxInList() const { return !hitboxList.empty(); }
    virtual bool HaveHiderInHitbox() const { return !hiderInHitbox.empty(); }

    void SetHitboxList(const std::string& id) { hitboxList.push_back(id); }
    // The first equal entry goes.
    void RemoveHitboxFromList(const std::string& id);
    void RemoveHiderInHitbox(const std::string& id);
    void ClearAllHiderInHitbox() { hiderInHitbox.clear(); }
    void ReleaseReference();

    const std::vector<std::string>& HitboxList() const { return hitboxList; }
    const std::vector<std::string>& HiderInHitbox() const { return hiderInHitbox; }
    const std::shared_ptr<const Equipment::EquipmentPreset>& EquipmentPreset() const { return equipmentPreset; }

protected:
    void OnDestroy() override;

    // The weapon of the preset, or null.
    const GameData::WeaponData* Weapon() const;
    // The weapon's hit-box address when the catalogue may be asked for it: "" (logged, naming it) when there is
    // none, it is malformed or the catalogue does not list it.
    std::string CheckedHitboxAddress(const char* method) const;
    // Resumes once `milliseconds` of the runtime's unscaled clock have passed, polled once per frame (at least one
    // frame later), so a manual clock drives it exactly.
    static Engine::Task<> DelayRealtime(int32_t milliseconds);

    // Where the melee hit box hangs or bullets start (the character's component container or fire point).
    Engine::Transform* ParentTransform() const;

    Engine::Ref<Engine::GameObject> parentObject;
    AssetManagement::AssetManager* assetManager = nullptr;
    std::shared_ptr<const Equipment::EquipmentPreset> equipmentPreset;
    std::vector<std::string> hitboxList;
    std::vector<std::string> hiderInHitbox;

private:
    bool isReleased = false;
};

}  // namespace Korvel::Hushling::Players
