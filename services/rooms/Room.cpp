/*
 * One room's authoritative state: its players, master client, properties and networked objects.
 * Requests enter through Handle, which checks that the sender is active and passes each kind to
 * its own method; that method checks rights and limits, changes the state and broadcasts the
 * result through the outbox. Join, Leave and ExpireInactive change the membership, with CanJoin to
 * be asked before Join. A master of 0 means that nobody is active, and an object owner of 0 marks
 * an object of the room, which the current master controls.
 */
#include "services/rooms/Room.h"

#include "platform/rooms/wire/Codec.h"

namespace Korvel::Services::Rooms {

using namespace Korvel::Platform::Rooms;

namespace {

// Counts the keys and the string values; values of other types add nothing and are bounded by the
// number of properties alone. {"map": "abc", "n": 5} counts 3 + 3 + 1 = 7.
std::size_t BytesOf(const Wire::Properties& props) {
    std::size_t total = 0;
    for (const auto& [key, value] : props) {
        total += key.size();
        if (auto* s = std::get_if<std::string>(&value)) {
            total += s->size();
        }
    }
    return total;
}

// Applies a set atomically: either every entry or none (when a limit would be passed).
bool Merge(Wire::Properties& target, const Wire::Properties& set, const RoomLimits& limits) {
    // The work is done on a copy, so a refusal leaves the target untouched. A null value deletes
    // its key, and deleting an absent key does nothing.
    Wire::Properties merged = target;
    for (const auto& [key, value] : set) {
        if (IsNull(value)) {
            merged.erase(key);
        } else {
            merged[key] = value;
        }
    }
    // The limits apply to the merged result, not to the set: with a limit of 3 and three
    // properties present, a set that deletes one and adds one still passes.
    if (merged.size() > limits.maxProperties || BytesOf(merged) > limits.maxPropertyBytes) {
        return false;
    }
    target = std::move(merged);
    return true;
}

// Template names become asset addresses on every client: printable ASCII, no parent steps, not absolute.
bool IsSafeTemplateName(const std::string& name) {
    // ".." is refused anywhere, even inside a name such as "a..b". A slash further in is allowed,
    // so "props/crate" passes.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find("..") != std::string::npos) {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7E || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

bool IsMethodName(const std::string& name) {
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '_')) {
            return false;
        }
    }
    // An empty name passes the loop without a look, so it is refused here.
    return !name.empty();
}

}  // namespace

// The outbox is kept as a pointer and has to outlive the room.
Room::Room(std::string name, const Wire::RoomOptions& options, RoomLimits limits, RoomOutbox& out,
           Wire::LogFunction log)
    : name(std::move(name)), options(options), limits(limits), out(&out), log(std::move(log)) {}

Wire::ErrorCode Room::CanJoin(const std::string& userId) const {
    // Known users are looked up before the open and full checks, so an inactive player can come
    // back to a closed or full room. With maxPlayers 2, one active and one inactive player, a
    // stranger gets RoomFull while the inactive player gets Ok.
    for (const auto& [actor, p] : players) {
        if (p.userId == userId) {
            return p.inactive ? ErrorCode::Ok : ErrorCode::UserAlreadyJoined;
        }
    }
    if (!options.isOpen) {
        return ErrorCode::RoomClosed;
    }
    if (options.maxPlayers != 0 && players.size() >= options.maxPlayers) {
        return ErrorCode::RoomFull;  // inactive players hold their places
    }
    // Actor numbers are not handed out twice, so a long-lived room can run out of them even with
    // places free.
    if (nextActor > kMaxActorNumber) {
        return ErrorCode::RoomFull;
    }
    return ErrorCode::Ok;
}

