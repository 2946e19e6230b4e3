// SoundID.h before anything that declares Korvel::Hushling::Utilities: it names its base through the relative
// namespace "Utilities", which that declaration would hide. The records' sound ids are read here.
#include "game/core/sound/SoundID.h"

#include "game/match/gamedata/GameDataDocument.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::GameData {

namespace {

using Document = nlohmann::ordered_json;
using Utilities::DebugLogHelper;
using Utilities::LogChannel;

// An element's value as the slot's type. An object or array is read as it stands; a string is read as the JSON
// text it holds; null (also a string holding "null") fails, and so does any value of the wrong shape.
template <class T>
bool ReadElement(const Document& raw, T& out, std::string& error) {
    // Both null checks report the same reason, so the log reads alike whether the document held a
    // bare null or the text "null". Without them the outcome would be left to the record reader.
    if (raw.is_null()) {
        error = "the element is null";
        return false;
    }
    // A value that is not a string goes straight to the record reader, so {"a":1} and the string
    // "{\"a\":1}" end up as the same record.
    if (!raw.is_string())
        return Json::GameDataJson::TryRead(raw, out, error);
    // One layer of text is unwrapped: if the parsed text is itself a JSON string, that string is
    // handed to the record reader as it is and not parsed again. The type test above also keeps
    // get_ref from throwing on another type.
    Document inner;
    if (!Json::TryParse(raw.get_ref<const std::string&>(), inner, error))
        return false;
    if (inner.is_null()) {
        error = "the element is null";
        return false;
    }
    return Json::GameDataJson::TryRead(inner, out, error);
}

// The default last step for elements that need no work after reading; it accepts any value and
// writes no error.
bool NoPostRead(const auto&, std::string&) {
    return true;
}

// Reads one element into its slot; on any failure logs the slot and the reason and leaves the slot unchanged.
template <class T, class PostRead>
void ApplyElement(const Document& document, const char* element, std::string_view slot, Slot<T>& target,
                  PostRead postRead) {
    // An element missing from the document is not an error: its slot keeps what an earlier
    // document put there, so a partial document updates only what it names.
    auto found = document.find(element);
    if (found == document.end())
        return;
    // Reading goes into a fresh value and not into the slot, so a record that fails halfway is
    // dropped whole. postRead runs only after a successful read, may change the value, and can
    // still reject it by returning false with a reason in error.
    T value{};
    std::string error;
    if (!ReadElement(*found, value, error) || !postRead(value, error)) {
        DebugLogHelper::Log("Error parsing data: " + std::string(slot), LogChannel::Development);
        DebugLogHelper::LogError("GameDataManager: element \"" + std::string(element) + "\": " + error,
                                 LogChannel::Development);
        return;
    }
    // Only the pointer is swapped; the old object is never written to. Callers still holding it
    // keep a consistent record, and it is freed with the last of them.
    target = std::make_shared<const T>(std::move(value));
}

// Builds a table from authored records, in list order. Each record is a copy, so the mock-up set
// is not changed and can be applied again after the next document. prepare fills the typed fields
// before the record enters the table, where it becomes read-only.
template <class T, class Prepare>
Slot<DataTable<std::string, T>> TableFromList(const std::vector<T>& list, Prepare prepare) {
    auto table = std::make_shared<DataTable<std::string, T>>();
    for (T record : list) {
        // Mock-up records are active whatever their author set; otherwise the manager's lists of
        // active records would leave them out.
        record.IsActive = true;
        prepare(record);
        // The id is copied out first, because the record is moved in the same call and its own ID
        // could no longer be relied on as the key.
        std::string id = record.ID;
        table->Set(id, std::move(record));
    }
    return table;
}

// Turns the team value into the text that SetTeamText takes when mock-up boosters are prepared. A
// value other than Hider or Seeker becomes "None".
const char* TeamName(Team::PlayerTeam team) {
    switch (team) {
        case Team::PlayerTeam::Hider:
            return "Hider";
        case Team::PlayerTeam::Seeker:
            return "Seeker";
        default:
            return "None";
    }
}

}  // namespace

