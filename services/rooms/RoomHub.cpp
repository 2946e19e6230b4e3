/*
 * Holds what the workers share and lets several threads use it at once. A room lookup goes through
 * the directory lock and comes back with the room's own lock held, so no removal can slip in
 * before the caller acts. Mail passes between workers in a vector guarded by a mutex, with an
 * atomic flag so that an empty inbox costs no lock. The two admission counts are claimed and given
 * back in pairs by the worker that has the connection.
 */
#include "services/rooms/RoomHub.h"

namespace Korvel::Services::Rooms {

ServerStats& ServerStats::operator+=(const ServerStats& other) {
    messagesIn += other.messagesIn;
    messagesOut += other.messagesOut;
    refusedMalformed += other.refusedMalformed;
    refusedRequests += other.refusedRequests;
    refusedHandshakes += other.refusedHandshakes;
    return *this;
}

void Mailbox::Post(Mail mail) {
    {
        std::lock_guard lock(mutex);
        items.push_back(std::move(mail));
        pending.store(true);
    }
    // The mail is in place before sleeping is read, so a worker that sets sleeping and then checks
    // Pending cannot miss it. The exchange lets just one of several posters call wake.
    if (sleeping.load() && sleeping.exchange(false) && wake) {
        wake();
    }
}

bool Mailbox::Take(std::vector<Mail>& out) {
    out.clear();
    if (!pending.load()) {
        return false;
    }
    std::lock_guard lock(mutex);
    out.swap(items);
    pending.store(false);
    return !out.empty();
}

RoomHub::RoomHub(ServerSettings settings, std::function<double()> clock, std::size_t workers)
    : settings(std::move(settings)), clock(std::move(clock)) {
    for (std::size_t i = 0; i < workers; ++i) {
        mailboxes.push_back(std::make_unique<Mailbox>());
    }
    // The parameter clock has been moved from by now, so the member is named through this.
    epoch = this->clock();
}

RoomHub::Found RoomHub::FindOrCreate(const std::string& key, bool mayCreate,
                                     const std::function<std::unique_ptr<Room>()>& make,
                                     std::unique_lock<std::mutex>& lock) {
    Found found;
    std::lock_guard directory(directoryMutex);
    auto it = rooms.find(key);
    if (it != rooms.end()) {
        found.existed = true;
        found.slot = it->second;
    } else if (mayCreate) {
        // With maxRooms 2 and two rooms open, a third name gives full, a null slot and nothing
        // locked, while the two existing names are still found.
        if (rooms.size() >= settings.maxRooms) {
            found.full = true;
            return found;
        }
        if (rooms.empty()) {
            epoch = clock();  // no room open: the shared clock restarts so its values stay small
        }
        found.slot = std::make_shared<RoomSlot>();
        found.slot->key = key;
        found.slot->room = make();
        found.created = true;
        rooms.emplace(key, found.slot);
    }
    if (found.slot) {
        // Taken before the directory lock is let go, so nobody removes the room in between.
        lock = std::unique_lock(found.slot->mutex);
    }
    return found;
}

// The caller saw the room empty before it let the room's lock go, and someone may have joined
// since, so this is checked again under both locks.
void RoomHub::RemoveIfEmpty(const std::shared_ptr<RoomSlot>& slot) {
    std::lock_guard directory(directoryMutex);
    std::lock_guard room(slot->mutex);
    if (slot->removed || !slot->room->Empty()) {
        return;
    }
    slot->removed = true;
    auto it = rooms.find(slot->key);
    if (it != rooms.end() && it->second == slot) {
        rooms.erase(it);
    }
}

void RoomHub::Clear() {
    std::lock_guard directory(directoryMutex);
    for (auto& [key, slot] : rooms) {
        std::lock_guard room(slot->mutex);
        slot->removed = true;
    }
    rooms.clear();
}

std::size_t RoomHub::RoomCount() const {
    std::lock_guard directory(directoryMutex);
    return rooms.size();
}

const Room* RoomHub::FindRoom(const std::string& key) const {
    std::lock_guard directory(directoryMutex);
    auto it = rooms.find(key);
    return it == rooms.end() ? nullptr : it->second->room.get();
}

bool RoomHub::AdmitWelcome() {
    // Adding first makes the claim atomic: with a limit of 4000, the claim that reads 3999 passes
    // and the next one reads 4000 and is undone.
    if (welcomed.fetch_add(1) >= settings.maxConnections) {
        welcomed.fetch_sub(1);
        return false;
    }
    return true;
}

void RoomHub::ReleaseWelcome() {
    welcomed.fetch_sub(1);
}

bool RoomHub::AdmitHandshake(std::uint64_t source) {
    std::lock_guard lock(handshakeMutex);
    std::size_t& count = handshakes[source];
    if (count >= settings.maxHandshakesPerSource) {
        // With a limit of 0 the lookup above has just made this entry; without the erase every
        // refused source would leave one behind.
        if (count == 0) {
            handshakes.erase(source);
        }
        return false;
    }
    ++count;
    return true;
}

void RoomHub::ReleaseHandshake(std::uint64_t source) {
    std::lock_guard lock(handshakeMutex);
    auto it = handshakes.find(source);
    if (it != handshakes.end() && --it->second == 0) {
        handshakes.erase(it);
    }
}

}  // namespace Korvel::Services::Rooms
