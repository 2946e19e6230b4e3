/*
 * Searches and edits the players in the room record's two team lists, keeps paused ids and actor
 * numbers in step, and turns the room messages into JSON. Whole-room searches go through seekers
 * before hiders, so the first match in that order wins. Returned player pointers lead into the
 * vectors, and adding or removing a player can leave them dangling. Edits touch only the local
 * copy; sharing them with the room is the caller's job.
 */
#include "game/multiplayer/network/RoomRecords.h"

#include <algorithm>

#include "game/core/utilities/JsonHelper.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::NetworkMatch {

using Team::PlayerTeam;

// Goes by the flag stored in the record and does not ask the room service. The result is null when
// no entry carries the flag, as in an empty room.
const PlayerTeamInfo* RoomInfo::GetMasterClient() const {
    for (const auto* list : {&SeekerTeamList, &HiderTeamList})
        for (const auto& player : *list)
            if (player.IsMasterClient)
                return &player;
    Engine::Log::Info("Cannot find master client actor number");
    return nullptr;
}

int RoomInfo::GetMasterClientActorNumber() const {
    if (const PlayerTeamInfo* master = GetMasterClient())
        return master->ActorNumber;
    Engine::Log::Info("Cannot find master client actor number");
    // Missing is -1 here, whereas GetSeekerActorNumber() returns 0 for an empty seeker list, so
    // the two results need different tests.
    return -1;
}

// The set sorts the numbers and merges repeats, so its size can be below GetPlayerCount(). Seekers
// {3} and hiders {1, 2} give {1, 2, 3}.
std::set<int> RoomInfo::GetAvailableActorNumbers() const {
    std::set<int> actors;
    for (const auto* list : {&SeekerTeamList, &HiderTeamList})
        for (const auto& player : *list)
            actors.insert(player.ActorNumber);
    return actors;
}

// Keeps list order and repeats. With seeker actor 3 and hiders 1 and 2, the ids come in the order
// 3, 1, 2, so do not pair them by index with the sorted actor set.
std::vector<std::string> RoomInfo::GetAllPlayerId() const {
    std::vector<std::string> ids;
    for (const auto* list : {&SeekerTeamList, &HiderTeamList})
        for (const auto& player : *list)
            ids.push_back(player.PlayerId);
    return ids;
}

bool RoomInfo::TryGetActorNumber(const std::string& playerId, int& actorNumber) const {
    for (const auto* list : {&SeekerTeamList, &HiderTeamList})
        for (const auto& player : *list)
            if (player.PlayerId == playerId) {
                actorNumber = player.ActorNumber;
                return true;
            }
    // The output is written on failure too, so a caller never sees the number it passed in.
    actorNumber = -1;
    return false;
}

PlayerTeamInfo* RoomInfo::TryGetPlayerByPlayerId(std::vector<PlayerTeamInfo>& list, const std::string& playerId) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.PlayerId == playerId; });
    return it == list.end() ? nullptr : &*it;
}

// Searches just the list it is given; TryGetPlayerAndTeam() relies on that to learn the team from
// which list had the hit.
PlayerTeamInfo* RoomInfo::TryGetPlayerByActorNumber(std::vector<PlayerTeamInfo>& list, int actorNumber) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.ActorNumber == actorNumber; });
    return it == list.end() ? nullptr : &*it;
}

bool RoomInfo::TryGetPlayerAndTeam(int actorNumber, PlayerTeamInfo*& player, PlayerTeam& team) {
    // The assignment inside the condition also sets the output. If both searches miss, the second
    // one leaves player null, so false always comes with a null player and team None.
    if ((player = TryGetPlayerByActorNumber(SeekerTeamList, actorNumber)) != nullptr) {
        team = PlayerTeam::Seeker;
        return true;
    }
    if ((player = TryGetPlayerByActorNumber(HiderTeamList, actorNumber)) != nullptr) {
        team = PlayerTeam::Hider;
        return true;
    }
    team = PlayerTeam::None;
    return false;
}

bool RoomInfo::IsPlayerExistByActorNumber(int actorNumber, PlayerTeam& team) const {
    PlayerTeamInfo* player = nullptr;
    // The cast lets a const query reuse the writable search. This holds only while
    // TryGetPlayerAndTeam() reads the lists without changing them.
    return const_cast<RoomInfo*>(this)->TryGetPlayerAndTeam(actorNumber, player, team);
}

bool RoomInfo::IsPlayerExistByPlayerId(const std::string& playerId, PlayerTeam& team) const {
    auto& self = const_cast<RoomInfo&>(*this);
    if (TryGetPlayerByPlayerId(self.SeekerTeamList, playerId) != nullptr) {
        team = PlayerTeam::Seeker;
        return true;
    }
    if (TryGetPlayerByPlayerId(self.HiderTeamList, playerId) != nullptr) {
        team = PlayerTeam::Hider;
        return true;
    }
    team = PlayerTeam::None;
    return false;
}

void RoomInfo::SetAllPlayersNotReady() {
    for (auto* list : {&SeekerTeamList, &HiderTeamList})
        for (auto& player : *list)
            player.IsReady = false;
    // The ready-to-start flag depends on the players' ready flags, so it is cleared with them.
    // IsMatchStarted, IsSeekerSelected and ForceStartMatch keep their values.
    isMatchReadyToStart = false;
}

