#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/network/BaseResponseModel.h"
#include "game/backend/network/models/PlayerModel.h"
#include "game/core/utilities/OrderedMap.h"
#include "game/match/gamedata/RerollHidingObjectData.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::GameData {
struct HidingObjectData;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::GameMode {
class VerifyHidingObjectActionData;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}
namespace Korvel::Hushling::NetworkBackend {
class RerollHidingObjectBackendRequest;
}

namespace Korvel::Hushling::HidingObject {

// The match's hiding objects: the offers to the local hider, the pick, the rerolls and the close of each choice
// window; random objects for the decoy. One per match, made by the match root. Main thread only.
//
// Offers draw from the match's pool (the active hiding objects of the game data, less every object this client
// picked) without the objects offered last time. When that leaves fewer than the offer's size, the objects offered
// last time come back into the draw (never a picked one); a pool smaller than the offer's size offers what it has,
// and an empty one offers nothing (logged).
class HidingObjectController {
public:
    using HidingObjectList = std::vector<std::shared_ptr<const GameData::HidingObjectData>>;
    // Whether another reroll is possible, its currency and its cost.
    using RerollSuccess = std::function<void(bool canRerollAgain, const Currency::CurrencyId& currency, int32_t cost)>;
    // Whether the request itself failed (no readable answer) rather than being refused.
    using RerollFailed = std::function<void(bool isRequestFailed)>;
    using RerollAnswer = Generic::NetworkBackend::EventResponseModel<NetworkBackend::RerollResultModel>;

    explicit HidingObjectController(Gameplay::GameplayController* gameplayController);
    ~HidingObjectController();

    // The local player once it exists (null when this client has none).
    Engine::Event<Players::PlayerController*> SetupCompleted;
    // The local hider's new choices and the premium-account flag.
    Engine::Event<Players::PlayerController*, const HidingObjectList&, bool> ChoiceUpdated;
    Engine::Event<> ObjectSelected;
    Engine::Event<> MinimizeHidingObjectUI;
    Engine::Event<> MaximizeHidingObjectUI;

    // Reads the offer's size and the reroll prices, fills the pool, takes the user data; raises SetupCompleted.
    void Setup();

    // The player's own client: records the pick and returns its record (null for an id the game data lacks).
    std::shared_ptr<const GameData::HidingObjectData> SelectHidingObject(const std::string& hidingObjectId,
                                                                        bool isAutoSelect);
    // The record of an id of the game data; null when unknown.
    std::shared_ptr<const GameData::HidingObjectData> GetHidingObjectData(const std::string& hidingObjectId) const;
    // A uniformly random record of the match's pool (the pool is not changed); null when the pool is empty.
    std::shared_ptr<const GameData::HidingObjectData> GetRandomHidingObject() const;

    // Buys new choices through the backend for the signed-in player and the room's match. Neither callback is
    // called when rerolling is no longer possible (logged).
    void Reroll(RerollSuccess onRerollSuccess, RerollFailed onRerollFailed);
    // The backend's answer to the reroll request.
    void OnRerollAnswer(bool isReceived, const RerollAnswer* answer, const RerollSuccess& onRerollSuccess,
                        const RerollFailed& onRerollFailed);

    // A preparation phase is being left: the master publishes the close of its window (a client that becomes
    // master while the window is still open publishes on its next frame).
    void SendVerifyHidingObject();
    // The master's close of a window: a valid player who has not picked takes the first choice offered.
    void VerifyHidingObject(int selectionState);

    // The local player's choice window closes (its death, or the select action's end).
    void EndSelection();
    void Minimize();
    void Maximize();
    void Dispose();

    const HidingObjectList& HidingObjectChoices() const { return hidingObjectChoices; }
    const std::vector<std::string>& Pool() const { return hidingObjects; }
    const std::string& SelectedObjectId() const { return selectedObjectId; }
    bool CanReroll() const { return canReroll; }
    int32_t RerollCount() const { return rerollCount; }
    int32_t MaxChoiceAmount() const { return maxChoiceAmount; }
    int CurrentSelectionState() const { return currentSelectionState; }
    bool IsVerifyHidingObjectSuccess() const { return verifyHidingObjectSuccess; }
    bool IsWaitingToVerify() const { return static_cast<bool>(verifyRoutine); }

private:
    void OnCreatePlayerCompleted(Players::PlayerController* myPlayer);
    void OnPreStateStarted();
    void OnSelectCompleted();
    void OnHidingObjectVerified(const GameMode::VerifyHidingObjectActionData& record);
    void UpdateHidingObjectChoice();
    HidingObjectList SelectHidingObjectChoice();
    bool IsValidPlayer() const;
    Players::PlayerController* Player() const;
    void SendSelectObjectAnalytics(const std::string& selectedId, bool isAutoSelect);
    bool IsMasterClient() const;
    void PublishVerifyHidingObject();
    void StopVerifyRoutine();
    Engine::Routine WaitToVerifyHidingObject();
    void UnsubscribePlayer();

    Gameplay::GameplayController* gameplayController;
    Engine::Ref<Players::PlayerController> playerController;
    bool isPlayerSubscribed = false;
    bool isSubscribed = false;
    bool isDisposed = false;

    int32_t maxChoiceAmount = 0;
    std::vector<std::string> hidingObjects;
    HidingObjectList hidingObjectChoices;
    std::vector<std::string> previousHidingObjectChoicesId;
    std::string selectedObjectId;
    Utilities::OrderedMap<int32_t, GameData::RerollHidingObjectData> rerollHidingObjectData;
    bool canReroll = true;
    int32_t rerollCount = 0;
    std::shared_ptr<NetworkBackend::RerollHidingObjectBackendRequest> rerollHidingObjectBackendRequest;
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);

    int currentSelectionState = 0;
    bool verifyHidingObjectSuccess = false;
    bool isPublishing = false;
    Engine::RoutineHandle verifyRoutine;
};

}  // namespace Korvel::Hushling::HidingObject
