#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/ResponseEnvelope.h"

namespace Korvel::Services::Backend {

class BackendDatabase;
struct BackendContext;

// Reads and writes of the player tables shared by the endpoints. Writers return false when a statement failed
// (a CHECK such as a negative amount included); the caller runs them inside one Transaction and refuses the
// request on false, so nothing of it is kept.
namespace PlayerStore {

struct PlayerRow {
    std::string id;
    std::string name;
    int64_t masterLevel = 0;
    int64_t matchWin = 0;
    int64_t matchLose = 0;
    std::string connectionId;
};

std::optional<PlayerRow> Find(BackendDatabase& database, std::string_view id);
// A new player with the starting wallet, the default equipment owned and equipped in preset "1".
bool Create(BackendContext& context, std::string_view id, std::string_view name);
// A fresh random id for a player (a UUID text); empty when the random source failed.
std::string NewPlayerId();
// Stores the latest hub connection id when it changed; writes nothing otherwise.
bool RememberConnection(BackendDatabase& database, const PlayerRow& player, std::string_view connectionId);
std::string PlayerForSocial(BackendDatabase& database, std::string_view social, std::string_view socialId);

// The answer models, with the keys the game reads.
nlohmann::ordered_json PlayerModel(BackendDatabase& database, const PlayerRow& player);
nlohmann::ordered_json Wallet(BackendDatabase& database, std::string_view playerId);
nlohmann::ordered_json Inventory(BackendDatabase& database, std::string_view playerId);
nlohmann::ordered_json EquipModel(BackendDatabase& database, std::string_view playerId);

int64_t Balance(BackendDatabase& database, std::string_view playerId, std::string_view currency);
// Adds `delta` (negative to spend); false when the balance would go below zero.
bool AddCurrency(BackendDatabase& database, std::string_view playerId, std::string_view currency, int64_t delta);
int64_t OwnedAmount(BackendDatabase& database, std::string_view playerId, std::string_view itemId);
bool AddItem(BackendDatabase& database, std::string_view playerId, std::string_view itemId, int type, int64_t amount);
bool SetSocket(BackendDatabase& database, std::string_view playerId, std::string_view preset, int socket,
               std::string_view itemId);
bool SetFavourites(BackendDatabase& database, std::string_view playerId, std::string_view list,
                   const std::vector<std::string>& itemIds);

// "2026-12-27T19:34:42Z" for Unix seconds.
std::string IsoTime(int64_t unixSeconds);

}  // namespace PlayerStore

// A request the rules refused: HTTP 200, IsSuccess false, the code and the text. Logs the endpoint and the code.
BackendReply Refusal(const BackendContext& context, std::string_view name, std::string_view code,
                     std::string_view text);

}  // namespace Korvel::Services::Backend
