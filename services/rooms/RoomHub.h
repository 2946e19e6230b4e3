#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rooms/wire/Messages.h"
#include "platform/rooms/wire/RoomLog.h"
#include "platform/rooms/wire/Transport.h"
#include "services/rooms/Room.h"

namespace Korvel::Services::Rooms {

struct ServerSettings {
    std::vector<std::string> appIds;    // the application ids accepted; anything else is refused (invalid app id)
    std::size_t maxConnections = 4000;  // beyond that a Hello is refused (max CCU reached)
    std::size_t maxRooms = 10000;
    double helloTimeoutSeconds = 5;  // a connection that sends no Hello for that long is closed
    double peerTimeoutSeconds = 10;  // no message for that long (clients ping every second): dropped
    // Connections from one address that have not said Hello yet, over every worker. A flood of half-open
    // connections from one source is turned away at once and cannot take the slots of everyone else.
    std::size_t maxHandshakesPerSource = 1024;
    RoomLimits roomLimits;
    Wire::LogFunction log;
};

struct ServerStats {
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;
    std::uint64_t refusedMalformed = 0;   // messages that failed to decode (the peer was closed)
    std::uint64_t refusedRequests = 0;    // well-formed requests refused by the rules
    std::uint64_t refusedHandshakes = 0;  // connections turned away by the per-source handshake limit

    ServerStats& operator+=(const ServerStats& other);
};

// Workers address each other's peers by a server-wide id: the transport's own id with the worker's index in the
// low bits. Transport ids are never reused, so neither are these.
inline constexpr unsigned kWorkerBits = 4;
inline constexpr std::size_t kMaxWorkers = std::size_t{1} << kWorkerBits;
inline Wire::PeerId GlobalPeer(Wire::PeerId local, std::size_t worker) {
    return (local << kWorkerBits) | worker;
}
inline std::size_t WorkerOf(Wire::PeerId global) {
    return static_cast<std::size_t>(global & (kMaxWorkers - 1));
}
inline Wire::PeerId LocalPeer(Wire::PeerId global) {
    return global >> kWorkerBits;
}

// What one worker leaves for another: a message for some of that worker's peers, or the end of one of them.
struct Mail {
    enum class Kind : std::uint8_t { Send, Close };
    Kind kind = Kind::Send;
    std::vector<Wire::PeerId> peers;  // the receiving worker's transport ids
    Wire::Channel channel = Wire::Channel::Reliable;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

// A worker's inbox. Posts from one room arrive in the order the room made them, because a room posts only while
// its lock is held; the owner sends them before anything it sends itself, so every member sees the room's order.
class Mailbox {
public:
    void Post(Mail mail);
    // Moves everything posted so far into out (cleared first), in posting order. False when there was nothing.
    bool Take(std::vector<Mail>& out);
    bool Pending() const { return pending.load(); }

    // A worker about to block on its socket sets this; a post then calls wake (from the posting thread) so mail
    // does not wait for the worker's next datagram.
    void SetWake(std::function<void()> wake) { this->wake = std::move(wake); }
    void SetSleeping(bool value) { sleeping.store(value); }

private:
    std::mutex mutex;
    std::vector<Mail> items;
    std::atomic<bool> pending{false};
    std::atomic<bool> sleeping{false};
    std::function<void()> wake;
};

// One room and the lock its handlers hold. The directory lock is always taken before a room's, never after.
struct RoomSlot {
    std::mutex mutex;
    std::string key;
    std::unique_ptr<Room> room;
    bool removed = false;  // written under both locks
};

// What every worker of one server shares: the room directory, the one clock and its epoch, the connection
// counts and the workers' inboxes.
class RoomHub {
public:
    RoomHub(ServerSettings settings, std::function<double()> clock, std::size_t workers);

    const ServerSettings& Settings() const { return settings; }
    double Now() const { return clock(); }
    double ServerTime() const { return clock() - epoch.load(); }
    std::size_t WorkerCount() const { return mailboxes.size(); }
    Mailbox& MailboxOf(std::size_t worker) { return *mailboxes[worker]; }

    // Finds the room under the directory lock, or makes it with make (created then set) unless maxRooms is
    // reached (null). The returned slot is already locked by `lock`.
    struct Found {
        std::shared_ptr<RoomSlot> slot;
        bool created = false;
        bool existed = false;
        bool full = false;
    };
    Found FindOrCreate(const std::string& key, bool mayCreate, const std::function<std::unique_ptr<Room>()>& make,
                       std::unique_lock<std::mutex>& lock);
    // Removes the room when nobody is in it, active or inactive. The caller holds no room lock.
    void RemoveIfEmpty(const std::shared_ptr<RoomSlot>& slot);
    void Clear();
    std::size_t RoomCount() const;
    // For tests and tools, read while no worker runs.
    const Room* FindRoom(const std::string& key) const;

    // A Hello counts against maxConnections; false when the server is full.
    bool AdmitWelcome();
    void ReleaseWelcome();
    // A new connection counts against its source's handshake limit until it says Hello or goes.
    bool AdmitHandshake(std::uint64_t source);
    void ReleaseHandshake(std::uint64_t source);

private:
    ServerSettings settings;
    std::function<double()> clock;
    std::atomic<double> epoch{0};
    mutable std::mutex directoryMutex;
    std::map<std::string, std::shared_ptr<RoomSlot>> rooms;
    std::atomic<std::size_t> welcomed{0};
    std::mutex handshakeMutex;
    std::unordered_map<std::uint64_t, std::size_t> handshakes;
    std::vector<std::unique_ptr<Mailbox>> mailboxes;
};

}  // namespace Korvel::Services::Rooms
