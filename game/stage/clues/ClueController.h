#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "game/match/mode/ActionOrigin.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/stage/clues/MarkerGenerator.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Team {
class TeamController;
}
namespace Korvel::Platform::Render {
class Camera;
}
namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Hushling::Stage {

class BaseMarker;
class IClueNotifier;
class StaticMarker;
class TraceMarker;

// The match's clues: builds and applies match event 2, so every client shows the same markers. A clue is owned by
// one seeker; its markers are shown on the owner's client (with arrows) and on the hiders' clients. Made by the
// match root when the gameplay scene starts and disposed by it when the match ends. Main thread only.
//
// Event 2 is applied only from the client that may send it: Activate/Static and Destroy from the client of the
// record's owner, Activate/Trace from the master; malformed records (ids that are no GUID, positions that are not
// finite, more than kMaxMarkers markers) are refused. Each refusal is logged with the sender.
class ClueController {
public:
    static constexpr size_t kMaxMarkers = 64;

    // What the controller reads of the match and sends to it; the match form fills it from the controllers.
    struct Environment {
        std::function<std::string()> localPlayerId;             // empty before the local player exists
        std::function<Team::PlayerTeam()> localPlayerTeam;      // None before the local player exists
        std::function<std::optional<std::string>()> firstSeekerId;
        std::function<bool(const GameMode::ClueActionData&)> broadcast;  // to every client, this one included
        // Whether `origin` is the client of player `ownerId`.
        std::function<bool(const std::string& ownerId, const GameMode::ActionOrigin& origin)> isClientOf;
        std::function<Platform::Render::Camera*()> clueCamera;
        Engine::Runtime* runtime = nullptr;  // where the notifiers are found; the current runtime when null
    };

    ClueController(MainGame::GameController* gameController, Gameplay::GameplayController* gameplayController,
                   Team::TeamController* teamController);
    ClueController(Environment environment, std::unique_ptr<MarkerGenerator> markerGenerator);
    ~ClueController();
    ClueController(const ClueController&) = delete;
    ClueController& operator=(const ClueController&) = delete;

    Engine::Event<bool, const std::vector<BaseMarker*>&> ClueStarted;
    Engine::Event<const Utilities::Guid&> ClueDestroyed;
    Engine::Event<> ClueEnded;

    Platform::Render::Camera* ClueCamera() const;
    bool Usable(const std::string& ownerId) const;
    bool Visible(const std::string& ownerId) const;
    static Utilities::Guid GenerateId();
    // Every active scene component that is a clue now.
    std::vector<IClueNotifier*> GetClues() const;

    void StaticClue(const std::string& ownerId, const std::string& sourceId);
    void TraceClue(const std::string& ownerId, const std::string& sourceId);
    void BroadcastActivateStaticMarkerClueEvent(const std::string& ownerId, const std::string& sourceId,
                                                const std::vector<IClueNotifier*>& clueNotifiers);
    void BroadcastActivateTraceMarkerClueEvent(const std::string& ownerId, const std::string& sourceId,
                                               const std::vector<IClueNotifier*>& clueNotifiers);
    void BroadcastActivateClueEvent(const std::string& ownerId, const std::string& sourceId, GameMode::MarkerType type,
                                    const std::vector<IClueNotifier*>& clueNotifiers);
    void BroadcastDestroyClueEvent(const std::string& ownerId, const std::string& sourceId,
                                   const Utilities::Guid& markerId);
    void BroadcastEvent(const std::string& ownerId, const std::string& sourceId, GameMode::ClueMode mode,
                        GameMode::MarkerType type, std::vector<GameMode::MarkerData> list);

    // Event 2 as it arrives, with its sender: judged, then ActivateClue or DestroyMarker.
    void OnClueActionReceived(const GameMode::ClueActionData& data, const GameMode::ActionOrigin& origin);
    void ActivateClue(const GameMode::ClueActionData& data);
    void TriggerStaticMarker(const Utilities::Guid& markerId, const std::string& ownerId, const std::string& sourceId);
    void DestroyMarker(const std::vector<Utilities::Guid>* markerIds);
    void DestroyMarker(const Utilities::Guid& markerId);
    void DestroyStaticMarker(const std::string& ownerId, const std::string& sourceId);
    void DestroyTraceMarker(const std::string& ownerId, const std::string& sourceId);
    std::vector<BaseMarker*> GetMarkersById(const std::vector<Utilities::Guid>& ids) const;
    std::vector<StaticMarker*> GetMarkerStatic(const std::string& sourceId) const;
    std::vector<TraceMarker*> GetMarkerTrace(const std::string& sourceId) const;
    void EndClue();

    void OnDay2StateStated();
    void OnGameplayFinished();
    void OnLocalPlayerTeamChanged(bool isSeeker);

    void Subscribe();
    void Unsubscribe();
    // EndClue, then Unsubscribe.
    void Dispose();

    size_t MarkerCount() const { return markerById.size(); }

private:
    Engine::Task<> CreateStaticMarker(GameMode::ClueActionData data);
    Engine::Task<> CreateTraceMarker(GameMode::ClueActionData data);
    void RaiseClueStarted(bool haveArrow, const std::vector<Utilities::Guid>& ids);
    // False (logged with the sender) when the record may not be applied.
    bool IsAcceptable(const GameMode::ClueActionData& data, const GameMode::ActionOrigin& origin) const;
    // A marker made under an id already destroyed in this match is stopped instead of registered.
    bool Register(BaseMarker* marker);
    Engine::Runtime* Runtime() const;

    Environment environment;
    std::unique_ptr<MarkerGenerator> markerGenerator;
    std::unordered_map<Utilities::Guid, Engine::Ref<BaseMarker>> markerById;
    std::vector<Utilities::Guid> markerOrder;  // registration order, for walks that must be the same everywhere
    std::unordered_set<Utilities::Guid> destroyedIds;
    Gameplay::GameplayController* gameplayController = nullptr;
    Team::TeamController* teamController = nullptr;
    MainGame::GameController* gameController = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool isSubscribe = false;
    bool isDisposed = false;
};

}  // namespace Korvel::Hushling::Stage
