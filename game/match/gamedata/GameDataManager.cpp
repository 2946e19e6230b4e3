/*
 * Loads the game-data document, from the remote configuration or from a local resource, and
 * answers the game's questions about rules and catalogues from it. A remote load raises a waiting
 * flag and asks the source; the answer is parsed, overlaid with the mock-up sets if that is
 * switched on, and then announced through LoadGameDataCompleted. The getters read whatever slots
 * are filled, so they can be called before a load and then answer with defaults, nulls or empty
 * results. Shared pointers they return survive a reload, but a returned reference is good only
 * until its slot is replaced.
 */
#include "game/match/gamedata/GameDataManager.h"

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/StringExtension.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::GameData::GameDataManager, "Korvel.Hushling.GameData.GameDataManager")

namespace Korvel::Hushling::GameData {

using ::Korvel::Utilities::SharedContext;
using NetworkBackend::EquipmentSocketTypeEnum;
using Utilities::DebugLogHelper;

namespace {

// The record of a slot, or a default one before the slot was ever applied.
template <class T>
const T& OrEmpty(const Slot<T>& slot) {
    // One default object per record type, kept for the whole run, so a reference to it cannot
    // dangle. The initial values written in the record apply: before any load, the aim indicator
    // distance is 3 and the favourite equipment limit is 4.
    static const T empty{};
    return slot ? *slot : empty;
}

// A record of a table as a pointer that keeps its whole table alive.
template <class K, class T>
std::shared_ptr<const T> FindIn(const Slot<DataTable<K, T>>& table, const K& key) {
    if (!table)
        return nullptr;
    const T* found = table->Find(key);
    // The aliasing constructor shares the table's reference count but points at the one record, so
    // nothing is copied. A caller that keeps a single record through a reload therefore keeps the
    // whole old table in memory.
    return found != nullptr ? std::shared_ptr<const T>(table, found) : nullptr;
}

// Collects the records that keep accepts, in document order, as pointers that share ownership of
// the table. A table not yet loaded gives an empty list.
template <class T, class Keep>
std::vector<std::shared_ptr<const T>> Select(const Slot<DataTable<std::string, T>>& table, Keep keep) {
    std::vector<std::shared_ptr<const T>> selected;
    if (!table)
        return selected;
    for (const auto& [id, record] : *table) {
        if (keep(record))
            selected.emplace_back(table, &record);
    }
    return selected;
}

// Generic, so the same test serves each record type that has an IsActive field.
auto IsActive = [](const auto& record) { return record.IsActive; };

// Index into GameConfig.DefaultEquipments of each socket's default item.
std::optional<size_t> DefaultEquipmentIndex(EquipmentSocketTypeEnum socket) {
    switch (socket) {
        case EquipmentSocketTypeEnum::Hat:
            return 0;
        case EquipmentSocketTypeEnum::UpperBody:
            return 1;
        case EquipmentSocketTypeEnum::LowerBody:
            return 2;
        case EquipmentSocketTypeEnum::Weapon:
            return 3;
        case EquipmentSocketTypeEnum::CatchingEffect:
            return 4;
        case EquipmentSocketTypeEnum::SeekerBooster:
            return 5;
        case EquipmentSocketTypeEnum::HiderBooster:
            return 6;
    }
    // Reached by a value outside the listed sockets; callers then report that there is no default
    // item.
    return std::nullopt;
}

// Length in UTF-16 code units of UTF-8 text (a code point above U+FFFF counts two).
size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    for (unsigned char c : text) {
        // Continuation bytes (10xxxxxx) add nothing, so each character is counted at its lead
        // byte. The bytes C3 A9 give 1 + 0 = 1 unit; F0 9F 98 80 give 2 + 0 + 0 + 0 = 2, the
        // surrogate pair UTF-16 needs.
        if ((c & 0xC0) == 0x80)
            continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Compares plain ranges and so does not depend on the locale. Bytes of non-ASCII characters fall
// outside all three ranges whether char is signed or not, and no cast is needed as it would be
// with isalnum.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// --- Life cycle and loading ---

void GameDataManager::Fields(Engine::FieldVisitor& v) {
    v("isForceUsingLocalConfig", isForceUsingLocalConfig);
    v("isForceUsingMockupData", isForceUsingMockupData);
}

// Can be called repeatedly: the two checks keep it to one registration and one subscription. After
// Dispose, another Init subscribes again, while the registration is kept until OnDestroy.
void GameDataManager::Init(FireBaseRemoteConfig::RemoteConfigController* controller) {
    remoteConfigController.Reset(controller);
    if (!registration)
        registration = SharedContext::Register<GameDataManager>(this);
    if (!isSubscribed) {
        isSubscribed = true;
        // The handler captures the bare this pointer, so it must be removed before the manager
        // goes away; OnDestroy sees to that through Dispose. The this argument is the key that
        // Unsubscribe uses to find it.
        if (remoteConfigController)
            remoteConfigController->OnFetchConfigStarted.Subscribe(this, [this] { OnFetchConfigStarted(); });
    }
}

void GameDataManager::OnFetchConfigStarted() {
    // A new fetch only marks the data as not ready. The old document stays in place, and the
    // getters go on answering from it until the next one is applied.
    isInitialized = false;
}

// Ends any wait and the subscription but keeps the loaded document, so the getters still work
// afterwards.
void GameDataManager::Dispose() {
    isGettingGameDataJson = false;
    isInitialized = false;
    Unsubscribe();
}

void GameDataManager::Unsubscribe() {
    // Makes a second call harmless, which matters because OnDestroy runs Dispose again even when
    // it was called before.
    if (!isSubscribed)
        return;
    isSubscribed = false;
    if (remoteConfigController)
        remoteConfigController->OnFetchConfigStarted.Unsubscribe(this);
}

void GameDataManager::OnDestroy() {
    Dispose();
    registration.Release();
}

void GameDataManager::LoadRemoteGameConfig() {
    if (isForceUsingLocalConfig) {
        Engine::Runtime* runtime = Engine::Runtime::Current();
        // The resource is looked up under the data directory of the running engine, or under the
        // relative folder "data" when no runtime exists.
        Platform::Storage::DataFolders folders(Platform::Storage::DataFolders::DefaultPersistentRoot(),
                                               runtime != nullptr ? runtime->DataDirectory() : "data");
        if (auto text = folders.LoadResource(gameDataFileName))
            ParseDocument(*text);
        isInitialized = true;
        return;
    }
    // Either source is enough. With neither, the call returns before the waiting flag is raised,
    // so no answer is expected.
    if (!remoteConfigController && !documentSource) {
        DebugLogHelper::LogError("[GameDataManager] LoadRemoteGameConfig : no remote configuration");
        return;
    }
    // Must be set before the source is asked: a source that answers inside the call would
    // otherwise find the flag down, and OnGameDataJson would throw its answer away.
    isGettingGameDataJson = true;
    // The answer may come at once or later; a destroyed manager is no longer asked (the controller holds no
    // reference to it), and a late answer after Dispose is dropped by the waiting flag.
    Engine::Ref<GameDataManager> self(this);
    auto deliver = [self](const std::string& json) {
        if (GameDataManager* manager = self.Get())
            manager->OnGameDataJson(json);
    };
    // An injected source takes precedence over the controller, and both deliver through the same
    // callback.
    if (documentSource)
        documentSource(deliver);
    else
        remoteConfigController->GetGameDataJson(deliver);
}

void GameDataManager::OnGameDataJson(const std::string& json) {
    if (!isGettingGameDataJson) {
        Engine::Log::Warning(
            "GameDataManager: isGettingGameDataJson is false, result from GetGameDataJson() will be ignored.");
        return;
    }
    // Lowered before the answer is looked at, so each wait accepts one answer, good or bad. If two
    // loads were started, the first answer ends the wait and the second is ignored. After an empty
    // or unreadable answer, a new load has to be requested.
    isGettingGameDataJson = false;
    if (json.empty()) {
        Engine::Log::Error(
            "GameDataManager: gameDataJson is null or empty. Something is wrong with "
            "remoteConfigController.GetGameDataJson().");
        return;
    }
    // Stops only when the text is no JSON object; then no event is sent. Single bad elements do
    // not stop the load, they just keep their earlier slots.
    if (!ParseDocument(json))
        return;
    // Has to follow the parse, or the document would overwrite the mock-up slots, and precede the
    // event, so that listeners read the combined data.
    if (isForceUsingMockupData)
        document.ApplyMockup(mockupData);
    // Listeners run inside this call, with the document complete but before isInitialized is set
    // below.
    LoadGameDataCompleted.Invoke();
    isInitialized = true;
}

bool GameDataManager::ParseDocument(const std::string& json) {
    return document.Apply(json);
}

// --- Game configuration ---

const GameConfig& GameDataManager::GetGameConfig() const {
    return OrEmpty(document.gameConfig);
}
uint8_t GameDataManager::GetMinPlayerPerRoom() const {
    // Keeps the low byte only, and so does the maximum below: 10 stays 10, while 260 (0x104) comes
    // out as 4. Going through uint32_t gives the mask a defined bit pattern for negative numbers
    // too.
    return static_cast<uint8_t>(static_cast<uint32_t>(GetGameConfig().MinPlayerPerRoom) & 0xFFu);
}
uint8_t GameDataManager::GetMaxPlayerPerRoom() const {
    return static_cast<uint8_t>(static_cast<uint32_t>(GetGameConfig().MaxPlayerPerRoom) & 0xFFu);
}
int32_t GameDataManager::GetMinSeekerPerRoom() const {
    return GetGameConfig().MinSeekerPerRoom;
}
int32_t GameDataManager::GetMaxSeekerPerRoom() const {
    return GetGameConfig().MaxSeekerPerRoom;
}
int32_t GameDataManager::GetMaxHiderPerRoom() const {
    // In 64 bits: the document's numbers may be anything.
    int64_t hiders = int64_t{GetGameConfig().MaxPlayerPerRoom} - GetGameConfig().MaxSeekerPerRoom;
    // With 10 players and 2 seekers the result is 8. It is negative when the document allows more
    // seekers than players; the clamp only keeps the conversion to 32 bits in range.
    return static_cast<int32_t>(std::clamp<int64_t>(hiders, INT32_MIN, INT32_MAX));
}
float GameDataManager::GetStartMatchCountdownDuration() const {
    return GetGameConfig().StartMatchCountdownDuration;
}
float GameDataManager::GetVerifyPhotonPropertyTimeout() const {
    return GetGameConfig().VerifyPhotonPropertyTimeout;
}
float GameDataManager::GetMaxDistanceAimIndicator() const {
    return GetGameConfig().MaxDistanceAimIndicator;
}
float GameDataManager::GetAimIndicatorGrowLongerSpeed() const {
    return GetGameConfig().AimIndicatorGrowLongerSpeed;
}
int32_t GameDataManager::GetMaxFavoriteEquipmentCount() const {
    return GetGameConfig().MaxFavoriteEquipmentCount;
}
int32_t GameDataManager::GetRoomRefreshButtonCooldownTime() const {
    return GetGameConfig().RoomRefreshButtonCooldownTime;
}
int32_t GameDataManager::GetMatchMakingTimeoutSec() const {
    return GetGameConfig().MatchMakingTimeoutSec;
}
int32_t GameDataManager::GetMatchMakingCancelableSec() const {
    return GetGameConfig().MatchMakingCancelableAfterSec;
}

float GameDataManager::GetRoomSyncAliveTimeInterval() const {
    // Zero, negative values and NaN all fail the test and give 15 seconds. That includes calls
    // before any load, since the default record holds 0. The warning is logged on each such call.
    float interval = GetGameConfig().RoomSyncAliveTimeInterval;
    if (interval > 0)
        return interval;
    Engine::Log::Warning(
        "GameDataManager: gameInfo.RoomSyncAliveTimeInterval cannot be zero. Please consult game designer about "
        "this. The function will return 15 seconds instead.");
    return 15;
}

int32_t GameDataManager::GetRoomListHowmany() const {
    int32_t howMany = GetGameConfig().RoomListHowMany;
    // Zero and negative counts, and the 0 of a record not yet loaded, give the default with a
    // warning; a count above the limit is cut to the limit with an error. Anything between passes
    // unchanged.
    if (howMany <= 0) {
        Engine::Log::Warning(
            "GameDataManager: gameInfo.RoomListHowMany cannot be zero. Please consult game designer about this. The "
            "function will return " +
            std::to_string(defaultRoomListHowMany) + " instead.");
        return defaultRoomListHowMany;
    }
    if (howMany > maxRoomListHowMany) {
        Engine::Log::Error("GameDataManager: gameInfo.RoomListHowMany has exceeded maxRoomListHowMany which is " +
                           std::to_string(maxRoomListHowMany));
        return maxRoomListHowMany;
    }
    return howMany;
}

// --- Rules ---

WeaponConfigData GameDataManager::GetWeaponConfigByType(const Weapon::WeaponType* type) const {
    const WeaponConfig& config = OrEmpty(document.weaponConfig);
    // Weapon types are compared by address, so the caller must pass the shared Melee or Range
    // object and not a copy. Null or any other type gives empty configuration data.
    if (type == &Weapon::WeaponType::Melee)
        return config.MeleeConfig();
    if (type == &Weapon::WeaponType::Range)
        return config.RangeConfig();
    return {};
}

MovementData GameDataManager::GetMovementDataByTeam(Team::PlayerTeam team, bool isGhost) const {
    const MovementConfig& config = OrEmpty(document.movementConfig);
    // Being a ghost outranks the team: a ghost seeker moves by the ghost values. Every team other
    // than Seeker gets the hider values.
    if (isGhost)
        return config.GhostData();
    return team == Team::PlayerTeam::Seeker ? config.SeekerData() : config.HiderData();
}

const DataTable<int32_t, int32_t>& GameDataManager::GetGameplayPhaseDuration() const {
    return OrEmpty(document.gameplayPhaseConfig).DurationByPhase;
}

float GameDataManager::GetGameplayPhaseDuration(int32_t gameplayState) const {
    // A phase without an entry lasts 0 seconds, and so does every phase before the configuration
    // is loaded. Nothing is logged, so a caller cannot tell a missing phase from one set to 0.
    const int32_t* seconds = GetGameplayPhaseDuration().Find(gameplayState);
    return seconds != nullptr ? static_cast<float>(*seconds) : 0.0f;
}

int32_t GameDataManager::GetGameplayTransitionDuration() const {
    return OrEmpty(document.gameplayPhaseConfig).Transition;
}

float GameDataManager::GetFinishGameplayDuration() const {
    return OrEmpty(document.gameplayPhaseConfig).FinishGameplayDuration;
}

const ScoreConfig& GameDataManager::GetScoreConfig() const {
    return OrEmpty(document.scoreConfig);
}

ScoreData GameDataManager::GetScoreConfigByWinnerTeam(Team::PlayerTeam team) const {
    // Anything that is not Seeker is scored as a hider win, including a value that names neither
    // team.
    return team == Team::PlayerTeam::Seeker ? GetScoreConfig().SeekerWin() : GetScoreConfig().HiderWin();
}

const ActionConfig& GameDataManager::GetActionConfigData() const {
    return OrEmpty(document.actionConfig);
}

// --- Catalogues ---

std::shared_ptr<const WeaponData> GameDataManager::GetWeaponInfo(std::string_view id) const {
    // Lookups by id do not test IsActive, unlike the lists, so an item that has been switched off
    // can still be resolved. The id is made a std::string because FindIn needs exactly the key
    // type of the table.
    return FindIn(document.weaponData, std::string(id));
}
std::vector<std::shared_ptr<const WeaponData>> GameDataManager::GetAllWeapon() const {
    return Select(document.weaponData, IsActive);
}
std::vector<std::shared_ptr<const CatchingEffectData>> GameDataManager::GetAllCatchingEffect() const {
    return Select(document.catchingEffectData, IsActive);
}
std::shared_ptr<const CatchingEffectData> GameDataManager::GetCatchingEffectData(std::string_view id) const {
    return FindIn(document.catchingEffectData, std::string(id));
}
std::shared_ptr<const BoosterData> GameDataManager::GetBoosterData(std::string_view id) const {
    return FindIn(document.boosterData, std::string(id));
}
std::shared_ptr<const HidingObjectData> GameDataManager::GetHidingObjectData(std::string_view id) const {
    return FindIn(document.hidingObjectData, std::string(id));
}
std::shared_ptr<const SkinSetData> GameDataManager::GetSkinSetById(std::string_view id) const {
    return FindIn(document.skinSetData, std::string(id));
}
std::shared_ptr<const SkinData> GameDataManager::GetSkinById(std::string_view id) const {
    return FindIn(document.skinData, std::string(id));
}
bool GameDataManager::TryGetSkinById(std::string_view id, std::shared_ptr<const SkinData>& skin) const {
    // The output is overwritten on failure too, so a false result always comes with a null skin
    // and never with one from an earlier call.
    skin = GetSkinById(id);
    return skin != nullptr;
}

// Returns a filtered copy that the caller owns and that a reload does not touch. Each call copies
// every active record, so the lookup by id is cheaper for a single object.
DataTable<std::string, HidingObjectData> GameDataManager::GetHidingObjectData() const {
    DataTable<std::string, HidingObjectData> active;
    if (document.hidingObjectData) {
        for (const auto& [id, record] : *document.hidingObjectData) {
            if (record.IsActive)
                active.Set(id, record);
        }
    }
    return active;
}

std::vector<std::string> GameDataManager::GetKeysOfHidingObjectData() const {
    std::vector<std::string> ids;
    if (document.hidingObjectData) {
        for (const auto& [id, record] : *document.hidingObjectData) {
            // The ids are the member names of the element, the same keys that
            // GetHidingObjectData(id) looks up, and not the ID fields inside the records.
            if (record.IsActive)
                ids.push_back(id);
        }
    }
    return ids;
}

// Separates two cases the other lists merge: nullopt means the skin sets have never been loaded,
// an empty list means they have but none is active.
std::optional<std::vector<std::shared_ptr<const SkinSetData>>> GameDataManager::GetAllSkinSet() const {
    if (!document.skinSetData)
        return std::nullopt;
    return Select(document.skinSetData, IsActive);
}

std::vector<std::shared_ptr<const SkinData>> GameDataManager::GetSkinByAvatarPart(
    const Avatar::AvatarPartType* part) const {
    // The part is compared by address, as weapon types are, so it has to be the shared object that
    // the records point at.
    return Select(document.skinData, [part](const SkinData& skin) { return skin.IsActive && skin.Type == part; });
}

std::vector<std::shared_ptr<const SkinData>> GameDataManager::GetAllSkinsInSet(std::string_view skinSetId) const {
    // The lambda holds only a view of the id. That is enough because Select finishes before
    // returning, so the caller's text need not outlive the call.
    return Select(document.skinData,
                  [skinSetId](const SkinData& skin) { return skin.IsActive && skin.SkinSetId == skinSetId; });
}

// --- Equipment ---

bool GameDataManager::TryGetEquipmentData(std::string_view equipmentId,
                                          std::shared_ptr<const IEquipmentData>& data) const {
    // Cleared first so that every false return leaves data null, even if the caller passes in a
    // pointer that was already filled.
    data.reset();
    if (equipmentId.empty())
        return false;
    const std::string id(equipmentId);
    // The first table that knows the id wins: skins, then weapons, catching effects and boosters.
    // An id present both as a skin and as a weapon therefore yields the skin. Inactive items are
    // found as well, and the converted pointer still keeps its table alive.
    if (auto skin = FindIn(document.skinData, id))
        data = skin;
    else if (auto weapon = FindIn(document.weaponData, id))
        data = weapon;
    else if (auto effect = FindIn(document.catchingEffectData, id))
        data = effect;
    else if (auto booster = FindIn(document.boosterData, id))
        data = booster;
    return data != nullptr;
}

DataTable<std::string, int32_t> GameDataManager::GetAllEquipmentsToOrderNumber() const {
    DataTable<std::string, int32_t> order;
    auto number = [&order](const auto& table) {
        if (!table)
            return;
        // Numbering restarts at 0 for each table, so the first skin and the first weapon both get
        // 0; the numbers order items within one catalogue, not across them. Inactive records take
        // a number too, and the key is the record's own ID field.
        int32_t position = 0;
        for (const auto& [key, record] : *table)
            order.Set(record.ID, position++);
    };
    number(document.skinData);
    number(document.weaponData);
    number(document.catchingEffectData);
    number(document.boosterData);
    return order;
}

bool GameDataManager::TryGetDefaultEquipmentId(EquipmentSocketTypeEnum socket, std::string& id) const {
    id.clear();
    auto index = DefaultEquipmentIndex(socket);
    if (!index)
        return false;
    const auto& defaults = GetGameConfig().DefaultEquipments;
    // Guards against a list shorter than the socket needs: Weapon has index 3, so at least 4
    // entries must exist. A list of 3 still serves hat, upper body and lower body.
    if (defaults.size() < *index + 1)
        return false;
    id = defaults[*index];
    // An empty entry counts as having no default for that socket.
    return !id.empty();
}

bool GameDataManager::TryGetDefaultEquipmentData(EquipmentSocketTypeEnum socket,
                                                 std::shared_ptr<const IEquipmentData>& data) const {
    data.reset();
    std::string id;
    // Fails when the socket has no default id, and the lookup below fails when that id is in none
    // of the four equipment tables; data is null in both cases.
    if (!TryGetDefaultEquipmentId(socket, id))
        return false;
    return TryGetEquipmentData(id, data);
}

// --- Hiding objects and rerolls ---

const DataTable<int32_t, RerollHidingObjectData>& GameDataManager::GetRerollHidingObejctData() const {
    return OrEmpty(document.rerollHidingObjectData);
}

bool GameDataManager::TryGetRerollCost(int32_t rollNumber, std::shared_ptr<const RerollHidingObjectData>& cost) const {
    // The key is the reroll number itself, and each number needs its own entry: there is no
    // fallback to the last known price, so a gap gives null and a logged error.
    cost = FindIn(document.rerollHidingObjectData, rollNumber);
    if (cost == nullptr)
        DebugLogHelper::LogError("[GameDataManager] TryGetRerollCost : no price for reroll number " +
                                 std::to_string(rollNumber) + " in \"reroll_cost\"");
    return cost != nullptr;
}

bool GameDataManager::TryDrawHidingObjectChoices(const std::vector<std::string>& candidateIds, int32_t count,
                                                 std::vector<std::shared_ptr<const HidingObjectData>>& choices) const {
    choices.clear();
    std::vector<std::shared_ptr<const HidingObjectData>> remaining;
    // Unknown ids are silently dropped and so count as missing in the check below. An id listed
    // twice stays twice and can be drawn twice. Inactive objects are not filtered out here; that
    // is left to whoever supplies the candidates.
    for (const auto& id : candidateIds) {
        if (auto record = GetHidingObjectData(id))
            remaining.push_back(std::move(record));
    }
    // The sign is tested before the cast, since a negative count turned into size_t would become a
    // huge number.
    const bool enough = count >= 0 && remaining.size() >= static_cast<size_t>(count);
    if (!enough) {
        DebugLogHelper::LogError("[GameDataManager] TryDrawHidingObjectChoices : " + std::to_string(count) +
                                 " choices asked for, only " + std::to_string(remaining.size()) +
                                 " hiding objects left to offer");
    }
    // When too few remain, all of them are still offered, though the result is false: with 3 asked
    // for and 2 left, choices holds both in random order. A caller may use choices even after a
    // failure.
    const size_t draws = enough ? static_cast<size_t>(count) : remaining.size();
    for (size_t i = 0; i < draws; ++i) {
        // The bound is the current size and shrinks with each draw: 3 choices out of 5 use the
        // bounds 5, 4 and 3. The move leaves a null pointer behind, which the erase removes at
        // once, so no entry comes up twice.
        auto pick = static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(remaining.size())));
        choices.push_back(std::move(remaining[pick]));
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return enough;
}

// --- Names, links, errors, loot boxes, tutorials, loading facts ---

bool GameDataManager::VerifyName(std::string_view name) const {
    // The checks run on the lower-case name, so capitals make no difference. The word lists are
    // compared as they stand, so an entry written with capital letters cannot match.
    const std::string lower = Utilities::StringExtension::ToLowerAscii(name);
    const GameConfig& config = GetGameConfig();
    const size_t length = Utf16Length(lower);
    // A negative minimum is treated as 0, while a negative maximum refuses every name; both are
    // settled before the casts to size_t. With limits 3 and 12, "ab" is refused and "abc" passes.
    // Before the configuration is loaded the maximum is 0, so no name with any characters passes.
    if (length < static_cast<size_t>(std::max(config.MinPlayerName, 0)) || config.MaxPlayerName < 0 ||
        length > static_cast<size_t>(config.MaxPlayerName)) {
        Engine::Log::Info("Length problem");
        return false;
    }
    if (!std::all_of(lower.begin(), lower.end(), IsAsciiLetterOrDigit)) {
        Engine::Log::Info("Name contains invalid format");
        return false;
    }
    const auto& whiteList = OrEmpty(document.allWhiteListWords);
    // The white list needs the whole name to match and is asked before the bad words, which match
    // anywhere inside. With "bad" as a bad word and "badger" on the white list, "badger" is
    // accepted but "badger1" is refused.
    if (std::find(whiteList.begin(), whiteList.end(), lower) != whiteList.end()) {
        Engine::Log::Info("Whitelist word");
        return true;
    }
    for (const auto& badWord : OrEmpty(document.allBadWords)) {
        if (lower.find(badWord) != std::string::npos) {
            Engine::Log::Info("Contain bad word: " + badWord);
            return false;
        }
    }
    Engine::Log::Info("Appropriate word");
    return true;
}

std::optional<std::string> GameDataManager::GetUrl(std::string_view id) const {
    // For the four known ids the answer comes from the configuration, or from a default record
    // while none is loaded. nullopt is kept for an id that is not known, so it does not signal
    // missing data.
    const PublisherConfig& config = OrEmpty(document.publisherConfig);
    if (id == "terms_url_en")
        return config.TermUrlEN.Value;
    if (id == "terms_url_th")
        return config.TermUrlTH.Value;
    if (id == "privacy_url_en")
        return config.PrivacyUrlEN.Value;
    if (id == "privacy_url_th")
        return config.PrivacyUrlTH.Value;
    Engine::Log::Error("Cannot find URL : " + std::string(id));
    return std::nullopt;
}

std::string GameDataManager::GetSupportEmail() const {
    return OrEmpty(document.publisherConfig).SupportEmail.Value;
}

bool GameDataManager::TryGetErrorCodeInfo(std::string_view errorCode,
                                          std::shared_ptr<const ErrorCodeData>& info) const {
    // The code is matched as text, so leading zeros count. A miss is not logged; the caller
    // decides what to show when info is null.
    info = FindIn(document.errorCodeInfos, std::string(errorCode));
    return info != nullptr;
}

const DataTable<std::string, LootBoxCampaignData>& GameDataManager::GetAllLootBoxCampaignData() const {
    return OrEmpty(document.lootBoxCampaignData);
}
const DataTable<std::string, LootBoxPriceData>& GameDataManager::GetAllLootBoxPriceData() const {
    return OrEmpty(document.lootBoxPriceData);
}
const DataTable<std::string, LootBoxRateData>& GameDataManager::GetAllLootBoxRateData() const {
    return OrEmpty(document.lootBoxRateData);
}
const DataTable<std::string, LootBoxData>& GameDataManager::GetAllLootBoxData() const {
    return OrEmpty(document.lootBoxData);
}
bool GameDataManager::TryGetLootBoxPriceData(std::string_view id, std::shared_ptr<const LootBoxPriceData>& data) const {
    data = FindIn(document.lootBoxPriceData, std::string(id));
    return data != nullptr;
}
bool GameDataManager::TryGetLootBoxData(std::string_view id, std::shared_ptr<const LootBoxData>& data) const {
    data = FindIn(document.lootBoxData, std::string(id));
    return data != nullptr;
}

std::optional<std::vector<std::string>> GameDataManager::GetTutorialDialogs(std::string_view tutorialId) const {
    // The id is that of a tutorial set, not of a single dialog. The dialogs are copied into the
    // result, so it stays valid after the set and its table are gone.
    auto set = FindIn(document.tutorialSetData, std::string(tutorialId));
    if (set == nullptr) {
        Engine::Log::Error("There's no data for tutorial with id: " + std::string(tutorialId));
        return std::nullopt;
    }
    return set->Dialogs;
}

DataTable<int32_t, LoadingFactData> GameDataManager::GetAllActiveLoadingFactData() const {
    DataTable<int32_t, LoadingFactData> active;
    if (document.loadingFactData) {
        for (const auto& [key, fact] : *document.loadingFactData) {
            // Keyed by the fact's own ID field, unlike the hiding objects above, which keep the
            // member name as the key. The facts are copies, so the result does not change with a
            // reload.
            if (fact.IsActive)
                active.Set(fact.ID, fact);
        }
    }
    return active;
}

}  // namespace Korvel::Hushling::GameData
