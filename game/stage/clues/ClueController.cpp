/*
 * Sends, receives and keeps the clue markers of a match. A sender turns notifiers into marker
 * records and broadcasts them; a receiver checks the event, has the markers generated
 * asynchronously and registers them by id, or destroys those named. Broadcasting makes no marker
 * by itself, so all creation runs through the receiving path. Markers live in a map by id plus a
 * list with their order, which have to change together, and destroyed ids are remembered for
 * markers that are still being made.
 */
#include "game/stage/clues/ClueController.h"

#include <algorithm>
#include <cmath>

#include "game/match/gameplay/GameplayController.h"
#include "game/match/mode/BasePlayerModeController.h"
#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/mode/PlayerActorDirectory.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/rules/TeamController.h"
#include "game/match/view/CameraController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/stage/clues/BaseMarker.h"
#include "game/stage/clues/IClueNotifier.h"
#include "game/stage/clues/StaticMarker.h"
#include "game/stage/clues/TraceMarker.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Stage {

using GameMode::ClueActionData;
using GameMode::ClueMode;
using GameMode::MarkerData;
using GameMode::MarkerType;

namespace {

// Binds the controller's questions about the match to the gameplay and team controllers. The
// lambdas look things up at each call, so a player, group or mode handler that appears later, or a
// changed team, is seen. Missing parts give neutral answers: an empty id, team None, no camera.
// The raw pointers are captured, so both controllers have to outlive the environment.
ClueController::Environment MatchEnvironment(Gameplay::GameplayController* gameplay, Team::TeamController* teams) {
    ClueController::Environment env;
    auto me = [gameplay]() -> const Players::PlayerController* {
        auto* group = gameplay != nullptr ? gameplay->GetPlayerGroupController() : nullptr;
        return group != nullptr ? group->MyPlayer() : nullptr;
    };
    env.localPlayerId = [me] {
        const auto* player = me();
        return player != nullptr ? player->PlayerId() : std::string();
    };
    env.localPlayerTeam = [me] {
        const auto* player = me();
        return player != nullptr ? player->CurrentPlayerTeam() : Team::PlayerTeam::None;
    };
    env.firstSeekerId = [teams]() -> std::optional<std::string> {
        return teams != nullptr ? teams->GetFirstSeekerId() : std::nullopt;
    };
    env.broadcast = [gameplay](const ClueActionData& data) {
        auto* mode = gameplay != nullptr ? gameplay->GetGameModeController() : nullptr;
        auto* handler = mode != nullptr ? mode->GameModeHandler() : nullptr;
        // Without a handler this is false, which BroadcastEvent reports as an event that was not
        // sent.
        return handler != nullptr && handler->BroadcastEvent(GameMode::GameModeConfig::ClueActionCode, &data);
    };
    env.isClientOf = [gameplay](const std::string& ownerId, const GameMode::ActionOrigin& origin) {
        return GameMode::PlayerActorDirectory::IsClientOf(
            gameplay != nullptr ? gameplay->GetGameModeController() : nullptr, ownerId, origin);
    };
    env.clueCamera = [gameplay]() -> Platform::Render::Camera* {
        return gameplay != nullptr && gameplay->GetCameraController() != nullptr
                   ? Gameplay::CameraController::MainCamera()
                   : nullptr;
    };
    env.runtime = gameplay != nullptr ? gameplay->GetRuntime() : nullptr;
    return env;
}

bool IsFinite(const Engine::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::vector<Utilities::Guid> IdsOf(const ClueActionData& data) {
    std::vector<Utilities::Guid> ids;
    ids.reserve(data.MarkerDataList.size());
    for (const auto& entry : data.MarkerDataList)
        ids.push_back(entry.ID);
    return ids;
}

}  // namespace

ClueController::ClueController(MainGame::GameController* game, Gameplay::GameplayController* gameplay,
                               Team::TeamController* teams)
    : environment(MatchEnvironment(gameplay, teams)),
      markerGenerator(std::make_unique<MarkerGenerator>()),
      gameplayController(gameplay),
      teamController(teams),
      gameController(game) {
    Subscribe();
}

// Works from an environment supplied by the caller and subscribes to nothing itself; a null
// generator is replaced by the default one.
ClueController::ClueController(Environment env, std::unique_ptr<MarkerGenerator> generator)
    : environment(std::move(env)),
      markerGenerator(generator ? std::move(generator) : std::make_unique<MarkerGenerator>()) {}

// Markers are ended and subscriptions dropped while the members still exist. Coroutines under way
// hold a weak pointer to `alive` and check it before they touch the controller again.
ClueController::~ClueController() {
    Dispose();
    *alive = false;
}

Engine::Runtime* ClueController::Runtime() const {
    return environment.runtime != nullptr ? environment.runtime : Engine::Runtime::Current();
}

// --- Subscriptions ---

void ClueController::Subscribe() {
    // The flag keeps a repeated call from registering the handlers twice, and Unsubscribe uses it
    // to do nothing when there is nothing to undo.
    if (isSubscribe)
        return;
    isSubscribe = true;
    if (gameplayController != nullptr) {
        gameplayController->Day2StateStated.Subscribe(this, &ClueController::OnDay2StateStated);
        gameplayController->GameplayFinish.Subscribe(this, &ClueController::OnGameplayFinished);
        if (auto* mode = gameplayController->GetGameModeController())
            mode->ActionEvents().ClueActionReceived.Subscribe(this, &ClueController::OnClueActionReceived);
    }
    if (teamController != nullptr)
        teamController->LocalPlayerTeamChanged.Subscribe(this, &ClueController::OnLocalPlayerTeamChanged);
}

void ClueController::Unsubscribe() {
    if (!isSubscribe)
        return;
    isSubscribe = false;
    if (gameplayController != nullptr) {
        gameplayController->Day2StateStated.Unsubscribe(this, &ClueController::OnDay2StateStated);
        gameplayController->GameplayFinish.Unsubscribe(this, &ClueController::OnGameplayFinished);
        if (auto* mode = gameplayController->GetGameModeController())
            mode->ActionEvents().ClueActionReceived.Unsubscribe(this, &ClueController::OnClueActionReceived);
    }
    if (teamController != nullptr)
        teamController->LocalPlayerTeamChanged.Unsubscribe(this, &ClueController::OnLocalPlayerTeamChanged);
}

void ClueController::Dispose() {
    // An explicit Dispose followed by the destructor runs the body once, so ClueEnded is not
    // raised a second time by it.
    if (isDisposed)
        return;
    isDisposed = true;
    EndClue();
    Unsubscribe();
}

// --- Queries ---

Platform::Render::Camera* ClueController::ClueCamera() const {
    return environment.clueCamera ? environment.clueCamera() : nullptr;
}

// Tells whether the clue belongs to the player on this client. The empty check matters: with no
// local player the id is empty and would otherwise equal an empty owner id.
bool ClueController::Usable(const std::string& ownerId) const {
    const std::string me = environment.localPlayerId ? environment.localPlayerId() : std::string();
    return !me.empty() && me == ownerId;
}

// A hider sees the markers of all owners, anyone else just their own.
bool ClueController::Visible(const std::string& ownerId) const {
    const auto team = environment.localPlayerTeam ? environment.localPlayerTeam() : Team::PlayerTeam::None;
    return team == Team::PlayerTeam::Hider || Usable(ownerId);
}

Utilities::Guid ClueController::GenerateId() {
    return Utilities::Guid::NewGuid();
}

std::vector<IClueNotifier*> ClueController::GetClues() const {
    std::vector<IClueNotifier*> clues;
    if (Engine::Runtime* runtime = Runtime())
        for (IClueNotifier* notifier : runtime->FindObjectsOfType<IClueNotifier>())
            if (notifier->IsClue())
                clues.push_back(notifier);
    return clues;
}

// --- Sending ---

void ClueController::StaticClue(const std::string& ownerId, const std::string& sourceId) {
    BroadcastActivateClueEvent(ownerId, sourceId, MarkerType::Static, GetClues());
}

void ClueController::TraceClue(const std::string& ownerId, const std::string& sourceId) {
    BroadcastActivateClueEvent(ownerId, sourceId, MarkerType::Trace, GetClues());
}

void ClueController::BroadcastActivateStaticMarkerClueEvent(const std::string& ownerId, const std::string& sourceId,
                                                            const std::vector<IClueNotifier*>& clueNotifiers) {
    BroadcastActivateClueEvent(ownerId, sourceId, MarkerType::Static, clueNotifiers);
}

void ClueController::BroadcastActivateTraceMarkerClueEvent(const std::string& ownerId, const std::string& sourceId,
                                                           const std::vector<IClueNotifier*>& clueNotifiers) {
    BroadcastActivateClueEvent(ownerId, sourceId, MarkerType::Trace, clueNotifiers);
}

void ClueController::BroadcastActivateClueEvent(const std::string& ownerId, const std::string& sourceId,
                                                MarkerType type, const std::vector<IClueNotifier*>& clueNotifiers) {
    std::vector<MarkerData> list;
    for (IClueNotifier* notifier : clueNotifiers) {
        // Skipped before counting, so null entries do not use up room: a list of two nulls and
        // three notifiers gives three records.
        if (notifier == nullptr)
            continue;
        list.push_back(MarkerData{GenerateId(), notifier->GetPosition(), notifier->GetID()});
        // Receivers refuse a longer record; the first markers are kept.
        if (list.size() == kMaxMarkers)
            break;
    }
    // With nothing to mark no event goes out, and so receivers raise no ClueStarted for an empty
    // clue.
    if (list.empty())
        return;
    BroadcastEvent(ownerId, sourceId, ClueMode::Activate, type, std::move(list));
}

// Just the id counts here: receivers take the ids out of a Destroy and look up the markers
// themselves. The zero position is filler that passes their check for finite numbers, and the type
// Any is accepted because the type is checked for Activate alone.
void ClueController::BroadcastDestroyClueEvent(const std::string& ownerId, const std::string& sourceId,
                                               const Utilities::Guid& markerId) {
    BroadcastEvent(ownerId, sourceId, ClueMode::Destroy, MarkerType::Any,
                   {MarkerData{markerId, Engine::Vector3(0, 0, 0), ""}});
}

// Fills one record and hands it to the environment. A failed send is logged and not repeated, and
// the caller is not told.
void ClueController::BroadcastEvent(const std::string& ownerId, const std::string& sourceId, ClueMode mode,
                                    MarkerType type, std::vector<MarkerData> list) {
    ClueActionData data(GameMode::NewRecord{});
    data.OwnerId = ownerId;
    data.SourceId = sourceId;
    data.Mode = mode;
    data.Type = type;
    data.MarkerDataList = std::move(list);
    if (!environment.broadcast || !environment.broadcast(data))
        Engine::Log::Error("[ClueController] BroadcastEvent : the clue event was not sent");
}

// --- Receiving ---

bool ClueController::IsAcceptable(const ClueActionData& data, const GameMode::ActionOrigin& origin) const {
    auto refuse = [&](const std::string& reason) {
        Engine::Log::Warning("[ClueController] clue event from actor " + std::to_string(origin.senderActor) +
                             " refused: " + reason);
        return false;
    };
    if (data.Mode != ClueMode::Activate && data.Mode != ClueMode::Destroy)
        return refuse("unknown mode");
    if (data.Mode == ClueMode::Activate && data.Type != MarkerType::Static && data.Type != MarkerType::Trace)
        return refuse("unknown marker type");
    // Checked before the loop, so an overlong list is turned down without walking it; a list of
    // exactly kMaxMarkers passes, which is what the sender's cut-off produces.
    if (data.MarkerDataList.size() > kMaxMarkers)
        return refuse("more than " + std::to_string(kMaxMarkers) + " markers");
    for (const auto& entry : data.MarkerDataList) {
        // Ids are the keys of the marker map, so entries with an empty id would replace one
        // another there.
        if (entry.ID.IsEmpty())
            return refuse("a marker id is no GUID");
        if (!IsFinite(entry.Position))
            return refuse("a marker position is not finite");
    }
    // Limited to Activate: a Destroy that carries the Trace type still has to come from the
    // owner's client. An environment without isClientOf refuses whatever falls under the owner
    // rule.
    const bool trace = data.Mode == ClueMode::Activate && data.Type == MarkerType::Trace;
    if (trace) {
        if (!origin.isFromMaster)
            return refuse("a trace clue comes from the master only");
    } else if (!environment.isClientOf || !environment.isClientOf(data.OwnerId, origin)) {
        return refuse("not sent by the client of owner '" + data.OwnerId + "'");
    }
    return true;
}

void ClueController::OnClueActionReceived(const ClueActionData& data, const GameMode::ActionOrigin& origin) {
    if (!IsAcceptable(data, origin))
        return;
    if (data.Mode == ClueMode::Activate) {
        ActivateClue(data);
        return;
    }
    const std::vector<Utilities::Guid> ids = IdsOf(data);
    DestroyMarker(&ids);
}

// A client that may not see the clue makes no markers and raises no ClueStarted.
void ClueController::ActivateClue(const ClueActionData& data) {
    if (!Visible(data.OwnerId))
        return;
    // Started and not awaited: the markers register when their copies land.
    if (data.Type == MarkerType::Trace)
        CreateTraceMarker(data);
    else if (data.Type == MarkerType::Static)
        CreateStaticMarker(data);
}

// Enters a finished marker under its id. An id already destroyed disposes the marker and returns
// false; a new id is added to the order; a known id keeps its place in the order while the new
// marker replaces the earlier one, which is disposed.
bool ClueController::Register(BaseMarker* marker) {
    // Making a marker takes time, so events can overtake it: Activate for an id arrives, its
    // Destroy arrives while the copy is still loading, and the copy lands here last.
    if (destroyedIds.contains(marker->ID)) {
        // Its Destroy came first: without this it would stay for the whole match.
        marker->Dispose();
        return false;
    }
    if (!markerById.contains(marker->ID))
        markerOrder.push_back(marker->ID);
    else if (auto* earlier = markerById[marker->ID].Get(); earlier != nullptr && earlier != marker)
        earlier->Dispose();
    markerById[marker->ID] = Engine::Ref<BaseMarker>(marker);
    return true;
}

// The data is taken by value because the coroutine goes on after its caller has returned, when a
// reference to the received event could be dangling.
Engine::Task<> ClueController::CreateStaticMarker(ClueActionData data) {
    std::weak_ptr<bool> living = alive;
    auto making = markerGenerator->CreateStaticMarker(IdsOf(data), data.OwnerId, data.SourceId);
    auto markers = co_await making;
    // The controller is gone, so no member may be used from here on. The markers just made are in
    // no map that would end them, so they are disposed on the spot.
    if (living.expired()) {
        if (markers)
            for (auto& marker : *markers)
                if (auto* made = marker.Get())
                    made->Dispose();
        co_return;
    }
    if (!markers)
        co_return;
    for (auto& ref : *markers) {
        StaticMarker* marker = ref.Get();
        if (marker == nullptr)
            continue;
        // Matched by id and not by index, so a marker that could not be made does not shift the
        // positions of the others.
        auto entry = std::find_if(data.MarkerDataList.begin(), data.MarkerDataList.end(),
                                  [&](const MarkerData& m) { return m.ID == marker->ID; });
        if (entry != data.MarkerDataList.end())
            marker->SetPosition(entry->Position);
        // A stopping marker may still be walked into after this controller is gone.
        marker->SetCallback(
            [this, living](const Utilities::Guid& id, const std::string& owner, const std::string& source) {
                if (!living.expired())
                    TriggerStaticMarker(id, owner, source);
            });
        Register(marker);
    }
    // Raised once the whole batch is through. The first argument is true on the owner's own
    // client; markers that Register turned away are left out, as the list is read back from the
    // map.
    RaiseClueStarted(Usable(data.OwnerId), IdsOf(data));
}

// Follows the same steps as CreateStaticMarker, but ties a marker to the transform of the notifier
// it points at, and falls back to the sent position when there is none.
Engine::Task<> ClueController::CreateTraceMarker(ClueActionData data) {
    std::weak_ptr<bool> living = alive;
    auto making = markerGenerator->CreateTraceMarkers(IdsOf(data), data.OwnerId, data.SourceId);
    auto markers = co_await making;
    if (living.expired()) {
        if (markers)
            for (auto& marker : *markers)
                if (auto* made = marker.Get())
                    made->Dispose();
        co_return;
    }
    if (!markers)
        co_return;
    // Every notifier, a clue or not, looked up once.
    std::vector<IClueNotifier*> notifiers;
    // Searched after the wait, so the list shows who is present now; no further wait follows, so
    // the raw pointers are not kept across frames.
    if (Engine::Runtime* runtime = Runtime())
        notifiers = runtime->FindObjectsOfType<IClueNotifier>();
    for (auto& ref : *markers) {
        TraceMarker* marker = ref.Get();
        if (marker == nullptr)
            continue;
        auto entry = std::find_if(data.MarkerDataList.begin(), data.MarkerDataList.end(),
                                  [&](const MarkerData& m) { return m.ID == marker->ID; });
        if (entry != data.MarkerDataList.end()) {
            auto target = std::find_if(notifiers.begin(), notifiers.end(),
                                       [&](IClueNotifier* n) { return n->GetID() == entry->TargetId; });
            Engine::Transform* followed = target != notifiers.end() ? (*target)->GetTransform() : nullptr;
            // Missing both when no notifier has the id and when the one found has no transform.
            if (followed != nullptr) {
                marker->SetTarget(followed);
            } else {
                // The target left the match between the sending and the arrival: the marker stays where it was.
                marker->SetPosition(entry->Position);
                Engine::Log::Warning("[ClueController] CreateTraceMarker : target '" + entry->TargetId +
                                     "' not found; the marker stays at its position");
            }
        }
        Register(marker);
    }
    RaiseClueStarted(Usable(data.OwnerId), IdsOf(data));
}

void ClueController::RaiseClueStarted(bool haveArrow, const std::vector<Utilities::Guid>& ids) {
    // The marker list can be empty, for instance when every id was destroyed while the markers
    // were loading.
    if (!ClueStarted.Empty())
        ClueStarted.Invoke(haveArrow, GetMarkersById(ids));
}

void ClueController::TriggerStaticMarker(const Utilities::Guid& markerId, const std::string& ownerId,
                                         const std::string& sourceId) {
    // Other clients that show the marker do nothing here. The owner's client asks for the removal
    // by broadcast, and the marker goes when that Destroy is received.
    if (Usable(ownerId))
        BroadcastDestroyClueEvent(ownerId, sourceId, markerId);
}

void ClueController::DestroyMarker(const std::vector<Utilities::Guid>* markerIds) {
    if (markerIds == nullptr)
        return;
    // Works on a copy, since the calls below change markerOrder and raise events, and the caller's
    // list might be affected by either.
    const std::vector<Utilities::Guid> ids = *markerIds;
    for (const auto& id : ids)
        DestroyMarker(id);
}

void ClueController::DestroyMarker(const Utilities::Guid& markerId) {
    // Remembered before the lookup and even when nothing is found, because that is the very case
    // Register needs: a marker still being made.
    destroyedIds.insert(markerId);
    auto found = markerById.find(markerId);
    if (found == markerById.end())
        return;
    // The reference is copied out because erasing ends the map entry. Map and order are cleared of
    // the id before Stop and the event, so a listener that looks for the marker no longer finds
    // it.
    Engine::Ref<BaseMarker> ref = found->second;
    markerById.erase(found);
    markerOrder.erase(std::remove(markerOrder.begin(), markerOrder.end(), markerId), markerOrder.end());
    BaseMarker* marker = ref.Get();
    if (marker == nullptr)
        return;
    // Copied before Stop, which may request the removal of the marker's object.
    const std::string owner = marker->OwnerId;
    marker->Stop();
    if (Usable(owner) && !ClueDestroyed.Empty())
        ClueDestroyed.Invoke(markerId);
}

// Acts on this client alone and sends nothing. The ids are gathered first and destroyed
// afterwards, since destroying changes the order list that the search walks.
void ClueController::DestroyStaticMarker(const std::string& ownerId, const std::string& sourceId) {
    if (!Visible(ownerId))
        return;
    std::vector<Utilities::Guid> ids;
    for (StaticMarker* marker : GetMarkerStatic(sourceId))
        ids.push_back(marker->ID);
    DestroyMarker(&ids);
}

void ClueController::DestroyTraceMarker(const std::string& ownerId, const std::string& sourceId) {
    if (!Visible(ownerId))
        return;
    std::vector<Utilities::Guid> ids;
    for (TraceMarker* marker : GetMarkerTrace(sourceId))
        ids.push_back(marker->ID);
    DestroyMarker(&ids);
}

// Keeps the order of the ids given and leaves out those that are unknown or whose marker is gone,
// so the result may be shorter than the input.
std::vector<BaseMarker*> ClueController::GetMarkersById(const std::vector<Utilities::Guid>& ids) const {
    std::vector<BaseMarker*> markers;
    for (const auto& id : ids)
        if (auto found = markerById.find(id); found != markerById.end())
            if (BaseMarker* marker = found->second.Get())
                markers.push_back(marker);
    return markers;
}

std::vector<StaticMarker*> ClueController::GetMarkerStatic(const std::string& sourceId) const {
    std::vector<StaticMarker*> markers;
    // The lookup with at() throws for an id missing from the map, so an id in markerOrder must
    // have a map entry. A marker already destroyed gives null, fails the cast and is skipped.
    for (const auto& id : markerOrder)
        if (auto* marker = dynamic_cast<StaticMarker*>(markerById.at(id).Get()); marker && marker->SourceId == sourceId)
            markers.push_back(marker);
    return markers;
}

std::vector<TraceMarker*> ClueController::GetMarkerTrace(const std::string& sourceId) const {
    std::vector<TraceMarker*> markers;
    for (const auto& id : markerOrder)
        if (auto* marker = dynamic_cast<TraceMarker*>(markerById.at(id).Get()); marker && marker->SourceId == sourceId)
            markers.push_back(marker);
    return markers;
}

// Ends all registered markers at once with Dispose, without letting their particles run out as
// DestroyMarker does. No ClueDestroyed is raised for them; one ClueEnded follows, even when there
// were no markers.
void ClueController::EndClue() {
    // A copy, so the loop does not depend on the member list staying unchanged while markers are
    // disposed.
    const auto order = markerOrder;
    for (const auto& id : order)
        if (auto found = markerById.find(id); found != markerById.end())
            if (BaseMarker* marker = found->second.Get())
                marker->Dispose();
    markerById.clear();
    markerOrder.clear();
    if (!ClueEnded.Empty())
        ClueEnded.Invoke();
}

// --- Match events ---

void ClueController::OnDay2StateStated() {
    // The event reaches the clients, but just the first seeker's own client passes this check and
    // sends, so the clue goes out once and meets the owner rule of IsAcceptable. The seeker's id
    // serves as both owner and source.
    const auto owner = environment.firstSeekerId ? environment.firstSeekerId() : std::nullopt;
    if (!owner || !Usable(*owner))
        return;
    BroadcastActivateClueEvent(*owner, *owner, MarkerType::Static, GetClues());
}

void ClueController::OnGameplayFinished() {
    EndClue();
}

void ClueController::OnLocalPlayerTeamChanged(bool) {
    // Whatever the new team, the markers shown so far are dropped, as what this client may see
    // depends on the team. They go through DestroyMarker, so their particles run out and the
    // owner's client gets ClueDestroyed for them.
    const auto ids = markerOrder;
    DestroyMarker(&ids);
}

}  // namespace Korvel::Hushling::Stage