bool RoomInfo::RemoveActorNumber(int actorNumber) {
    for (auto* list : {&SeekerTeamList, &HiderTeamList}) {
        auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.ActorNumber == actorNumber; });
        if (it != list->end()) {
            list->erase(it);
            // Returning at once matters because erase invalidates the iterator. At most one entry
            // goes, and if it was the master, no other player is given the flag here.
            return true;
        }
    }
    return false;
}

std::vector<PlayerTeamInfo*> RoomInfo::AllPlayers() {
    std::vector<PlayerTeamInfo*> all;
    for (auto* list : {&SeekerTeamList, &HiderTeamList})
        for (auto& player : *list)
            all.push_back(&player);
    return all;
}

bool PauseInfo::Contains(const std::string& playerId) const {
    return std::find(PausedPlayerIds.begin(), PausedPlayerIds.end(), playerId) != PausedPlayerIds.end();
}

bool PauseInfo::Contains(int actorNumber) const {
    return std::find(PausedActorNumbers.begin(), PausedActorNumbers.end(), actorNumber) != PausedActorNumbers.end();
}

void PauseInfo::AddPausePlayer(const std::string& playerId, int actorNumber) {
    // Only the id is compared. Adding a known id with a new actor number is refused, and the old
    // number stays.
    if (Contains(playerId)) {
        Engine::Log::Error("Cannot AddPausePlayer() because already existing: " + playerId);
        return;
    }
    PausedPlayerIds.push_back(playerId);
    PausedActorNumbers.push_back(actorNumber);
}

bool PauseInfo::RemovePausePlayer(const std::string& playerId) {
    auto it = std::find(PausedPlayerIds.begin(), PausedPlayerIds.end(), playerId);
    if (it == PausedPlayerIds.end())
        return false;
    // The position in one list selects the partner in the other. With ids {a, b} and actors {4,
    // 7}, removing a erases index 0 from both and leaves {b} and {7}.
    RemovePausePlayerAt(static_cast<std::size_t>(it - PausedPlayerIds.begin()));
    return true;
}

bool PauseInfo::RemovePausePlayer(int actorNumber) {
    auto it = std::find(PausedActorNumbers.begin(), PausedActorNumbers.end(), actorNumber);
    if (it == PausedActorNumbers.end())
        return false;
    RemovePausePlayerAt(static_cast<std::size_t>(it - PausedActorNumbers.begin()));
    return true;
}

void PauseInfo::RemovePausePlayerAt(std::size_t index) {
    // Each list has its own bounds check, so an index past the end erases nothing instead of being
    // undefined behaviour.
    if (index < PausedPlayerIds.size())
        PausedPlayerIds.erase(PausedPlayerIds.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < PausedActorNumbers.size())
        PausedActorNumbers.erase(PausedActorNumbers.begin() + static_cast<std::ptrdiff_t>(index));
}

SetPlayerReadyData::SetPlayerReadyData(std::string playerId, int actorNumber, bool isPlayerReady)
    : BaseNetworkData(GameMode::NewRecord{}),
      PlayerId(std::move(playerId)),
      ActorNumber(actorNumber),
      IsPlayerReady(isPlayerReady) {}

SetPlayerReadyData::SetPlayerReadyData(Utilities::Guid id, Utilities::DateTime time, std::string playerId,
                                       int actorNumber, bool isPlayerReady)
    : PlayerId(std::move(playerId)), ActorNumber(actorNumber), IsPlayerReady(isPlayerReady) {
    // ID and Time belong to the base class, so they cannot be set in this constructor's
    // initializer list. This overload keeps the values it is given, unlike the one above, which
    // uses the NewRecord tag.
    ID = id;
    Time = time;
}

bool SetPlayerReadyData::TrySerialize(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string SetPlayerReadyData::GetInfo() const {
    return BaseNetworkData::GetInfo() + "PlayerId: " + PlayerId + "\n" + "ActorNumber: " +
           std::to_string(ActorNumber) + "\n" + "IsPlayerReady: " + (IsPlayerReady ? "True" : "False") + "\n";
}

std::optional<SetPlayerReadyData> SetPlayerReadyData::Read(std::string_view text) {
    SetPlayerReadyData record;
    // A failed parse may have filled some fields, so the partial record is dropped and the caller
    // gets nullopt.
    if (!Utilities::JsonHelper::TryDeserialize(text, record))
        return std::nullopt;
    return record;
}

PickPlayerTeamData::PickPlayerTeamData(std::string playerId, int actorNumber, PlayerTeam team)
    : BaseNetworkData(GameMode::NewRecord{}), PlayerId(std::move(playerId)), ActorNumber(actorNumber),
      PickedPlayerTeam(team) {}

PickPlayerTeamData::PickPlayerTeamData(Utilities::Guid id, Utilities::DateTime time, std::string playerId,
                                       int actorNumber, PlayerTeam team)
    : PlayerId(std::move(playerId)), ActorNumber(actorNumber), PickedPlayerTeam(team) {
    ID = id;
    Time = time;
}

bool PickPlayerTeamData::TrySerialize(std::string& text) const {
    // Passing *this from the final class gives the template the concrete type, so the members
    // added here are written along with the base ones.
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

std::string PickPlayerTeamData::GetInfo() const {
    return BaseNetworkData::GetInfo() + "PlayerId: " + PlayerId + "\n" + "ActorNumber: " +
           std::to_string(ActorNumber) + "\n" + "PickedPlayerTeam: " + Team::ToString(PickedPlayerTeam) + "\n";
}

}  // namespace Korvel::Hushling::NetworkMatch
