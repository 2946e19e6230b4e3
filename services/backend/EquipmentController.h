#pragma once

namespace Korvel::Services::Backend {

class Router;
struct BackendContext;

// The "Equipment", "LootBox" and "Tutorial" endpoints:
// - Equipment/get (PlayerId), equip (PlayerId, PresetNumberStr, SocketType, Id), equip_multiple (PlayerId,
//   PresetNumberStr, SocketTypes, Ids, FavoriteNumberStr, FavoriteIds): every item must be owned and fit its socket
//   by the game data; favourites are owned items, at most the game data's count, no repeats.
// - LootBox/open (Id, PlayerId): pays the box's price and draws its items in one transaction. A draw picks a
//   tier by the box's rates, then an item of that rarity from the campaign's rewards (any reward when none has
//   it); booster tiers give a default booster, two uses for a rare one. An equipment item already owned gives the
//   box's guarantee amount of the Guarantee currency instead.
// - Tutorial/Update (PlayerId, GroupId, Ids as a JSON array of texts): adds the checkpoints to the group.
namespace EquipmentController {
void Register(Router& router, BackendContext& context);
}

}  // namespace Korvel::Services::Backend
