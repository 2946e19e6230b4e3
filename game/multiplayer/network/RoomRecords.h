#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/match/protocol/BaseNetworkData.h"
#include "game/match/rules/PlayerTeam.h"
#include "game/players/agents/PlayerNetworkData.h"

// The room's own records: the master's room record (published as a room property), each player's description of
// itself (a player property), the local pause bookkeeping, and the two room messages. JSON in the "$type" form.
namespace Korvel::Hushling::NetworkMatch {

struct PlayerTeamInfo {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.NetworkMatch.RavoDuzazMatchController+PlayerTeamInfo";
    int ActorNumber = 0;
    std::string PlayerId;
    std::string PlayerName;
    std::string PlayerRank;
    int PlayerLevel = 0;
    int PlayerMatchPlayed = 0;
    int PlayerSkinOwned = 0;
    bool IsMasterClient = false;
    bool IsReady = false;
    Network::EquipmentPresetRecord Preset;

    template <class V>
    void Members(V& v) {
        v("ActorNumber", ActorNumber);
        v("PlayerId", PlayerId);
        v("PlayerName", PlayerName);
        v("PlayerRank", PlayerRank);
        v("PlayerLevel", PlayerLevel);
        v("PlayerMatchPlayed", PlayerMatchPlayed);
        v("PlayerSkinOwned", PlayerSkinOwned);
        v("IsMasterClient", IsMasterClient);
        v("IsReady", IsReady);
        v("Preset", Preset);
    }
};

// The room's state until (and while) the match runs. The master client is its only writer.
struct RoomInfo {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.NetworkMatch.RavoDuzazMatchController+RoomInfo";
    std::string RoomId;
    std::string Password;
    std::optional<std::string> MatchId;
    std::string SelectedMapId;
    int RoomMasterLevel = 0;
    double StartRoomTimestamp = 0;
    float StartMatchTimestamp = 0;
    bool IsSeekerSelected = false;
    bool IsMasterUpdated = false;
    bool IsMatchStarted = false;
    bool ForceStartMatch = false;
    // Written under "IsMatchReadyToStart"; the match controller mirrors it into the room's open flag.
    bool isMatchReadyToStart = false;
    std::optional<PlayerTeamInfo> latestUpdatePlayerTeamInfo;
    std::vector<PlayerTeamInfo> SeekerTeamList;
    std::vector<PlayerTeamInfo> HiderTeamList;

    template <class V>
    void Members(V& v) {
        v("RoomId", RoomId);
        v("Password", Password);
        v("MatchId", MatchId);
        v("SelectedMapId", SelectedMapId);
        v("RoomMasterLevel", RoomMasterLevel);
        v("StartRoomTimestamp", StartRoomTimestamp);
        v("StartMatchTimestamp", StartMatchTimestamp);
        v("IsSeekerSelected", IsSeekerSelected);
        v("IsMasterUpdated", IsMasterUpdated);
        v("IsMatchStarted", IsMatchStarted);
        v("ForceStartMatch", ForceStartMatch);
        v("latestUpdatePlayerTeamInfo", latestUpdatePlayerTeamInfo);
        v("SeekerTeamList", SeekerTeamList);
        v("HiderTeamList", HiderTeamList);
        v("IsMatchReadyToStart", isMatchReadyToStart);
    }

    int GetPlayerCount() const { return static_cast<int>(SeekerTeamList.size() + HiderTeamList.size()); }
    const PlayerTeamInfo* GetMasterClient() const;
    int GetMasterClientActorNumber() const;
    int GetSeekerActorNumber() const { return SeekerTeamList.empty() ? 0 : SeekerTeamList.front().ActorNumber; }
    std::set<int> GetAvailableActorNumbers() const;
    std::vector<std::string> GetAllPlayerId() const;
    bool TryGetActorNumber(const std::string& playerId, int& actorNumber) const;
    static PlayerTeamInfo* TryGetPlayerByPlayerId(std::vector<PlayerTeamInfo>& list, const std::string& playerId);
    static PlayerTeamInfo* TryGetPlayerByActorNumber(std::vector<PlayerTeamInfo>& list, int actorNumber);
    bool TryGetPlayerAndTeam(int actorNumber, PlayerTeamInfo*& player, Team::PlayerTeam& team);
    bool IsPlayerExistByActorNumber(int actorNumber, Team::PlayerTeam& team) const;
    bool IsPlayerExistByPlayerId(const std::string& playerId, Team::PlayerTeam& team) const;
    // Every player not ready and the ready-to-start flag clear (the caller reopens the room).
    void SetAllPlayersNotReady();
    bool RemoveActorNumber(int actorNumber);
    // Every entry, seekers first.
    std::vector<PlayerTeamInfo*> AllPlayers();
};

// Kept by each client, never sent: the paused players, as two parallel lists.
struct PauseInfo {
    std::vector<std::string> PausedPlayerIds;
    std::vector<int> PausedActorNumbers;

    bool Contains(const std::string& playerId) const;
    bool Contains(int actorNumber) const;
    void AddPausePlayer(const std::string& playerId, int actorNumber);
    bool RemovePausePlayer(const std::string& playerId);
    bool RemovePausePlayer(int actorNumber);
    void RemovePausePlayerAt(std::size_t index);
};

// Event 101: a non-master player asks the master to change its ready flag.
class SetPlayerReadyData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.NetworkMatch.RavoDuzazMatchController+SetPlayerReadyData";
    SetPlayerReadyData() = default;
    SetPlayerReadyData(std::string playerId, int actorNumber, bool isPlayerReady);
    SetPlayerReadyData(Utilities::Guid id, Utilities::DateTime time, std::string playerId, int actorNumber,
                       bool isPlayerReady);

    std::string PlayerId;
    int ActorNumber = 0;
    bool IsPlayerReady = false;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;
    static std::optional<SetPlayerReadyData> Read(std::string_view text);

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("PlayerId", PlayerId);
        v("ActorNumber", ActorNumber);
        v("IsPlayerReady", IsPlayerReady);
    }
};

// A player's pick of a side; part of the room protocol, sent and read by nothing in this game.
class PickPlayerTeamData final : public GameMode::BaseNetworkData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.NetworkMatch.RavoDuzazMatchController+PickPlayerTeamData";
    PickPlayerTeamData() = default;
    PickPlayerTeamData(std::string playerId, int actorNumber, Team::PlayerTeam team);
    PickPlayerTeamData(Utilities::Guid id, Utilities::DateTime time, std::string playerId, int actorNumber,
                       Team::PlayerTeam team);

    std::string PlayerId;
    int ActorNumber = 0;
    Team::PlayerTeam PickedPlayerTeam = Team::PlayerTeam::None;

    std::string_view TypeName() const override { return kTypeName; }
    bool TrySerialize(std::string& text) const override;
    std::string GetInfo() const override;

    template <class V>
    void Members(V& v) {
        BaseNetworkData::Members(v);
        v("PlayerId", PlayerId);
        v("ActorNumber", ActorNumber);
        v("PickedPlayerTeam", PickedPlayerTeam);
    }
};

}  // namespace Korvel::Hushling::NetworkMatch
