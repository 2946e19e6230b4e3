/*
 * Checks how JSON game data turns into typed records: which field a member lands in, what an
 * absent member leaves behind, and which values and asset names are worked out from others. Most
 * tests load records.json through World::Load, so their expected literals must change together
 * with that document. Fields of different types are turned into text by the Str overloads, which
 * lets Check compare them in one table of label, actual and expected text. The last test reads
 * weapons, skins, effects and boosters through their shared equipment interface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "GameDataTestSupport.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::GameData;
using GameDataTest::World;

// Stream formatting keeps six significant digits and drops trailing zeros, so a float read from
// 0.3 prints as 0.3 and 4.0 prints as 4. Rows can then hold short decimal text without tripping
// over binary rounding, but a difference past the sixth digit would go unnoticed.
std::string Str(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
// Whole numbers print the same here as through the float overload, so a row expecting 21 checks
// the value and not whether the field is an integer or a float.
std::string Str(int32_t value) {
    return std::to_string(value);
}
// Without this overload a bool would be promoted to int and print as 1 or 0, and the rows that
// expect true or false would fail.
std::string Str(bool value) {
    return value ? "true" : "false";
}
// Takes the enum-like types, such as rarity or currency, whose members are handled as pointers to
// shared objects. A null pointer means no known member was matched; it prints as a marker so a row
// can expect it instead of crashing.
template <class E>
std::string Str(const E* member) {
    return member != nullptr ? std::string(member->Value()) : "<none>";
}
// Keeps the order of the elements, so a row also fails when a list was reordered: hat_a followed
// by upper_a prints as hat_a,upper_a. An empty list prints as empty text, which the row for an
// absent default_equipment relies on.
std::string Str(const std::vector<std::string>& values) {
    std::string joined;
    for (const auto& v : values)
        joined += (joined.empty() ? "" : ",") + v;
    return joined;
}

using Expectations = std::vector<std::tuple<std::string, std::string, std::string>>;

// Uses a non-fatal expectation so that one wrong field does not hide the others, and the trace
// puts the member's label beside the failure. The label is only for that message; nothing is
// looked up by it.
void Check(const Expectations& expectations) {
    for (const auto& [member, actual, expected] : expectations) {
        SCOPED_TRACE(member);
        EXPECT_EQ(actual, expected);
    }
}

// Within the phase, movement and score sections the document gives no two members the same number,
// so two fields swapped in the parser would show up as failing rows. A new member added there
// should get a number of its own for the same reason.
TEST(GameDataRecords, EveryMemberIsReadUnderItsName) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    const GameConfig& game = data.GetGameConfig();
    // Sections reached through Document() are dereferenced without a test, so records.json must
    // carry them. Removing one from the document would break the test before any row is compared.
    const auto& phases = *data.Document().gameplayPhaseConfig;
    const auto& movement = *data.Document().movementConfig;
    const ScoreConfig& score = data.GetScoreConfig();
    const ActionConfig& action = data.GetActionConfigData();
    const auto& weaponConfig = *data.Document().weaponConfig;
    auto weapon = data.GetWeaponInfo("wp_melee");
    auto effect = data.GetCatchingEffectData("ce_a");
    auto booster = data.GetBoosterData("bo_seek");
    auto hiding = data.GetHidingObjectData("ho_b");
    auto skin = data.GetSkinById("hat_a");
    auto set = data.GetSkinSetById("set_a");
    // Reroll prices are found by number and not by text, although JSON can only spell the key as a
    // string. The same holds for the loading facts, looked up below with 7.
    const auto& reroll = *data.GetRerollHidingObejctData().Find(2);
    std::shared_ptr<const ErrorCodeData> error;
    // Stops the test here if the code is absent, since the rows below read through this pointer.
    // The module 999 followed by the code 9999 spells the key used for the lookup.
    ASSERT_TRUE(data.TryGetErrorCodeInfo("9999999", error));
    const PublisherConfig& publisher = *data.Document().publisherConfig;
    // The loot box lookups, like the tutorial ones further down, dereference what Find returns
    // straight away, so the ids camp, price, rate and box have to exist in the document.
    const auto& campaign = *data.GetAllLootBoxCampaignData().Find("camp");
    const auto& price = *data.GetAllLootBoxPriceData().Find("price");
    const auto& rate = *data.GetAllLootBoxRateData().Find("rate");
    const auto& box = *data.GetAllLootBoxData().Find("box");
    const auto& dialog = *data.Document().tutorialDialogData->Find("dlg_1");
    const auto& tutorial = *data.Document().tutorialSetData->Find("tut_last");
    const auto& fact = *data.Document().loadingFactData->Find(7);
    // The whole table below is built before Check runs, and building it reads through these
    // pointers. A missing record must therefore end the test here; a check inside Check would come
    // too late.
    ASSERT_TRUE(weapon && effect && booster && hiding && skin && set);

    // A few rows show fields whose names differ from the member they come from: hider_lose_point
    // is stored as GhostPoint, and dialog_prefab as ImageType. The melee weapon ends up with a
    // speed of 0 because the weapon configuration has a speed only for the range set, while its
    // damage of 1.5 and cooldown of 1.2 are the melee values. An animation left empty for the
    // weapon stays an empty string and is not filled with a default name.
    Check({
        {"game_info.min_player_per_room", Str(game.MinPlayerPerRoom), "3"},
        {"game_info.max_player_per_room", Str(game.MaxPlayerPerRoom), "7"},
        {"game_info.min_seeker_per_room", Str(game.MinSeekerPerRoom), "1"},
        {"game_info.max_seeker_per_room", Str(game.MaxSeekerPerRoom), "2"},
        {"game_info.default_character", game.DefaultCharacter, "char_a"},
        {"game_info.min_player_name", Str(game.MinPlayerName), "4"},
        {"game_info.max_player_name", Str(game.MaxPlayerName), "12"},
        {"game_info.warning_sign_timeout", Str(game.WarningSignTimeout), "6"},
        {"game_info.max_hiding_object_choice", Str(game.MaxHidingObjectChoice), "3"},
        {"game_info.max_favorite_equipment_count", Str(game.MaxFavoriteEquipmentCount), "9"},
        {"game_info.matchmaking_range", Str(game.MatchmakingRange), "50"},
        {"game_info.default_matchmaking_wait_time", Str(game.DefaultMatchmakingWaitTime), "11"},
        {"game_info.room_sync_alive_time_interval", Str(game.RoomSyncAliveTimeInterval), "12.5"},
        {"game_info.room_list_how_many", Str(game.RoomListHowMany), "57"},
        {"game_info.room_refresh_button_cooldown_time", Str(game.RoomRefreshButtonCooldownTime), "4"},
        {"game_info.matchmaking_timeout_sec", Str(game.MatchMakingTimeoutSec), "61"},
        {"game_info.matchmaking_cancel_able_after_sec", Str(game.MatchMakingCancelableAfterSec), "7"},
        {"game_info.start_match_countdown_duration", Str(game.StartMatchCountdownDuration), "4.5"},
        {"game_info.verify_photon_property_timeout", Str(game.VerifyPhotonPropertyTimeout), "9.5"},
        {"game_info.default_equipment", Str(game.DefaultEquipments),
         "hat_a,upper_a,lower_a,wp_melee,ce_a,bo_seek,bo_hide"},
        {"game_info.last_starter_tutorial_id", game.LastStarterTutorialId, "tut_last"},
        {"game_info.max_distance_aim_indicator", Str(game.MaxDistanceAimIndicator), "2.5"},
        {"game_info.aim_indicator_grow_longer_speed", Str(game.AimIndicatorGrowLongerSpeed), "7.5"},
        {"game_info.default_graphic_setting", game.DefaultGraphicSetting, "High"},
        {"game_info.default_resolution_setting", game.DefaultResolutionSetting, "Low"},
        {"game_info.default_fps_setting", game.DefaultFpsCapSetting, "60"},
        {"gameplay_phase_config.phase_pre_day1", Str(phases.PreDay1), "21"},
        {"gameplay_phase_config.phase_play_day1", Str(phases.PlayDay1), "61"},
        {"gameplay_phase_config.phase_pre_night1", Str(phases.PreNight1), "16"},
        {"gameplay_phase_config.phase_play_night1", Str(phases.PlayNight1), "62"},
        {"gameplay_phase_config.phase_play_day2", Str(phases.PlayDay2), "63"},
        {"gameplay_phase_config.phase_transition", Str(phases.Transition), "4"},
        {"gameplay_phase_config.finish_gameplay_duration", Str(phases.FinishGameplayDuration), "2.5"},
        {"movement_config.seeker_walking_speed", Str(movement.SeekerWalkingSpeed), "1.1"},
        {"movement_config.seeker_sprinting_speed", Str(movement.SeekerSprintingSpeed), "1.2"},
        {"movement_config.seeker_crouching_speed", Str(movement.SeekerCrouchingSpeed), "1.3"},
        {"movement_config.ghost_walking_speed", Str(movement.GhostWalkingSpeed), "2.1"},
        {"movement_config.ghost_sprinting_speed", Str(movement.GhostSprintingSpeed), "2.2"},
        {"movement_config.ghost_crouching_speed", Str(movement.GhostCrouchingSpeed), "2.3"},
        {"movement_config.hider_walking_speed", Str(movement.HiderWalkingSpeed), "3.1"},
        {"movement_config.hider_sprinting_speed", Str(movement.HiderSprintingSpeed), "3.2"},
        {"movement_config.hider_crouching_speed", Str(movement.HiderCrouchingSpeed), "3.3"},
        {"movement_config.default_move_acceleration", Str(movement.DefaultMoveAcceleration), "9.5"},
        {"movement_config.default_turn_speed", Str(movement.DefaultTurnSpeedInSec), "0.25"},
        {"score_config.seeker_win_point", Str(score.SeekerWinPoint), "100"},
        {"score_config.seeker_lose_point", Str(score.SeekerLosePoint), "30"},
        {"score_config.hider_win_point", Str(score.HiderWinPoint), "120"},
        {"score_config.hider_lose_point", Str(score.GhostPoint), "40"},
        {"score_config.special_for_comeback_point", Str(score.SpecialPointForComeback), "25"},
        {"score_config.plus_score_value", Str(score.plusScoreValue), "10"},
        {"score_config.divide_score_value", Str(score.divideScoreValue), "5"},
        {"action_config.catch_timeout", Str(action.CatchTimeout), "1.5"},
        {"action_config.trans_timeout", Str(action.TransTimeout), "1.25"},
        {"action_config.boost_timeout", Str(action.BoostTimeout), "0.75"},
        {"action_config.revive_timeout", Str(action.ReviveTimeout), "2.5"},
        {"action_config.respawn_timeout", Str(action.RespawnTimeout), "3.5"},
        {"action_config.respawn_duration", Str(action.RespawnDuration), "2.25"},
        {"action_config.respawn_delay", Str(action.RespawnDelay), "1.75"},
        {"action_config.trans_delay", Str(action.TransDelay), "0.5"},
        {"action_config.showcaseidle_delay_min", Str(action.ShowcaseIdleMinDelay), "4"},
        {"action_config.showcaseidle_delay_max", Str(action.ShowcaseIdleMaxDelay), "8"},
        {"action_config.injured_speed_rate", Str(action.InjuredSpeedRate), "0.25"},
        {"weapon_config.melee_damage", Str(weaponConfig.MeleeDamage), "1.5"},
        {"weapon_config.melee_delay", Str(weaponConfig.MeleeDelay), "0.3"},
        {"weapon_config.melee_timeout", Str(weaponConfig.MeleeTimeout), "0.8"},
        {"weapon_config.melee_cooldown", Str(weaponConfig.MeleeCooldown), "1.2"},
        {"weapon_config.range_damage", Str(weaponConfig.RangeDamage), "2.5"},
        {"weapon_config.range_speed", Str(weaponConfig.RangeSpeed), "14"},
        {"weapon_config.range_delay", Str(weaponConfig.RangeDelay), "0.25"},
        {"weapon_config.range_timeout", Str(weaponConfig.RangeTimeout), "0.9"},
        {"weapon_config.range_cooldown", Str(weaponConfig.RangeCooldown), "1.75"},
        {"weapon_data.id", weapon->ID, "wp_melee"},
        {"weapon_data.localization_name", weapon->Name, "item/wp-melee"},
        {"weapon_data.asset_name", weapon->AssetName, "Bat01"},
        {"weapon_data.rarity", Str(weapon->Rarity), "rare"},
        {"weapon_data.type", Str(weapon->Type), "melee"},
        {"weapon_data.hitbox", weapon->Hitbox, "hb_melee"},
        {"weapon_data.animation_idle", weapon->AnimationIdle, "Sword_Idle"},
        {"weapon_data.animation_walk", weapon->AnimationWalk, "Sword_Walk"},
        {"weapon_data.animation_catch", weapon->AnimationCatch, "Sword_Attack"},
        {"weapon_data.animation_item_casting", weapon->AnimationItemCasting, ""},
        {"weapon_data.animation_dead", weapon->AnimationDead, "Sword_Dead"},
        {"weapon_data.vfx_hit", weapon->VfxHit, "vfx_hit_melee"},
        {"weapon_data.sfx_hit", Str(weapon->SfxHit), "SFX_WeaponShortRange_Hit"},
        {"weapon_data.active", Str(weapon->IsActive), "true"},
        {"weapon_data.unique_pair", weapon->UniquePairId, "ce_a"},
        {"weapon_data.atlas_icon_name", weapon->AtlasIconName, "atlas_weapon"},
        {"weapon_data.icon_name", weapon->IconName, "icon_wp_melee"},
        // Copied from the weapon configuration, whatever the record says.
        {"weapon_data Damage", Str(weapon->Damage), "1.5"},
        {"weapon_data Speed", Str(weapon->Speed), "0"},
        {"weapon_data Cooldown", Str(weapon->Cooldown), "1.2"},
        {"catching_effect_data.localization_name", effect->Name, "item/ce-a"},
        {"catching_effect_data.rarity", Str(effect->Rarity), "epic"},
        {"catching_effect_data.vfx_catching_effect", effect->VfxCatchingEffect, "vfx_catch_a"},
        {"catching_effect_data.sfx_catching_effect", Str(effect->SfxCatchingEffect), "SFX_CatchingEffect_Thunder"},
        {"catching_effect_data.unique_pair", effect->UniquePairId, "wp_melee"},
        {"catching_effect_data.atlas_icon_name", effect->AtlasIconName, "atlas_ce"},
        {"catching_effect_data.icon_name", effect->IconName, "icon_ce_a"},
        {"booster_data.localization_name", booster->Name, "item/bo-seek"},
        {"booster_data.type", Str(booster->Type), "flashbang"},
        {"booster_data.role", Str(booster->Role), "seeker"},
        {"booster_data.booster_icon", booster->BoosterIcon, "icon_bo_seek"},
        {"booster_data.atlas_icon_name", booster->AtlasSpriteIcon, "atlas_booster"},
        {"booster_data.use_limit", Str(booster->UseLimit), "2"},
        {"booster_data.duration", Str(booster->Duration), "5.5"},
        {"booster_data.cooldown", Str(booster->Cooldown), "20"},
        {"hiding_object_data.asset_name", hiding->AssetName, "Chair_A"},
        {"hiding_object_data.icon_name", hiding->IconName, "Icon_Chair"},
        {"hiding_object_data.localization_name", hiding->Name, "ho/b"},
        {"reroll_cost.roll_number", Str(reroll.RollNumber), "2"},
        {"reroll_cost.cost", Str(reroll.Cost), "100"},
        {"reroll_cost.purchase_currency", Str(reroll.PurchaseCurrencyID), "Gem"},
        {"error_code.module", error->Module, "999"},
        {"error_code.code", error->Code, "9999"},
        {"error_code.class_name", error->ClassName, "DefaultException"},
        {"error_code.title", error->Title, "T"},
        {"error_code.message", error->Message, "M"},
        {"error_code.localization_title", error->LocalizationTitleKey, "error/default/header"},
        {"error_code.localization_text", error->LocalizationMessageKey, "error/default/text"},
        {"error_code.error_code", error->ErrorCode, "9999999"},
        {"skin_data.asset_name", skin->AssetName, "Cap01"},
        {"skin_data.rarity", Str(skin->Rarity), "basic"},
        {"skin_data.type", Str(skin->Type), "hatacc"},
        {"skin_data.additional_part", Str(skin->AdditionalParts), "Feather01,Pin01"},
        {"skin_data.skin_set_id", skin->SkinSetId, "set_a"},
        {"skin_data.icon_name", skin->IconName, "icon_hat_a"},
        {"skin_set_data.localization_name", set->Name, "item/set-a"},
        {"skin_set_data.rarity", Str(set->Rarity), "epic"},
        {"skin_set_data.special_part", Str(set->SpecialParts), "Cape01"},
        {"skin_set_data.animation_idle", set->AnimationIdle, "Chef_Idle"},
        {"skin_set_data.animation_mvp", set->AnimationMvp, "Chef_Mvp"},
        {"bad_words", Str(*data.Document().allBadWords), "badword,ugly"},
        {"white_list", Str(*data.Document().allWhiteListWords), "uglyduckling"},
        {"publisher_config.terms_url_th", publisher.TermUrlTH.Value, "https://t/th"},
        {"publisher_config.support_email", data.GetSupportEmail(), "help@example.org"},
        {"publisher_config.season_weekly_reset_day", Str(publisher.SeasonWeeklyResetDay.Value), "3"},
        {"loot_box_campaign.sort", Str(campaign.Sort), "2"},
        {"loot_box_campaign.localization_desc", campaign.LocalizationDescriptionKey, "lb/desc"},
        {"loot_box_campaign.end_date", campaign.EndDate, "2024-12-31"},
        {"loot_box_campaign.rewards", Str(campaign.Rewards), "wp_melee"},
        {"loot_box_price.currency", Str(price.CurrencyID), "Gem"},
        {"loot_box_price.amount", Str(price.Amount), "10"},
        {"loot_box_price.rate", price.Rate, "rate"},
        {"loot_box_price.loot_boxes", Str(price.LootBoxes), "box"},
        {"loot_box_rate.legen_rate", Str(rate.LegendRate), "1"},
        {"loot_box_rate.common_booster_rate", Str(rate.CommonBoosterRate), "40"},
        {"loot_box.currency", Str(box.CurrencyID), "CharacterTicket"},
        {"loot_box.rate_id", box.RateID, "rate"},
        {"loot_box.guarantee", Str(box.Guarantee), "10"},
        {"loot_box.gacha[1].min_rate", Str(box.Gacha.at(1).MinRate), "1"},
        {"loot_box.gacha[1].type", box.Gacha.at(1).Type, "rare"},
        {"tutorial_dialog.dialog_type", dialog.Type, "Big"},
        {"tutorial_dialog.dialog_prefab", dialog.ImageType, "Wink"},
        {"tutorial_dialog.localization_text", dialog.LocalizationKey, "tut/line-1"},
        {"tutorial_set.dialogs", Str(tutorial.Dialogs), "dlg_2,dlg_1"},
        {"tutorial_set.need_touch_when_end", Str(tutorial.IsNeedTouchToEnd), "true"},
        {"loading_facts.category", fact.Category, "hider"},
        {"loading_facts.localization_title", fact.LocalizationTitleKey, "fact/7/title"},
        {"loading_facts.localization_text", fact.LocalizationInfoKey, "fact/7/text"},
    });
    // Covers the parts of the document that no row reads: a record that fails to parse would
    // otherwise go unnoticed as long as the rows above still match.
    EXPECT_FALSE(world.Logged("Error parsing data"));
}

// The sections are present but empty, so the objects exist and can be dereferenced; only their
// members are absent. An empty entry such as the weapon w is still kept as a record.
TEST(GameDataRecords, AbsentMembersKeepTheirDefaults) {
    World world;
    auto& data = world.Load(R"({"game_info": {}, "action_config": {}, "weapon_config": {},
        "weapon_data": {"w": {}}, "booster_data": {"b": {}}, "skin_data": {"s": {}}, "reroll_cost": {"1": {}},
        "loading_facts": {"1": {}}})");
    const GameConfig& game = data.GetGameConfig();
    // Four of these defaults are not zero: 4 favourites, 3 and 6 for the aim indicator, and 0.5
    // for the injured speed rate. The rest fall back to zero, false, empty text or a null pointer,
    // so code that reads a type, rarity or currency has to expect null.
    Check({
        {"max_favorite_equipment_count", Str(game.MaxFavoriteEquipmentCount), "4"},
        {"max_distance_aim_indicator", Str(game.MaxDistanceAimIndicator), "3"},
        {"aim_indicator_grow_longer_speed", Str(game.AimIndicatorGrowLongerSpeed), "6"},
        {"min_player_per_room", Str(game.MinPlayerPerRoom), "0"},
        {"default_equipment", Str(game.DefaultEquipments), ""},
        {"last_starter_tutorial_id", game.LastStarterTutorialId, ""},
        {"injured_speed_rate", Str(data.GetActionConfigData().InjuredSpeedRate), "0.5"},
        {"catch_timeout", Str(data.GetActionConfigData().CatchTimeout), "0"},
        {"weapon rarity", Str(data.GetWeaponInfo("w")->Rarity), "<none>"},
        {"weapon active", Str(data.GetWeaponInfo("w")->IsActive), "false"},
        {"booster type", Str(data.GetBoosterData("b")->Type), "<none>"},
        {"skin type", Str(data.GetSkinById("s")->Type), "<none>"},
        {"reroll currency", Str(data.GetRerollHidingObejctData().Find(1)->PurchaseCurrencyID), "<none>"},
        {"fact active", Str(data.Document().loadingFactData->Find(1)->IsActive), "false"},
    });
}

TEST(GameDataRecords, DerivedValuesOfTheRuleRecords) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));

    // The duration table holds exactly the five timed phases, whatever the document carries under its name.
    std::vector<std::pair<int32_t, int32_t>> phases(data.GetGameplayPhaseDuration().begin(),
                                                    data.GetGameplayPhaseDuration().end());
    // The keys are phase numbers: 3 is the first pre-day phase with 21, 4 the first day with 61,
    // and so on up to 7 for the second day with 63. The transition of 4 and the finish duration of
    // 2.5 are not part of the table; the transition has its own getter.
    EXPECT_EQ(phases, (std::vector<std::pair<int32_t, int32_t>>{{3, 21}, {4, 61}, {5, 16}, {6, 62}, {7, 63}}));
    EXPECT_EQ(data.GetGameplayPhaseDuration(4), 61.0f);
    // A phase without an entry answers 0 instead of failing, so a caller can't tell an unknown
    // phase from one of zero length.
    EXPECT_EQ(data.GetGameplayPhaseDuration(9), 0.0f);
    EXPECT_EQ(data.GetGameplayTransitionDuration(), 4);

    // When the seekers win they get their win points, 100, while hiders and ghosts both get 40,
    // the value read from hider_lose_point.
    const ScoreData seekers = data.GetScoreConfigByWinnerTeam(Team::PlayerTeam::Seeker);
    EXPECT_EQ(std::tie(seekers.SeekerPoint, seekers.HiderPoint, seekers.GhostPoint, seekers.SpecialPointForComeback),
              std::make_tuple(100, 40, 40, 25));
    // A winner other than the seekers, including None, is scored as a hider win: the seekers drop
    // to their lose points, 30, the hiders get 120 and the ghosts keep 40.
    for (auto team : {Team::PlayerTeam::Hider, Team::PlayerTeam::None}) {
        const ScoreData hiders = data.GetScoreConfigByWinnerTeam(team);
        EXPECT_EQ(std::tie(hiders.SeekerPoint, hiders.HiderPoint, hiders.GhostPoint), std::make_tuple(30, 120, 40));
    }

    struct MovementCase {
        Team::PlayerTeam team;
        bool isGhost;
        float walking;
    };
    // The ghost flag is stronger than the team: a seeker who is a ghost walks at 2.1 and not at
    // 1.1. A player without a team moves like a hider, at 3.1.
    for (auto c :
         {MovementCase{Team::PlayerTeam::Seeker, false, 1.1f}, MovementCase{Team::PlayerTeam::Hider, false, 3.1f},
          MovementCase{Team::PlayerTeam::None, false, 3.1f}, MovementCase{Team::PlayerTeam::Seeker, true, 2.1f}}) {
        MovementData movement = data.GetMovementDataByTeam(c.team, c.isGhost);
        EXPECT_FLOAT_EQ(movement.WalkingSpeed, c.walking);
        // Acceleration and turn speed come from the two default members of the movement section,
        // so they are the same for the four cases.
        EXPECT_FLOAT_EQ(movement.MoveAcceleration, 9.5f);
        EXPECT_FLOAT_EQ(movement.TurnSpeedInSec, 0.25f);
    }

    EXPECT_EQ(data.GetWeaponConfigByType(&Weapon::WeaponType::Melee).Speed, 0.0f);
    EXPECT_EQ(data.GetWeaponConfigByType(&Weapon::WeaponType::Range).Speed, 14.0f);
    // A null type is a valid argument and yields a configuration of zeros, which is what a weapon
    // record of an unknown kind ends up with.
    EXPECT_EQ(data.GetWeaponConfigByType(nullptr).Damage, 0.0f);
    // A ranged weapon copies the whole range set; a weapon of an unknown kind gets zeros.
    auto range = data.GetWeaponInfo("wp_range");
    // Compares exactly and not within a tolerance, so the five values must come through parsing
    // and copying unchanged.
    EXPECT_EQ(std::tie(range->Damage, range->Speed, range->Delay, range->Timeout, range->Cooldown),
              std::make_tuple(2.5f, 14.0f, 0.25f, 0.9f, 1.75f));
    auto odd = data.GetWeaponInfo("wp_odd");
    // A record whose type and rarity can't be matched is kept with null pointers in their place.
    // Code that walks the weapons must check both before reading through them.
    EXPECT_EQ(odd->Type, nullptr);
    EXPECT_EQ(odd->Rarity, nullptr);
    EXPECT_EQ(odd->Damage, 0.0f);
}

// Names are joined from fixed parts and record fields. A weapon prefab is wp_, the rarity and the
// asset name, so rare and Bat01 give wp_rare_Bat01; a clip path is the folder for that action
// followed by the clip name.
TEST(GameDataRecords, DerivedAssetNames) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    // These three records are built by hand because they need fields that are absent or have
    // unusual names. The first has a rarity but no clips, so an empty path there can only come
    // from the missing clip.
    WeaponData noClips;
    noClips.Rarity = &Item::ItemRarity::Basic;
    HidingObjectData unsafe;
    // A name that climbs out of its folder gives an empty result, the same answer as for a missing
    // asset, so one test for empty text covers both. The clip name below, which starts at the
    // root, is treated alike.
    unsafe.AssetName = "../../etc/passwd";
    WeaponData rooted;
    rooted.AnimationIdle = "/etc/passwd";

    auto weapon = data.GetWeaponInfo("wp_melee");
    auto range = data.GetWeaponInfo("wp_range");
    // The default clip path depends on the record's own clip: with no clip named, both the path
    // and its default are empty. Hiding object names are put in lower case, so Chair_A becomes
    // ho_chair_a, whereas weapon names keep their capitals. The hit effect gets a folder in front,
    // but the catching effect of ce_a is returned as the bare name. An idle clip lies in a
    // different folder for a skin set than for a weapon.
    Check({
        {"WeaponPrefabName", weapon->WeaponPrefabName(), "wp_rare_Bat01"},
        {"WeaponPrefabName legendary", range->WeaponPrefabName(), "wp_legendary_Sling01"},
        {"AnimationIdlePath", weapon->AnimationIdlePath(), "Character/Idle/Sword_Idle"},
        {"DefaultAnimationIdlePath", weapon->DefaultAnimationIdlePath(), "Character/Idle/Default/Idle"},
        {"AnimationWalkPath", weapon->AnimationWalkPath(), "Character/Jogging/Sword_Walk"},
        {"DefaultAnimationWalkPath", weapon->DefaultAnimationWalkPath(), "Character/Jogging/Default/Jogging"},
        {"AnimationCatchPath", weapon->AnimationCatchPath(), "Character/Attack/Sword_Attack"},
        {"DefaultAnimationCatchPath", weapon->DefaultAnimationCatchPath(), "Character/Attack/Default/Attack"},
        {"AnimationItemCastingPath (no clip)", weapon->AnimationItemCastingPath(), ""},
        {"DefaultAnimationItemCastingPath (no clip)", weapon->DefaultAnimationItemCastingPath(), ""},
        {"AnimationDeadPath", weapon->AnimationDeadPath(), "Character/HitAndDead/Sword_Dead"},
        {"VfxHitPath", weapon->VfxHitPath(), "Character/Hit/vfx_hit_melee"},
        {"VfxCatchingEffectPath (none)", weapon->VfxCatchingEffectPath(), ""},
        {"no idle clip", noClips.AnimationIdlePath(), ""},
        {"no idle clip, default", noClips.DefaultAnimationIdlePath(), ""},
        {"rooted clip name", rooted.AnimationIdlePath(), ""},
        {"SkinSet AnimationIdlePath", data.GetSkinSetById("set_a")->AnimationIdlePath(),
         "Character/ShowcaseIdle/Chef_Idle"},
        {"SkinSet AnimationMvpPath", data.GetSkinSetById("set_a")->AnimationMvpPath(), "Character/Mvp/Chef_Mvp"},
        {"SkinSet without clips", data.GetSkinSetById("set_b")->AnimationMvpPath(), ""},
        {"CatchingEffect VfxCatchingEffectPath", data.GetCatchingEffectData("ce_a")->VfxCatchingEffectPath(),
         "vfx_catch_a"},
        {"BoosterPrefabName", data.GetBoosterData("bo_seek")->BoosterPrefabName(), "booster_flashbang"},
        {"HidingObjectPrefabName", data.GetHidingObjectData("ho_b")->HidingObjectPrefabName(), "ho_chair_a"},
        {"HidingObjectSpriteName", data.GetHidingObjectData("ho_b")->HidingObjectSpriteName(), "ho_icon_chair"},
        {"HidingObjectPrefabName of a name leaving its folder", unsafe.HidingObjectPrefabName(), ""},
    });
    EXPECT_EQ(data.GetBoosterData("bo_seek")->PlayerTeam(), Team::PlayerTeam::Seeker);
    EXPECT_EQ(data.GetBoosterData("bo_hide")->PlayerTeam(), Team::PlayerTeam::Hider);  // "ghost"
    // A booster without a role counts as a hider's, the same answer as for the ghost role. Only
    // the seeker role is shown to lead to the seeker team.
    EXPECT_EQ(BoosterData{}.PlayerTeam(), Team::PlayerTeam::Hider);
}

// One lookup by id finds a record whichever catalogue holds it, and the caller then works only
// with the interface. The cases take at least one record from each of the weapon, skin, catching
// effect and booster catalogues.
TEST(GameDataRecords, EquipmentRecordsAnswerTheEquipmentInterface) {
    World world;
    auto& data = world.Load(GameDataTest::TestDocument("records.json"));
    using Socket = NetworkBackend::EquipmentSocketTypeEnum;
    struct Case {
        const char* id;
        const char* atlas;
        const char* sprite;
        Socket socket;
        const Item::ItemRarity* rarity;
        const char* name;
        const char* pair;
    };
    // The sparse records upper_a and bo_hide show what the interface returns when little is given:
    // empty text for the icons, the name and the pair. Their rarity differs, null for the skin but
    // basic for the booster, so null must be expected from skins. The pair link runs both ways
    // between wp_melee and ce_a. A skin's socket follows its type, which is hatacc for hat_a.
    const Case cases[] = {
        {"wp_melee", "atlas_weapon", "icon_wp_melee", Socket::Weapon, &Item::ItemRarity::Rare, "item/wp-melee", "ce_a"},
        {"hat_a", "atlas_skin", "icon_hat_a", Socket::Hat, &Item::ItemRarity::Basic, "item/hat-a", ""},
        {"upper_a", "", "", Socket::UpperBody, nullptr, "", ""},
        {"ce_a", "atlas_ce", "icon_ce_a", Socket::CatchingEffect, &Item::ItemRarity::Epic, "item/ce-a", "wp_melee"},
        // A booster is always basic; its socket follows its role.
        {"bo_seek", "atlas_booster", "icon_bo_seek", Socket::SeekerBooster, &Item::ItemRarity::Basic, "item/bo-seek",
         ""},
        {"bo_hide", "", "", Socket::HiderBooster, &Item::ItemRarity::Basic, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Declared inside the loop so that a record found for an earlier id can't answer for this
        // one.
        std::shared_ptr<const IEquipmentData> item;
        // Ends the test on a failed lookup, because the lines below read through the pointer.
        ASSERT_TRUE(data.TryGetEquipmentData(c.id, item));
        EXPECT_EQ(item->GetEquipmentId(), c.id);
        EXPECT_EQ(item->GetAtlasIconName(), c.atlas);
        EXPECT_EQ(item->GetSpriteIconName(), c.sprite);
        EXPECT_EQ(item->GetSocketType(), c.socket);
        // Compares addresses: a rarity is one shared object per kind, so equal pointers mean the
        // same rarity, and a null expectation can be compared in the same way.
        EXPECT_EQ(item->GetItemRarity(), c.rarity);
        EXPECT_EQ(item->GetNameLocalizedKey(), c.name);
        EXPECT_EQ(item->GetUniquePairId(), c.pair);
    }
}

}  // namespace
