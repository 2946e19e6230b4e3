#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/utilities/DateTime.h"
#include "game/core/utilities/OrderedMap.h"
#include "game/match/gameplay/ResultPlayerNode.h"

// The payloads of the room and match answers, and the score record the client sends for validation.
namespace Korvel::Hushling::NetworkBackend {

struct ParticipantModel {
    std::optional<std::string> PlayerId;
    int32_t MasterLevel = 0;

    template <class V>
    void Members(V& v) {
        v("PlayerId", PlayerId);
        v("MasterLevel", MasterLevel);
    }
};

// A backend room.
struct RoomModel {
    std::optional<std::string> Id;
    std::optional<Utilities::DateTime> CreatedDate;
    std::optional<std::string> HostPlayerId;
    std::optional<std::string> HostName;
    std::optional<std::string> CharacterId;
    std::optional<std::string> MapId;
    std::optional<std::string> Password;
    // Player id -> participant.
    std::optional<Utilities::OrderedMap<std::string, ParticipantModel>> Participants;
    int32_t MasterLevel = 0;
    bool IsMatchStarted = false;

    template <class V>
    void Members(V& v) {
        v("Id", Id);
        v("CreatedDate", CreatedDate);
        v("HostPlayerId", HostPlayerId);
        v("HostName", HostName);
        v("CharacterId", CharacterId);
        v("MapId", MapId);
        v("Password", Password);
        v("Participants", Participants);
        v("MasterLevel", MasterLevel);
        v("IsMatchStarted", IsMatchStarted);
    }
};

// The payload of starting a match.
struct MatchModel {
    // The backend's match id.
    std::optional<std::string> Id;
    std::optional<Utilities::DateTime> CreatedDate;
    std::optional<RoomModel> Room;

    template <class V>
    void Members(V& v) {
        v("Id", Id);
        v("CreatedDate", CreatedDate);
        v("Room", Room);
    }
};

// The payload of the score validation.
struct MatchResultResponseModel {
    std::optional<std::string> BestScoreId;
    std::optional<Gameplay::ResultPlayerNode> SeekerNode;
    std::optional<std::vector<Gameplay::ResultPlayerNode>> HiderNodeList;
    std::vector<std::string> ValidationMessages;
    // The player's master level after the match.
    int32_t MasterLevel = 0;

    template <class V>
    void Members(V& v) {
        v("BestScoreId", BestScoreId);
        v("SeekerNode", SeekerNode);
        v("HiderNodeList", HiderNodeList);
        v("ValidationMessages", ValidationMessages);
        v("MasterLevel", MasterLevel);
    }
};

struct PlayerResultModel {
    std::optional<std::string> PlayerId;
    std::optional<std::string> PlayerName;
    bool IsPlayerWin = false;
    int32_t Gold = 0;

    template <class V>
    void Members(V& v) {
        v("PlayerId", PlayerId);
        v("PlayerName", PlayerName);
        v("IsPlayerWin", IsPlayerWin);
        v("Gold", Gold);
    }
};

// The sender's own view of a finished match, sent as the text of the validation request's "Data" field.
struct ScoreForValidation {
    enum class MatchResulEnum : int32_t { Win = 0, Lose = 1 };

    std::string SenderId;
    std::string MatchId;
    int32_t Score = 0;
    MatchResulEnum Result = MatchResulEnum::Win;
    // The booster equipped for the sender's team; "" when none.
    std::string equippedBoosterId;
    std::string BestScoreId;
    Gameplay::ResultPlayerNode SeekerNode;
    std::vector<Gameplay::ResultPlayerNode> HiderNodeList;

    template <class V>
    void Members(V& v) {
        v("SenderId", SenderId);
        v("MatchId", MatchId);
        v("Score", Score);
        v("Result", Result);
        v("equippedBoosterId", equippedBoosterId);
        v("BestScoreId", BestScoreId);
        v("SeekerNode", SeekerNode);
        v("HiderNodeList", HiderNodeList);
    }

    // One JSON object in plain form: no "$type" anywhere, the result as its number. "" when a text is no UTF-8.
    std::string Serialize() const;
};

}  // namespace Korvel::Hushling::NetworkBackend
