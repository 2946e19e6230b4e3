#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/utilities/OrderedMap.h"
#include "game/match/gamedata/ActionConfig.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/CatchingEffectData.h"
#include "game/match/gamedata/ErrorCodeData.h"
#include "game/match/gamedata/GameConfig.h"
#include "game/match/gamedata/GameplayPhaseConfig.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/gamedata/LoadingFactData.h"
#include "game/match/gamedata/LootBoxData.h"
#include "game/match/gamedata/MovementConfig.h"
#include "game/match/gamedata/PublisherConfig.h"
#include "game/match/gamedata/RerollHidingObjectData.h"
#include "game/match/gamedata/ScoreConfig.h"
#include "game/match/gamedata/SkinData.h"
#include "game/match/gamedata/TutorialData.h"
#include "game/match/gamedata/WeaponConfig.h"
#include "game/match/gamedata/WeaponData.h"

namespace Korvel::Hushling::GameData {

// A table of the document: keyed by the member names of its element, in document order.
template <class K, class V>
using DataTable = Utilities::OrderedMap<K, V>;

// One element's content once applied, or null before. Applying an element makes a new object, so what a caller
// holds stays valid, unchanged, after a reload.
template <class T>
using Slot = std::shared_ptr<const T>;

// The developer mock-up data sets: records authored on the scene object that replace parts of a remote document.
// Their string enumerations are in the records' holder fields; applying them fills the typed fields.
struct GameDataMockup {
    std::optional<WeaponConfig> weaponConfig;
    std::optional<std::vector<WeaponData>> weaponData;
    std::optional<GameplayPhaseConfig> gameplayPhaseConfig;
    std::optional<MovementConfig> movementConfig;
    std::optional<ActionConfig> actionConfig;
    std::optional<std::vector<BoosterData>> boosterData;
    std::optional<std::vector<SkinData>> skinData;
    std::optional<std::vector<SkinSetData>> skinSetData;
    std::optional<GameConfig> gameConfig;
    std::optional<std::vector<CatchingEffectData>> catchingEffectData;
};

// The 24 elements of the game-data document, each in its slot (null until an element has been applied), and the
// parse that fills them. Elements are applied one by one in slot order ("weapon_config" before "weapon_data",
// whose records copy it); a bad element is logged and leaves its slot as it was. Main thread only (it logs).
class GameDataDocument {
public:
    // Parses `text` and applies every element present. False, with an error logged and nothing changed, when the
    // text is no JSON object; true otherwise, also when some elements were bad (they are logged and skipped).
    bool Apply(std::string_view text);
    // Replaces the slots the mock-up sets hold, in the developer overlay's order.
    void ApplyMockup(const GameDataMockup& mockup);

    // The element names, in slot order (what the document may hold).
    static const std::vector<std::string_view>& ElementNames();

    Slot<GameConfig> gameConfig;
    Slot<GameplayPhaseConfig> gameplayPhaseConfig;
    Slot<MovementConfig> movementConfig;
    Slot<ScoreConfig> scoreConfig;
    Slot<ActionConfig> actionConfig;
    Slot<WeaponConfig> weaponConfig;
    Slot<DataTable<std::string, WeaponData>> weaponData;
    Slot<DataTable<std::string, CatchingEffectData>> catchingEffectData;
    Slot<DataTable<std::string, BoosterData>> boosterData;
    Slot<DataTable<std::string, HidingObjectData>> hidingObjectData;
    Slot<DataTable<int32_t, RerollHidingObjectData>> rerollHidingObjectData;
    Slot<DataTable<std::string, ErrorCodeData>> errorCodeInfos;
    Slot<DataTable<std::string, SkinData>> skinData;
    Slot<DataTable<std::string, SkinSetData>> skinSetData;
    Slot<std::vector<std::string>> allBadWords;
    Slot<std::vector<std::string>> allWhiteListWords;
    Slot<PublisherConfig> publisherConfig;
    Slot<DataTable<std::string, LootBoxCampaignData>> lootBoxCampaignData;
    Slot<DataTable<std::string, LootBoxPriceData>> lootBoxPriceData;
    Slot<DataTable<std::string, LootBoxRateData>> lootBoxRateData;
    Slot<DataTable<std::string, LootBoxData>> lootBoxData;
    Slot<DataTable<std::string, TutorialDialogData>> tutorialDialogData;
    Slot<DataTable<std::string, TutorialSetData>> tutorialSetData;
    Slot<DataTable<int32_t, LoadingFactData>> loadingFactData;
};

}  // namespace Korvel::Hushling::GameData