// Expects that CanJoin has just answered Ok and repeats none of its checks: a user who is still
// active would get a second actor number here. A returning player keeps the old number, properties
// and objects.
std::int32_t Room::Join(Wire::PeerId peer, const std::string& userId, bool created, double serverTime) {
    Player* player = nullptr;
    bool rejoined = false;
    for (auto& [actor, p] : players) {
        if (p.userId == userId && p.inactive) {
            player = &p;
            rejoined = true;
        }
    }
    if (!player) {
        const std::int32_t actor = nextActor++;
        player = &players[actor];
        player->actor = actor;
        player->userId = userId;
    }
    player->peer = peer;
    player->inactive = false;
    if (master == 0) {
        master = player->actor;  // the creator, or the first to come back to a room with nobody active
    }

    Msg::RoomJoined joined;
    joined.created = created;
    joined.name = name;
    joined.options = options;
    joined.properties = properties;
    // The joiner is in the map already, so the list includes it.
    for (const auto& [actor, p] : players) {
        joined.players.push_back({actor, p.inactive, p.properties});
    }
    joined.masterActor = master;
    joined.localActor = player->actor;
    joined.serverTime = serverTime;
    // The high-water marks tell the client which view ids are used up. OnInstantiate refuses ids
    // at or below them, so a returning player has to continue above its own mark, and a master
    // above the room's.
    joined.roomViewHighWater = roomViewHighWater;
    if (auto high = playerViewHighWater.find(player->actor); high != playerViewHighWater.end()) {
        joined.localViewHighWater = high->second;
    }
    // The joiner gets the room first and then its objects in the order of their creation; the
    // others hear of the player after that. The objects refer to owners that the joiner learns of
    // from the first message.
    SendTo(*player, joined);
    for (const auto& object : objects) {
        SendTo(*player, object);
    }
    Msg::PlayerEntered entered;
    entered.player = {player->actor, false, player->properties};
    entered.rejoined = rejoined;
    Broadcast(entered, player->actor);
    return player->actor;
}

void Room::Leave(std::int32_t actor, bool forGood, double now) {
    auto it = players.find(actor);
    // An unknown or already inactive actor is ignored, so reporting the same departure twice is
    // harmless and does not restart the waiting time.
    if (it == players.end() || it->second.inactive) {
        return;
    }
    Player& player = it->second;
    if (forGood || options.playerTtlMs == 0) {
        RemoveForGood(actor);
        return;
    }
    // The player is marked inactive before the new master is chosen and before the broadcast, so
    // it can neither become master nor be sent its own departure. Its entry keeps its place and
    // properties until it returns or ExpireInactive removes it.
    player.inactive = true;
    player.peer = 0;
    player.inactiveSince = now;
    // A newMaster of 0 tells clients that the master stays. It would also be 0 when nobody active
    // is left, but then the broadcast has no recipients.
    Msg::PlayerLeft left{actor, true, 0};
    if (master == actor) {
        master = LowestActive(actor);
        left.newMaster = master;
    }
    Broadcast(left);
}

void Room::ExpireInactive(double now) {
    // The actors are collected first because RemoveForGood erases from the map being walked. Times
    // are in seconds and the limit in milliseconds: with playerTtlMs 5000, a player inactive since
    // 10.0 is removed at 15.0.
    std::vector<std::int32_t> expired;
    for (const auto& [actor, p] : players) {
        if (p.inactive && (now - p.inactiveSince) * 1000.0 >= options.playerTtlMs) {
            expired.push_back(actor);
        }
    }
    for (std::int32_t actor : expired) {
        RemoveForGood(actor);
    }
}

