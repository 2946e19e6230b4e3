#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Services::Backend {

class BackendDatabase;
struct BackendContext;

// The room tables, shared by the room, queue and match endpoints.
namespace RoomStore {

// Room ids are six characters a player can read out and type: capital letters and digits without the look-alikes
// 0/O and 1/I/L.
inline constexpr std::string_view kRoomIdAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr size_t kRoomIdLength = 6;

struct RoomRow {
    std::string id;
    int64_t createdAt = 0;
    std::string hostPlayerId;
    std::string hostName;
    std::string characterId;
    std::string mapId;
    std::string password;
    int64_t masterLevel = 0;
    bool matchStarted = false;
};

// Upper-cases a typed room id; nothing when it cannot be one.
std::optional<std::string> NormaliseRoomId(std::string_view typed);
// A fresh unused room id; empty when the random source failed.
std::string NewRoomId(BackendDatabase& database);
std::optional<RoomRow> Find(BackendDatabase& database, std::string_view roomId);
// Participants in join order.
std::vector<std::string> Participants(BackendDatabase& database, std::string_view roomId);
bool IsParticipant(BackendDatabase& database, std::string_view roomId, std::string_view playerId);
// Inserts the room and its participants (the host first).
bool Create(BackendContext& context, const RoomRow& room, const std::vector<std::string>& participants);
bool AddParticipant(BackendContext& context, std::string_view roomId, std::string_view playerId);
nlohmann::ordered_json RoomModel(BackendDatabase& database, const RoomRow& room);

}  // namespace RoomStore

}  // namespace Korvel::Services::Backend