const std::vector<std::string_view>& GameDataDocument::ElementNames() {
    // Built once on first use; the views point at string literals, so they stay valid for the
    // whole run. This list is separate from the calls in Apply, so a new element has to be added
    // in both places, at the same position.
    static const std::vector<std::string_view> names{
        "game_info",        "gameplay_phase_config", "movement_config", "score_config",
        "action_config",    "weapon_config",         "weapon_data",     "catching_effect_data",
        "booster_data",     "hiding_object_data",    "reroll_cost",     "error_code",
        "skin_data",        "skin_set_data",         "bad_words",       "white_list",
        "publisher_config", "loot_box_campaign",     "loot_box_price",  "loot_box_rate",
        "loot_box",         "tutorial_dialog",       "tutorial_set",    "loading_facts"};
    return names;
}

bool GameDataDocument::Apply(std::string_view text) {
    Document document;
    std::string error;
    // Valid JSON of another kind, such as [1], is refused as well. In that case the parser gives
    // no reason, which is why the message adds one only when error is not empty. Nothing has
    // touched the slots yet.
    if (!Json::TryParse(text, document, error) || !document.is_object()) {
        Engine::Log::Error("GameDataManager: the game-data document is not a JSON object" +
                           (error.empty() ? std::string() : ": " + error));
        return false;
    }
    // NoPostRead is a template and cannot be passed without naming its type; this generic lambda
    // lets one object serve the slots of every type.
    auto none = [](const auto& value, std::string& e) { return NoPostRead(value, e); };

    ApplyElement(document, "game_info", "gameConfig", gameConfig, none);
    // The phase settings are processed before they are published, so a reader of the slot never
    // sees the unprocessed form.
    ApplyElement(document, "gameplay_phase_config", "gameplayPhaseConfig", gameplayPhaseConfig,
                 [](GameplayPhaseConfig& config, std::string&) {
                     config.Process();
                     return true;
                 });
    ApplyElement(document, "movement_config", "movementConfig", movementConfig, none);
    ApplyElement(document, "score_config", "scoreConfig", scoreConfig, none);
    ApplyElement(document, "action_config", "actionConfig", actionConfig, none);
    ApplyElement(document, "weapon_config", "weaponConfig", weaponConfig, none);
    // Weapons copy the configuration of their kind, so they need one: the slot above, this document's or earlier.
    ApplyElement(document, "weapon_data", "weaponData", weaponData,
                 [this](DataTable<std::string, WeaponData>& table, std::string& e) {
                     // The check reads the slot, not the document. If this document's
                     // "weapon_config" was missing or bad but an earlier one was applied, the
                     // weapons use the earlier one; if there has never been one, the whole weapon
                     // table is refused and the old table stays.
                     if (!weaponConfig) {
                         e = "no weapon configuration has been loaded";
                         return false;
                     }
                     for (auto& [id, weapon] : table)
                         weapon.Process(*weaponConfig);
                     return true;
                 });
    ApplyElement(document, "catching_effect_data", "catchingEffectData", catchingEffectData, none);
    ApplyElement(document, "booster_data", "boosterData", boosterData, none);
    ApplyElement(document, "hiding_object_data", "hidingObjectData", hidingObjectData, none);
    ApplyElement(document, "reroll_cost", "rerollHidingObjectData", rerollHidingObjectData, none);
    ApplyElement(document, "error_code", "errorCodeInfos", errorCodeInfos, none);
    ApplyElement(document, "skin_data", "skinData", skinData, none);
    ApplyElement(document, "skin_set_data", "skinSetData", skinSetData, none);
    ApplyElement(document, "bad_words", "allBadWords", allBadWords, none);
    ApplyElement(document, "white_list", "allWhiteListWords", allWhiteListWords, none);
    ApplyElement(document, "publisher_config", "publisherConfig", publisherConfig, none);
    ApplyElement(document, "loot_box_campaign", "lootBoxCampaignData", lootBoxCampaignData, none);
    ApplyElement(document, "loot_box_price", "lootBoxPriceData", lootBoxPriceData, none);
    ApplyElement(document, "loot_box_rate", "lootBoxRateData", lootBoxRateData, none);
    ApplyElement(document, "loot_box", "lootBoxData", lootBoxData, none);
    ApplyElement(document, "tutorial_dialog", "tutorialDialogData", tutorialDialogData, none);
    ApplyElement(document, "tutorial_set", "tutorialSetData", tutorialSetData, none);
    ApplyElement(document, "loading_facts", "loadingFactData", loadingFactData, none);
    return true;
}

