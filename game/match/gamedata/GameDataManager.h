#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/userdata/EquipmentSocketTypeEnum.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/GameDataDocument.h"
#include "game/match/rules/PlayerTeam.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {
class RemoteConfigController;
}

namespace Korvel::Hushling::GameData {

// Holder of the game-data document: the designer-tuned rules, timings, catalogues, prices, error texts and links.
// A component of the start-up scene, registered in SharedContext by Init; it loads the document the remote
// configuration delivers (or, with the developer setting isForceUsingLocalConfig, the built-in resource
// "hushling-gamedata") and answers typed queries over it.
//
// Records come out as shared pointers to read-only records: a reload makes new tables, so a record a caller holds
// stays valid (and unchanged) after it. Queries before any document has been applied answer from default records
// and empty tables. Main thread only.
class GameDataManager final : public Engine::Component {
public:
    static constexpr std::string_view gameDataFileName = "hushling-gamedata";
    static constexpr int32_t defaultRoomListHowMany = 20;
    static constexpr int32_t maxRoomListHowMany = 100;

    // Raised after a remote document has been applied, before IsInitialized turns true.
    Engine::Event<> LoadGameDataCompleted;

    // Developer settings of the scene object (never set by code).
    bool isForceUsingLocalConfig = false;
    bool isForceUsingMockupData = false;
    void Fields(Engine::FieldVisitor& visitor) override;
    // The developer mock-up data sets laid over a remote document when isForceUsingMockupData is on.
    void SetMockupData(GameDataMockup mockup) { mockupData = std::move(mockup); }

    // Registers in SharedContext and follows the controller's fetch starts (each clears IsInitialized).
    void Init(FireBaseRemoteConfig::RemoteConfigController* remoteConfigController);
    // Where LoadRemoteGameConfig takes the document text from instead of the remote configuration (tests).
    using DocumentSource = std::function<void(std::function<void(const std::string&)>)>;
    void SetDocumentSource(DocumentSource source) { documentSource = std::move(source); }
    // Starts a load: the built-in document when forced to, else the remote text; IsInitialized turns true when done.
    void LoadRemoteGameConfig();
    void OnFetchConfigStarted();
    // Stops waiting for an answer, clears IsInitialized and stops following the controller.
    void Dispose();
    bool IsInitialized() const { return isInitialized; }

    // Parses and applies a document (see GameDataDocument::Apply); false, with an error logged, for a text that is
    // no JSON object. Does not raise LoadGameDataCompleted nor set IsInitialized.
    bool ParseDocument(const std::string& json);
    const GameDataDocument& Document() const { return document; }

    // --- Game configuration ---
    const GameConfig& GetGameConfig() const;
    // The low byte of the configured numbers.
    uint8_t GetMinPlayerPerRoom() const;
    uint8_t GetMaxPlayerPerRoom() const;
    int32_t GetMinSeekerPerRoom() const;
    int32_t GetMaxSeekerPerRoom() const;
    int32_t GetMaxHiderPerRoom() const;
    float GetStartMatchCountdownDuration() const;
    float GetVerifyPhotonPropertyTimeout() const;
    float GetMaxDistanceAimIndicator() const;
    float GetAimIndicatorGrowLongerSpeed() const;
    int32_t GetMaxFavoriteEquipmentCount() const;
    int32_t GetRoomRefreshButtonCooldownTime() const;
    int32_t GetMatchMakingTimeoutSec() const;
    int32_t GetMatchMakingCancelableSec() const;
    // Seconds; 15 (with a warning) when the configured value is not above 0.
    float GetRoomSyncAliveTimeInterval() const;
    // 20 (with a warning) for 0 or less, 100 (with an error) above 100.
    int32_t GetRoomListHowmany() const;

    // --- Rules ---
    WeaponConfigData GetWeaponConfigByType(const Weapon::WeaponType* type) const;
    MovementData GetMovementDataByTeam(Team::PlayerTeam team, bool isGhost) const;
    // Gameplay state id to seconds, for the five timed phases.
    const DataTable<int32_t, int32_t>& GetGameplayPhaseDuration() const;
    float GetGameplayPhaseDuration(int32_t gameplayState) const;
    int32_t GetGameplayTransitionDuration() const;
    float GetFinishGameplayDuration() const;
    const ScoreConfig& GetScoreConfig() const;
    ScoreData GetScoreConfigByWinnerTeam(Team::PlayerTeam team) const;
    const ActionConfig& GetActionConfigData() const;

