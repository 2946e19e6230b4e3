#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/match/mode/ActionOrigin.h"
#include "game/match/mode/GameModeActionClassifier.h"
#include "game/match/mode/GameModeActionCondition.h"
#include "game/match/mode/GameModeActionParam.h"
#include "game/match/mode/IGameModeHandler.h"
#include "game/match/protocol/BaseGameModeTimeoutActionData.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameMode {

class BaseGameModeAction;
class GameModeActionEvents;
class GameModeLoadAction;
struct GameModeEnvironment;

// The common part of the mode handlers: the barrier flags, the classifier and the four action objects, and the
// receiving side. Every received property or event goes through the same gate before any action sees it:
// - a key or code without a row is ignored;
// - master records ("ChangeGameplayState", "AssignTeam", "EndGameplay", "VerifyHidingObject", events 1 and 3)
//   are applied only when they come from the current master client: the four keys only as room properties
//   (which the room server takes from the master alone), the two events only when the server-stamped sender is
//   the master when the event is dispatched; "LoadGameplayAssetsCompleted" only as a player property;
// - the value must be the JSON text of the record type that its key or code names.
// Whatever fails is dropped, and nothing else changes.
class BasePlayerModeController : public IGameModeHandler {
public:
    // The records of one key in the room, one entry per listed player (record none when it has none or it cannot
    // be read). `receivedAt` is the match time this client first saw that record.
    struct PlayerRecord {
        std::int32_t actor = 0;
        std::unique_ptr<BaseGameModeTimeoutActionData> record;
        float receivedAt = 0;
    };

    // `events` and `environment` must outlive the handler.
    BasePlayerModeController(GameModeActionEvents& events, const GameModeEnvironment& environment);
    ~BasePlayerModeController() override;
    BasePlayerModeController(const BasePlayerModeController&) = delete;
    BasePlayerModeController& operator=(const BasePlayerModeController&) = delete;

    void SubscribeLocalPlayerLeftRoom(const void* key, std::function<void()> handler) override;
    void UnsubscribeLocalPlayerLeftRoom(const void* key) override;
    void SubscribeDisconnected(const void* key, std::function<void()> handler) override;
    void UnsubscribeDisconnected(const void* key) override;
    const IGameModeConditionViewer& GetCondition() const override { return gameModeActionCondition; }
    void Dispose() override;

    // Convenience forms of the property sets for one record.
    void SetPlayerProperty(std::string_view key, const BaseGameModeActionData& record);
    void SetRoomProperty(std::string_view key, const BaseGameModeActionData& record);

    // The records of `key`, one entry per player of the room. A record's Timestamp is counted no later than this
    // client first saw it, so a peer's clock from the future neither holds the others back nor keeps a silent
    // player counting as present.
    std::vector<PlayerRecord> CollectPlayerRecords(const std::string& key) const;

    // The all-clients check of the barrier for `key` at `step`: a player with a record passes when its
    // IsValidWithTimeout holds, with `latest` the newest Timestamp of the records; a player without one passes
    // once `now - waitStart > duration`, where `waitStart` is when the step began waiting (the first report of
    // the step or a later one). True for an empty room (single player). The keyed form takes the earliest such
    // report among the current records (the newest Timestamp of any step when nobody has reached the step).
    bool IsAllPlayerDoneWithTimeout(const std::string& key, float now, float duration, std::int32_t step) const;
    static bool IsAllPlayerDoneWithTimeout(const std::vector<PlayerRecord>& records, float now, float duration,
                                           std::int32_t step, float waitStart);

    bool IsBarrierRunning() const;

protected:
    // The records of `key` as the room holds them (see CollectPlayerRecords).
    virtual std::vector<PlayerRecord> ReadPlayerRecords(const std::string& key) const = 0;

    // Received traffic, from the room service or (single player) from the publishing call.
    void ProcessProperty(std::string_view key, const PropertyValue& value, const ActionOrigin& origin);
    void ProcessEvent(std::uint8_t code, const std::optional<std::string>& content, const ActionOrigin& origin);
    // Property sets serialised: key -> JSON text, or null for a null record; a record without a JSON form is left
    // out (its failure is logged).
    static Platform::Rooms::Properties SerializeProperties(const ActionProperties& properties);
    static std::optional<std::string> SerializeContent(const BaseGameModeActionData* content, bool& ok);

    // Where the accepted records and the room's own notices go.
    GameModeActionEvents& Events() const { return *actionParam.Events; }

    Engine::Event<> localPlayerLeftRoom;
    Engine::Event<> disconnected;
    bool isDisposed = false;

private:
    BaseGameModeAction& Action(GameModeActionType type) { return *actionByType[static_cast<size_t>(type)]; }

    GameModeActionCondition gameModeActionCondition;
    GameModeActionClassifier gameModeActionClassifier;
    GameModeActionParam actionParam;
    std::array<std::unique_ptr<BaseGameModeAction>, 4> actionByType;
    GameModeLoadAction* loadAction = nullptr;
};

}  // namespace Korvel::Hushling::GameMode