void GameDataDocument::ApplyMockup(const GameDataMockup& mockup) {
    // A set that is absent leaves its slot alone, while a set that is present but empty replaces
    // the table with an empty one. The weapon configuration goes first so that the mock-up weapons
    // below are processed with it.
    if (mockup.weaponConfig)
        weaponConfig = std::make_shared<const WeaponConfig>(*mockup.weaponConfig);
    if (mockup.weaponData) {
        // Unlike Apply, missing configuration is no failure here: the weapons are then processed
        // with a default one. The lambda may hold the local copy by reference because
        // TableFromList calls it before returning.
        const WeaponConfig config = weaponConfig ? *weaponConfig : WeaponConfig{};
        weaponData = TableFromList(*mockup.weaponData, [&config](WeaponData& weapon) {
            // The holder fields are converted first, so that Process works on a record whose typed
            // fields are already set.
            weapon.Rarity = weapon.RaritySerializable.ToEnum();
            weapon.Type = weapon.TypeSerializable.ToEnum();
            weapon.SfxHit = weapon.SfxHitSerializable.ToEnum();
            weapon.Process(config);
            if (weapon.AssetName.empty())
                weapon.AssetName = weapon.ID;
        });
    }
    if (mockup.gameplayPhaseConfig) {
        // Process changes the object, so it works on a copy that is still writable; the move then
        // stores it as a read-only slot.
        auto config = std::make_shared<GameplayPhaseConfig>(*mockup.gameplayPhaseConfig);
        config->Process();
        gameplayPhaseConfig = std::move(config);
    }
    if (mockup.movementConfig)
        movementConfig = std::make_shared<const MovementConfig>(*mockup.movementConfig);
    if (mockup.actionConfig)
        actionConfig = std::make_shared<const ActionConfig>(*mockup.actionConfig);
    if (mockup.boosterData) {
        boosterData = TableFromList(*mockup.boosterData, [](BoosterData& booster) {
            booster.Type = booster.TypeSerializable.ToEnum();
            booster.Role = booster.RoleTypeSerializable.ToEnum();
            // The team goes in as text through the record's own setter, while type and role come
            // from their holders.
            booster.SetTeamText(TeamName(booster.TeamSerializable));
        });
    }
    if (mockup.skinData) {
        skinData = TableFromList(*mockup.skinData, [](SkinData& skin) {
            skin.Rarity = skin.RaritySerializable.ToEnum();
            skin.Type = skin.TypeSerializable.ToEnum();
            // A skin or skin set authored without a name shows its id instead, just as a weapon
            // without an asset name uses its id for that.
            if (skin.Name.empty())
                skin.Name = skin.ID;
        });
    }
    if (mockup.skinSetData) {
        skinSetData = TableFromList(*mockup.skinSetData, [](SkinSetData& set) {
            set.Rarity = set.RaritySerializable.ToEnum();
            if (set.Name.empty())
                set.Name = set.ID;
        });
    }
    if (mockup.gameConfig)
        gameConfig = std::make_shared<const GameConfig>(*mockup.gameConfig);
    if (mockup.catchingEffectData) {
        catchingEffectData = TableFromList(*mockup.catchingEffectData, [](CatchingEffectData& effect) {
            effect.Rarity = effect.RaritySerializable.ToEnum();
            effect.SfxCatchingEffect = effect.SfxCatchingEffectSerializable.ToEnum();
        });
    }
}

}  // namespace Korvel::Hushling::GameData