    // --- Catalogues (lookups find inactive records too; the "all" queries give active ones, in document order) ---
    std::shared_ptr<const WeaponData> GetWeaponInfo(std::string_view id) const;
    std::vector<std::shared_ptr<const WeaponData>> GetAllWeapon() const;
    std::vector<std::shared_ptr<const CatchingEffectData>> GetAllCatchingEffect() const;
    std::shared_ptr<const CatchingEffectData> GetCatchingEffectData(std::string_view id) const;
    std::shared_ptr<const BoosterData> GetBoosterData(std::string_view id) const;
    std::shared_ptr<const HidingObjectData> GetHidingObjectData(std::string_view id) const;
    std::shared_ptr<const SkinSetData> GetSkinSetById(std::string_view id) const;
    std::shared_ptr<const SkinData> GetSkinById(std::string_view id) const;
    bool TryGetSkinById(std::string_view id, std::shared_ptr<const SkinData>& skin) const;
    // A new table of the active hiding objects, and their ids.
    DataTable<std::string, HidingObjectData> GetHidingObjectData() const;
    std::vector<std::string> GetKeysOfHidingObjectData() const;
    // None when no skin-set table was ever loaded.
    std::optional<std::vector<std::shared_ptr<const SkinSetData>>> GetAllSkinSet() const;
    std::vector<std::shared_ptr<const SkinData>> GetSkinByAvatarPart(const Avatar::AvatarPartType* part) const;
    std::vector<std::shared_ptr<const SkinData>> GetAllSkinsInSet(std::string_view skinSetId) const;

    // --- Equipment ---
    // Searched in the skins, then the weapons, the catching effects, the boosters; false for an empty id.
    bool TryGetEquipmentData(std::string_view equipmentId, std::shared_ptr<const IEquipmentData>& data) const;
    // Every equipment id to its position within its own catalogue (inactive records included).
    DataTable<std::string, int32_t> GetAllEquipmentsToOrderNumber() const;
    bool TryGetDefaultEquipmentId(NetworkBackend::EquipmentSocketTypeEnum socket, std::string& id) const;
    bool TryGetDefaultEquipmentData(NetworkBackend::EquipmentSocketTypeEnum socket,
                                    std::shared_ptr<const IEquipmentData>& data) const;

    // --- Hiding objects and rerolls ---
    const DataTable<int32_t, RerollHidingObjectData>& GetRerollHidingObejctData() const;
    // The price of reroll number `rollNumber`; false, with an error logged, when the table has no such entry.
    bool TryGetRerollCost(int32_t rollNumber, std::shared_ptr<const RerollHidingObjectData>& cost) const;
    // `count` distinct records drawn uniformly from `candidateIds` (ids without a record are passed over). When
    // fewer than `count` remain, logs an error and gives all that remain, in random order, with false.
    bool TryDrawHidingObjectChoices(const std::vector<std::string>& candidateIds, int32_t count,
                                    std::vector<std::shared_ptr<const HidingObjectData>>& choices) const;

    // --- Names, links, errors, loot boxes, tutorials, loading facts ---
    // The player-name check: length, letters and digits only, white list, then bad words (each step logged).
    bool VerifyName(std::string_view name) const;
    // The terms and privacy links ("terms_url_en", "terms_url_th", "privacy_url_en", "privacy_url_th"); none, with
    // the error "Cannot find URL : <id>" logged, for any other id.
    std::optional<std::string> GetUrl(std::string_view id) const;
    std::string GetSupportEmail() const;
    bool TryGetErrorCodeInfo(std::string_view errorCode, std::shared_ptr<const ErrorCodeData>& info) const;
    const DataTable<std::string, LootBoxCampaignData>& GetAllLootBoxCampaignData() const;
    const DataTable<std::string, LootBoxPriceData>& GetAllLootBoxPriceData() const;
    const DataTable<std::string, LootBoxRateData>& GetAllLootBoxRateData() const;
    const DataTable<std::string, LootBoxData>& GetAllLootBoxData() const;
    bool TryGetLootBoxPriceData(std::string_view id, std::shared_ptr<const LootBoxPriceData>& data) const;
    bool TryGetLootBoxData(std::string_view id, std::shared_ptr<const LootBoxData>& data) const;
    // The dialog ids of a tutorial set; none, with an error logged, for an unknown tutorial id.
    std::optional<std::vector<std::string>> GetTutorialDialogs(std::string_view tutorialId) const;
    // A new table from fact id to the active facts, in document order.
    DataTable<int32_t, LoadingFactData> GetAllActiveLoadingFactData() const;

protected:
    void OnDestroy() override;

private:
    void OnGameDataJson(const std::string& json);
    void Unsubscribe();

    // A component of the boot scene; held by id so that its end is seen.
    Engine::Ref<FireBaseRemoteConfig::RemoteConfigController> remoteConfigController;
    DocumentSource documentSource;
    bool isInitialized = false;
    bool isGettingGameDataJson = false;
    bool isSubscribed = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
    GameDataDocument document;
    GameDataMockup mockupData;
};

}  // namespace Korvel::Hushling::GameData
