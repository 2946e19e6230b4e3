#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/backend/HubSettings.h"

namespace Korvel::Services::Backend {

class MatchmakingPush;
class Deployment;

enum class BackendLogLevel { Debug, Info, Warning, Error };
// Receives the server's log lines, one at a time, from the server's threads. Lines never carry passwords, tokens or
// form values.
using BackendLogger = std::function<void(BackendLogLevel, std::string_view)>;

// The access password of the local deployment, which the game sends with its token request. A deployment
// setting: a real deployment passes its own through BackendSettings::accessPassword.
inline constexpr std::string_view kLocalAccessPassword = "LOCAL_DEPLOYKEY";
// The game's title, sent as both the credential and the user name of the token request.
inline constexpr std::string_view kGameCredential = "Peekaroo";

// Everything the backend server is started with. Plain data, copied by the server.
struct BackendSettings {
    // Address to listen on; the local service stack only ever binds the loopback address.
    std::string bindAddress = "127.0.0.1";
    // TCP port; 0 picks a free one (BackendServer::Port tells which).
    uint16_t port = 0;
    // Folder of the SQLite database (created when missing; the database runs in WAL mode). Empty: an in-memory
    // database that ends with the server, for tests.
    std::string dataFolder;

    // Secret compared (in constant time) with the "Password" field of create-token. Never logged.
    std::string accessPassword = std::string(kLocalAccessPassword);
    std::string credential = std::string(kGameCredential);
    std::string username = std::string(kGameCredential);
    // How long an issued API token is accepted, in seconds.
    int64_t tokenLifetimeSeconds = 24 * 60 * 60;
    // How often expired tokens are deleted (they are refused from their expiry on either way).
    double tokenPurgeSeconds = 60.0;

    // Limits on one request: larger bodies are answered 413, larger header blocks 431; both close the connection.
    size_t maxBodyBytes = 1024 * 1024;
    size_t maxHeaderBytes = 16 * 1024;
    // A connection that sends no complete request for this many seconds is closed.
    double idleTimeoutSeconds = 30.0;
    // Threads serving the HTTP connections; 0: one per core, up to 4. Requests are answered, and the database
    // written, one at a time on one strand of them whatever this is.
    unsigned ioThreads = 0;
    // Open connections served at once. From three quarters of it on, a connection waiting for a request header
    // is closed after busyIdleTimeoutSeconds instead; at the cap, a new connection takes the place of the one that
    // has waited longest for a header, when that wait is at least busyIdleTimeoutSeconds, and is otherwise
    // answered 503. Idle sockets, however many, then cannot keep a request from an answer.
    size_t maxConnections = 256;
    double busyIdleTimeoutSeconds = 2.0;

    // The game-data document (JSON) that prices, rates, reroll costs, items, default equipment, name rules and room
    // sizes are read from. `gameDataText`, when set, is the document itself; otherwise `gameDataPath` names the
    // file; when both are empty, "hushling-gamedata.json" in the folder named by the environment variable
    // HUSHLING_DATA, else the repository's data folder. A document that cannot be read keeps the server from starting.
    std::string gameDataText;
    std::string gameDataPath;
    // Requests whose "client_version" header is below this dotted version (or absent) are refused with "1000007";
    // empty: every version is served.
    std::string minimumClientVersion;
    // What a new player starts with, by currency id; the wallet always carries all five currencies.
    std::map<std::string, int64_t> startingWallet = {
        {"Gold", 1000}, {"Gem", 100}, {"CharacterTicket", 0}, {"WeaponTicket", 0}, {"Guarantee", 0}};
    // Uses of each default booster a new player owns.
    int64_t startingBoosterAmount = 5;
    // Seed of the loot-box draws; empty: from the system's random source. Tests set it for repeatable draws.
    std::optional<uint64_t> randomSeed;
    // Also receives each group the match queue forms (the hub always does), on the server thread. Null: the hub only.
    std::shared_ptr<MatchmakingPush> matchmakingPush;
    // How often the server looks at the match queue for players who have waited long enough.
    double queueSweepSeconds = 1.0;
    // How long the score reports of one match wait, from its first report, for more than half of its players to
    // report the same result; what still waits then is refused.
    double matchSettleSeconds = 5.0;
    // The push hub served on the same port (its own connection limit; never closed as idle while it pings).
    HubSettings hub;
    // The remote configuration and data documents served on the same port; null: none.
    std::shared_ptr<Deployment> deployment;

    // Seconds since the Unix epoch; empty: the system clock. Tests set it to move time without waiting.
    std::function<int64_t()> clock;
    BackendLogger logger;
    // Lines below this level are not made at all; one line per request is at Debug.
    BackendLogLevel logLevel = BackendLogLevel::Info;
};

}  // namespace Korvel::Services::Backend