void Room::RemoveForGood(std::int32_t actor) {
    // The player's own objects go first, so that every client has removed them when it hears of the departure.
    for (auto it = objects.begin(); it != objects.end();) {
        // Room objects have owner 0 and stay. Erasing returns the next element, so the iterator
        // advances by itself in the other branch only.
        if (it->owner == actor) {
            Broadcast(Msg::Destroyed{it->viewId}, actor);
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
    // The entry goes before PlayerLeft is sent, so the departed player gets no copy. Its
    // high-water mark can go too: the same user joining later receives a new actor number and with
    // it a new range of view ids.
    players.erase(actor);
    playerViewHighWater.erase(actor);
    Msg::PlayerLeft left{actor, false, 0};
    if (master == actor) {
        master = LowestActive(actor);
        left.newMaster = master;
    }
    Broadcast(left);
}

std::int32_t Room::LowestActive(std::int32_t except) const {
    for (const auto& [actor, p] : players) {
        if (actor != except && !p.inactive) {
            return actor;
        }
    }
    // With no active player left the room has no master; the next Join sees the 0 and makes the
    // joiner master.
    return 0;
}

void Room::Handle(std::int32_t actor, const Wire::Message& message) {
    auto it = players.find(actor);
    // Messages still arriving from a player who has left or gone inactive are dropped without an
    // answer.
    if (it == players.end() || it->second.inactive) {
        return;
    }
    Player& sender = it->second;
    // The branch is chosen at compile time for each message type. A type without a branch still
    // compiles and is refused at run time, so a new room request needs its own branch here.
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Msg::SetProperties>) {
                OnSetProperties(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::RaiseEvent>) {
                OnRaiseEvent(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::CallMethod>) {
                OnCallMethod(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::Instantiate>) {
                OnInstantiate(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::Destroy>) {
                OnDestroy(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::Stream>) {
                OnStream(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::SetMasterClient>) {
                OnSetMasterClient(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::CloseConnection>) {
                OnCloseConnection(sender, m);
            } else if constexpr (std::is_same_v<T, Msg::SetRoomFlags>) {
                OnSetRoomFlags(sender, m);
            } else {
                Refuse(sender, T::kType, ErrorCode::NotAllowedInState, "not a room request");
            }
        },
        message);
}

void Room::OnSetProperties(Player& sender, const Msg::SetProperties& m) {
    // Actor 0 addresses the room's own properties; another number has to be the sender's. A
    // refusal changes nothing and is not broadcast.
    if (m.actor == 0) {
        if (sender.actor != master) {
            return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "only the master client sets room properties");
        }
        if (!Merge(properties, m.properties, limits)) {
            return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "room properties over their limit");
        }
    } else {
        if (m.actor != sender.actor) {
            return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "a player sets only its own properties");
        }
        if (!Merge(sender.properties, m.properties, limits)) {
            return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "player properties over their limit");
        }
    }
    // Every entry of the set goes to every member, the setter included, in the room's one order.
    Broadcast(Msg::PropertiesChanged{m.actor, sender.actor, m.properties});
}

void Room::OnRaiseEvent(Player& sender, const Msg::RaiseEvent& m) {
    const Msg::EventRaised event{m.code, sender.actor, m.content};
    // All includes the sender. Other receiver groups go to the master alone, which may be the
    // sender itself, and the event is dropped silently when there is no active master.
    if (m.receivers == ReceiverGroup::All) {
        return Broadcast(event);
    }
    auto target = players.find(master);
    if (target != players.end() && !target->second.inactive) {
        SendTo(target->second, event);
    }
}

void Room::OnCallMethod(Player& sender, const Msg::CallMethod& m) {
    if (!IsMethodName(m.method)) {
        return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "method names are letters, digits and '_'");
    }
    // The object must exist here, since the room resolves no methods itself and could not
    // otherwise tell a call for a view already destroyed.
    if (!FindObject(m.viewId)) {
        return Refuse(sender, m.kType, ErrorCode::ViewMissing, "no view " + std::to_string(m.viewId));
    }
    // The caller ran it already; the others run it on arrival.
    Broadcast(Msg::MethodCalled{sender.actor, m.viewId, m.method, m.argument}, sender.actor);
}

void Room::OnInstantiate(Player& sender, const Msg::Instantiate& m) {
    if (!IsSafeTemplateName(m.templateName)) {
        return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "unsafe template name");
    }
    if (objects.size() >= limits.maxObjects) {
        return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "too many networked objects in the room");
    }
    if (m.roomObject) {
        if (sender.actor != master) {
            return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "only the master client creates room objects");
        }
        // Room objects use ids below kViewIdsPerActor, which the players' ranges start above. Ids
        // have to rise: after 7, both 7 and 5 are refused, even if 5 was never used.
        if (m.viewId <= roomViewHighWater || m.viewId >= kViewIdsPerActor) {
            return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "room view id out of range or reused");
        }
        roomViewHighWater = m.viewId;
    } else {
        // Gives each actor a block of ids of its own. If a block held 1000, actor 2 could use 2001
        // to 2999, and after 2005 nothing below 2006. A first request finds a mark of 0, which is
        // why the larger of base and mark is taken. Marks survive OnDestroy, so a late message for
        // a destroyed view cannot reach a newer object.
        const std::int32_t base = sender.actor * kViewIdsPerActor;
        std::int32_t& high = playerViewHighWater[sender.actor];
        if (m.viewId <= std::max(base, high) || m.viewId >= base + kViewIdsPerActor) {
            return Refuse(sender, m.kType, ErrorCode::InvalidRequest, "view id out of the player's range or reused");
        }
        high = m.viewId;
    }
    Msg::Instantiated object{m.viewId, m.roomObject ? 0 : sender.actor, m.templateName, m.position, m.rotation, m.group,
                             m.data};
    // Kept so that Join can replay the object to players who come later.
    objects.push_back(object);
    Broadcast(object, sender.actor);  // the creator made its copy already
}

