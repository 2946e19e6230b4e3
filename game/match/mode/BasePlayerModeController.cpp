/*
 * Stands between the room traffic and the four action objects that apply it. A received property
 * or event is classified by key or code, checked for its sender, parsed from JSON, checked against
 * the expected record type and only then passed to its action. The barrier check works the other
 * way round: it reads the records the room holds, caps their timestamps and decides whether the
 * players listed are done or have run out of time. Outgoing records are turned into JSON text here
 * as well. Once Dispose has set isDisposed, received traffic is ignored.
 */
#include "game/match/mode/BasePlayerModeController.h"

#include <algorithm>
#include <variant>

#include "game/core/utilities/DebugLogHelper.h"
#include "game/match/mode/BaseGameModeAction.h"
#include "game/match/mode/GameModeGameplayAction.h"
#include "game/match/mode/GameModeLoadAction.h"
#include "game/match/mode/GameModeLobbyAction.h"
#include "game/match/protocol/BaseGameModeTimeoutActionData.h"
#include "game/match/protocol/GameModeConfig.h"

namespace Korvel::Hushling::GameMode {

namespace {
void ReportDropped(std::string_view what, const ActionOrigin& origin, std::string_view reason) {
    Utilities::DebugLogHelper::LogWarning("Dropped " + std::string(what) + " from actor " +
                                              std::to_string(origin.senderActor) + ": " + std::string(reason),
                                          Utilities::LogChannel::Development);
}
}  // namespace

BasePlayerModeController::BasePlayerModeController(GameModeActionEvents& events,
                                                   const GameModeEnvironment& environment) {
    // The parameter block is filled before the first action is made, because each action receives
    // it in its constructor. It holds plain pointers, so nothing it refers to is owned through it.
    actionParam.GameModeCondition = &gameModeActionCondition;
    actionParam.Events = &events;
    actionParam.Environment = &environment;
    actionParam.Handler = this;
    actionByType[static_cast<size_t>(GameModeActionType::Photon)] = std::make_unique<GameModePhotonAction>(actionParam);
    actionByType[static_cast<size_t>(GameModeActionType::Lobby)] = std::make_unique<GameModeLobbyAction>(actionParam);
    // The load action is also kept as a raw pointer of its own type, since IsBarrierRunning needs
    // more than the base class offers. The pointer is taken before the move, and the array stays
    // the owner.
    auto load = std::make_unique<GameModeLoadAction>(actionParam);
    loadAction = load.get();
    actionByType[static_cast<size_t>(GameModeActionType::Load)] = std::move(load);
    actionByType[static_cast<size_t>(GameModeActionType::Gameplay)] =
        std::make_unique<GameModeGameplayAction>(actionParam);
}

BasePlayerModeController::~BasePlayerModeController() {
    // The class name is spelled out because the derived part is already gone in this destructor:
    // only this class's Dispose can run here, not an override.
    BasePlayerModeController::Dispose();
}

void BasePlayerModeController::SubscribeLocalPlayerLeftRoom(const void* key, std::function<void()> handler) {
    localPlayerLeftRoom.Subscribe(key, std::move(handler));
}
void BasePlayerModeController::UnsubscribeLocalPlayerLeftRoom(const void* key) {
    localPlayerLeftRoom.Unsubscribe(key);
}
void BasePlayerModeController::SubscribeDisconnected(const void* key, std::function<void()> handler) {
    disconnected.Subscribe(key, std::move(handler));
}
void BasePlayerModeController::UnsubscribeDisconnected(const void* key) {
    disconnected.Unsubscribe(key);
}

// Disposes the actions but keeps them allocated until the handler itself is destroyed. The
// destructor calls this again after an explicit Dispose, so each action's Dispose has to tolerate
// a second call.
void BasePlayerModeController::Dispose() {
    // Set before the actions are disposed, so a record that arrives while they shut down is
    // already turned away.
    isDisposed = true;
    for (auto& action : actionByType)
        if (action)
            action->Dispose();
}

void BasePlayerModeController::SetPlayerProperty(std::string_view key, const BaseGameModeActionData& record) {
    ActionProperties properties;
    // The set stores only the address of the record, so the record must stay alive for the whole
    // call.
    properties.Set(std::string(key), &record);
    SetPlayerProperties(properties);
}

void BasePlayerModeController::SetRoomProperty(std::string_view key, const BaseGameModeActionData& record) {
    ActionProperties properties;
    properties.Set(std::string(key), &record);
    SetRoomProperties(properties);
}

bool BasePlayerModeController::IsBarrierRunning() const {
    return loadAction != nullptr && loadAction->IsRunning();
}

std::vector<BasePlayerModeController::PlayerRecord> BasePlayerModeController::CollectPlayerRecords(
    const std::string& key) const {
    std::vector<PlayerRecord> records = ReadPlayerRecords(key);
    // Example: a record stamped 50 that was first seen here at 42 counts as 42, while one stamped
    // 40 and seen at 42 keeps 40. Only the collected copy changes, not what the room holds.
    for (auto& player : records)
        if (player.record != nullptr)
            player.record->Timestamp = std::min(player.record->Timestamp, player.receivedAt);
    return records;
}

// Finds the start of the wait, then leaves the decision to the static form. Example for step 3:
// with players at step 3 stamped 10 and 12 and one at step 2 stamped 15, the wait starts at 10;
// had nobody reached step 3, it would start at 15.
bool BasePlayerModeController::IsAllPlayerDoneWithTimeout(const std::string& key, float now, float duration,
                                                          std::int32_t step) const {
    const std::vector<PlayerRecord> records = CollectPlayerRecords(key);
    std::optional<float> reached;
    // Stays 0 when no player has a record, so the wait is then measured from match time 0.
    float latest = 0;
    for (const auto& player : records) {
        if (player.record == nullptr)
            continue;
        latest = std::max(latest, player.record->Timestamp);
        // value_or lets the first matching record stand as its own minimum; later ones can only
        // lower it.
        if (player.record->VerifyCount >= step)
            reached = std::min(reached.value_or(player.record->Timestamp), player.record->Timestamp);
    }
    return IsAllPlayerDoneWithTimeout(records, now, duration, step, reached.value_or(latest));
}

bool BasePlayerModeController::IsAllPlayerDoneWithTimeout(const std::vector<PlayerRecord>& records, float now,
                                                          float duration, std::int32_t step, float waitStart) {
    // The newest timestamp is worked out before any player is judged, because IsValidWithTimeout
    // compares each record with the newest of the whole list.
    float latest = 0;
    for (const auto& player : records)
        if (player.record != nullptr)
            latest = std::max(latest, player.record->Timestamp);
    const std::int32_t parameters[] = {step};
    for (const auto& player : records) {
        // The comparison is strict: with waitStart 10 and duration 20, a player without a record
        // still blocks at 30 and passes just after it.
        bool passes = player.record == nullptr ? now - waitStart > duration
                                               : player.record->IsValidWithTimeout(now, latest, duration, parameters);
        if (!passes)
            return false;
    }
    return true;
}

// Runs the checks from cheap to costly, so text is parsed only for a known key from an accepted
// source. A null value, which is what SerializeProperties writes for a null record, ends here and
// reaches no action.
void BasePlayerModeController::ProcessProperty(std::string_view key, const PropertyValue& value,
                                               const ActionOrigin& origin) {
    if (isDisposed || Platform::Rooms::IsNull(value))
        return;
    std::optional<GameModeActionType> type = gameModeActionClassifier.ClassifyKey(key);
    if (!type)
        return;
    // Both conditions must hold: a master key that arrives as a player property is dropped even
    // when the master sent it.
    if (GameModeConfig::IsMasterOnlyKey(key) &&
        (origin.channel != ActionOrigin::Channel::RoomProperty || !origin.isFromMaster)) {
        ReportDropped(key, origin, "only the master client's room property is applied");
        return;
    }
    if (key == GameModeConfig::LoadGameplayAssetsCompletedKey &&
        origin.channel != ActionOrigin::Channel::PlayerProperty) {
        ReportDropped(key, origin, "only a player property is applied");
        return;
    }
    const auto* text = std::get_if<std::string>(&value);
    // A value that is not text cannot hold a record, so it is ignored without a report from here.
    if (text == nullptr)
        return;
    std::unique_ptr<BaseGameModeActionData> record = BaseGameModeActionData::Deserialize(*text);
    if (record == nullptr)
        return;
    // The action receives the record only as a base reference, so this is where the key and the
    // concrete type are tied together. Without it, a well-formed record of another type would
    // reach the action under this key.
    if (record->TypeName() != gameModeActionClassifier.RecordTypeOfKey(key)) {
        ReportDropped(key, origin, "a " + std::string(record->ClassName()) + " is not its record");
        return;
    }
    // The record is owned by this function and destroyed when it returns, so whoever handles it
    // must copy what it wants to keep.
    Action(*type).Process(key, *record, origin);
}

// Follows the same path as ProcessProperty, but an event has no property channel to check, so the
// master-only rule rests on the sender alone.
void BasePlayerModeController::ProcessEvent(std::uint8_t code, const std::optional<std::string>& content,
                                            const ActionOrigin& origin) {
    if (isDisposed)
        return;
    std::optional<GameModeActionType> type = gameModeActionClassifier.ClassifyCode(code);
    if (!type)
        return;
    // Built once because both drop reports below name the event by its number.
    const std::string what = "event " + std::to_string(code);
    if (GameModeConfig::IsMasterOnlyCode(code) && !origin.isFromMaster) {
        ReportDropped(what, origin, "only the master client's event is applied");
        return;
    }
    // Every event with a row carries a record.
    if (!content)
        return;
    std::unique_ptr<BaseGameModeActionData> record = BaseGameModeActionData::Deserialize(*content);
    if (record == nullptr)
        return;
    if (record->TypeName() != gameModeActionClassifier.RecordTypeOfCode(code)) {
        ReportDropped(what, origin, "a " + std::string(record->ClassName()) + " is not its record");
        return;
    }
    Action(*type).Process(code, *record, origin);
}

Platform::Rooms::Properties BasePlayerModeController::SerializeProperties(const ActionProperties& properties) {
    Platform::Rooms::Properties table;
    for (const auto& [key, record] : properties) {
        if (record == nullptr) {
            // A null record still gets an entry, so the receiver can tell a key set to null from a
            // key that was not part of the set.
            table[key] = PropertyValue{};
            continue;
        }
        std::string text;
        // A record that fails to serialise is skipped rather than written as null, which would
        // read as a deliberate null record. The other keys in the set still go out.
        if (record->TrySerialize(text))
            table[key] = std::move(text);
    }
    return table;
}

// An empty result has two meanings, and ok separates them: true with no value means the event has
// no content, false means the record could not be serialised and the caller has nothing valid to
// send.
std::optional<std::string> BasePlayerModeController::SerializeContent(const BaseGameModeActionData* content, bool& ok) {
    ok = true;
    if (content == nullptr)
        return std::nullopt;
    std::string text;
    ok = content->TrySerialize(text);
    return ok ? std::optional(std::move(text)) : std::nullopt;
}

}  // namespace Korvel::Hushling::GameMode
