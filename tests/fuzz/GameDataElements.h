#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <string_view>
#include <tuple>
#include <type_traits>

#include "game/match/gamedata/GameDataDocument.h"

namespace Korvel::Fuzz {

namespace GameData = Hushling::GameData;

// Calls f(element name, slot) for every element of the document, in slot order (GameDataDocument::ElementNames).
template <class Document, class F>
void ForEachElement(Document& d, F&& f) {
    f("game_info", d.gameConfig);
    f("gameplay_phase_config", d.gameplayPhaseConfig);
    f("movement_config", d.movementConfig);
    f("score_config", d.scoreConfig);
    f("action_config", d.actionConfig);
    f("weapon_config", d.weaponConfig);
    f("weapon_data", d.weaponData);
    f("catching_effect_data", d.catchingEffectData);
    f("booster_data", d.boosterData);
    f("hiding_object_data", d.hidingObjectData);
    f("reroll_cost", d.rerollHidingObjectData);
    f("error_code", d.errorCodeInfos);
    f("skin_data", d.skinData);
    f("skin_set_data", d.skinSetData);
    f("bad_words", d.allBadWords);
    f("white_list", d.allWhiteListWords);
    f("publisher_config", d.publisherConfig);
    f("loot_box_campaign", d.lootBoxCampaignData);
    f("loot_box_price", d.lootBoxPriceData);
    f("loot_box_rate", d.lootBoxRateData);
    f("loot_box", d.lootBoxData);
    f("tutorial_dialog", d.tutorialDialogData);
    f("tutorial_set", d.tutorialSetData);
    f("loading_facts", d.loadingFactData);
}

// The value type of a slot.
template <class Slot>
using SlotValue = std::remove_const_t<typename std::decay_t<Slot>::element_type>;

// The records the tables hold, read on their own too.
using TableRecords =
    std::tuple<GameData::WeaponData, GameData::CatchingEffectData, GameData::BoosterData, GameData::HidingObjectData,
               GameData::RerollHidingObjectData, GameData::ErrorCodeData, GameData::SkinData, GameData::SkinSetData,
               GameData::LootBoxCampaignData, GameData::LootBoxPriceData, GameData::LootBoxRateData,
               GameData::LootBoxData, GameData::TutorialDialogData, GameData::TutorialSetData,
               GameData::LoadingFactData>;

inline constexpr size_t kElementCount = 24;
inline constexpr size_t kRecordKinds = kElementCount + std::tuple_size_v<TableRecords>;

// Calls f.template operator()<T>() with the value type numbered `kind` (< kRecordKinds): first the 24 element
// types in slot order, then the table records.
template <class F>
void WithRecordKind(size_t kind, F&& f) {
    if (kind < kElementCount) {
        GameData::GameDataDocument document;
        size_t index = 0;
        ForEachElement(document, [&](std::string_view, auto& slot) {
            if (index++ == kind)
                f.template operator()<SlotValue<decltype(slot)>>();
        });
        return;
    }
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((kind - kElementCount == I ? (f.template operator()<std::tuple_element_t<I, TableRecords>>(), 0) : 0), ...);
    }(std::make_index_sequence<std::tuple_size_v<TableRecords>>{});
}

}  // namespace Korvel::Fuzz