void Room::OnDestroy(Player& sender, const Msg::Destroy& m) {
    auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.viewId == m.viewId; });
    if (it == objects.end()) {
        return Refuse(sender, m.kType, ErrorCode::ViewMissing, "no view " + std::to_string(m.viewId));
    }
    // A room object's owner of 0 matches no player, so its destruction is left to the master, who
    // may also destroy players' objects.
    if (it->owner != sender.actor && sender.actor != master) {
        return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "only the owner or the master destroys a view");
    }
    objects.erase(it);
    Broadcast(Msg::Destroyed{m.viewId}, sender.actor);
}

void Room::OnStream(Player& sender, const Msg::Stream& m) {
    const Msg::Instantiated* object = FindObject(m.viewId);
    if (!object || !Controls(sender, *object)) {
        // Unreliable traffic is never answered; a stale stream after a hand-over is normal.
        WriteLog(log, LogLevel::Debug, "dropped a stream for view " + std::to_string(m.viewId));
        return;
    }
    // The state is relayed and not stored: a later joiner gets the object with its creation
    // position until the next stream arrives.
    Broadcast(Msg::StreamUpdate{sender.actor, m.viewId, m.sequence, m.state}, sender.actor);
}

void Room::OnSetMasterClient(Player& sender, const Msg::SetMasterClient& m) {
    if (sender.actor != master) {
        return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "only the master client hands over");
    }
    auto target = players.find(m.actor);
    if (target == players.end() || target->second.inactive) {
        return Refuse(sender, m.kType, ErrorCode::PlayerMissing, "no active player " + std::to_string(m.actor));
    }
    // Control of the room objects moves with this assignment, since Controls compares against
    // master. The old master is told along with the others.
    master = m.actor;
    Broadcast(Msg::MasterSwitched{master});
}

void Room::OnCloseConnection(Player& sender, const Msg::CloseConnection& m) {
    if (sender.actor != master) {
        return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "only the master client closes connections");
    }
    auto target = players.find(m.actor);
    if (target == players.end() || target->second.inactive || m.actor == sender.actor) {
        return Refuse(sender, m.kType, ErrorCode::PlayerMissing, "no other active player " + std::to_string(m.actor));
    }
    // The peer is copied out before RemoveForGood erases the player it belongs to. A later Leave
    // for the closed connection finds no entry and does nothing.
    const PeerId peer = target->second.peer;
    RemoveForGood(m.actor);
    out->Close(peer, DisconnectCause::DisconnectByServer, "closed by the master client");
}

void Room::OnSetRoomFlags(Player& sender, const Msg::SetRoomFlags& m) {
    if (sender.actor != master) {
        return Refuse(sender, m.kType, ErrorCode::NotAuthorised, "only the master client opens or closes the room");
    }
    // Nothing is broadcast here. CanJoin applies isOpen to newcomers from now on, and the changed
    // options reach clients in their next RoomJoined.
    options.isOpen = m.isOpen;
    options.isVisible = m.isVisible;
}

bool Room::Controls(const Player& player, const Msg::Instantiated& object) const {
    // The master has no control over the objects of other players, although OnDestroy lets it
    // remove them.
    return object.owner == 0 ? player.actor == master : object.owner == player.actor;
}

// The pointer goes into the object list, so it must not be kept across a change to that list.
Msg::Instantiated* Room::FindObject(std::int32_t viewId) {
    auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o.viewId == viewId; });
    return it == objects.end() ? nullptr : &*it;
}

void Room::Broadcast(const Wire::Message& message, std::int32_t except) {
    // The message is encoded once and the same bytes go to the whole list. recipients is a member
    // reused between calls to spare an allocation, so it has to be cleared before it is filled.
    const auto bytes = Encode(message);
    const Channel channel = ChannelOf(TypeOf(message));
    recipients.clear();
    for (const auto& [actor, p] : players) {
        if (actor != except && !p.inactive) {
            recipients.push_back(p.peer);
        }
    }
    out->BroadcastBytes(recipients, channel, bytes);
}

void Room::SendTo(const Player& player, const Wire::Message& message) {
    // Does not check for inactivity: an inactive player's peer is 0, so callers pass active
    // players.
    out->SendBytes(player.peer, ChannelOf(TypeOf(message)), Encode(message));
}

void Room::Refuse(const Player& player, MessageType op, ErrorCode code, const std::string& why) {
    out->Refuse(player.peer, op, code, why);
}

}  // namespace Korvel::Services::Rooms
