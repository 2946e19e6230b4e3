// The hushling-services program killed with SIGKILL in the middle of a stream of purchases and restarted on its
// data folder: every purchase it answered is there, and each one whole (price paid and item given together).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/Secrets.h"
#include "tests/backend/ApiTestSupport.h"

#ifdef HUSHLING_SERVICES_PROGRAM

// Starts the services program as a child process and talks raw HTTP/1.1 to it over loopback
// sockets, so that a kill hits a real process and real connections. One helper spawns the child
// and learns its port, another sends a request and cuts one reply out of the byte stream, and
// small functions build requests and read players. The shared scenario registers buyers, lets a
// thread per buyer purchase and count the answers, kills the child, then compares those counts
// with what a second child reports from the same folder. Both tests run this scenario and differ
// in the number of buyers.
extern char** environ;

namespace Korvel::Services::Backend::Testing {
namespace {

namespace fs = std::filesystem;

// hushling-services on a data folder, with HUSHLING_DATA pointing at the test's game data; its port read from
// the line it prints. Killed on destruction.
class ServicesProcess {
public:
    ServicesProcess(const std::string& dataFolder, const std::string& gameDataFolder) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {HUSHLING_SERVICES_PROGRAM, "--data", dataFolder, "--rooms-port", "0"};
        // The pointers refer into the strings of args, so args must be complete before this loop
        // and stay untouched until the spawn; envp below depends on environment in the same way.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"HUSHLING_DATA=" + gameDataFolder};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // An inherited HUSHLING_DATA is dropped, since with two entries of that name the child
            // might read the wrong one.
            if (std::string_view(*entry).rfind("HUSHLING_DATA=", 0) != 0) {
                environment.emplace_back(*entry);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 100 ms lets the loop check its deadline even when the child
            // prints nothing.
            pollfd p{out[0], POLLIN, 0};
            char buffer[256];
            if (::poll(&p, 1, 100) > 0) {
                const ssize_t n = ::read(out[0], buffer, sizeof buffer);
                // The parent closed its own write end above, so a child that dies before printing
                // shows up here as end of file instead of using up the 10 seconds.
                if (n <= 0) {
                    break;
                }
                text.append(buffer, static_cast<size_t>(n));
            }
        }
        ::close(out[0]);
        const size_t colon = text.rfind(':', text.find('\n'));
        if (text.rfind("backend http://127.0.0.1:", 0) == 0 && colon != std::string::npos) {
            port = static_cast<uint16_t>(std::stoi(text.substr(colon + 1)));
        }
    }
    ~ServicesProcess() { Kill(); }

    // Waiting for the child after the signal means it has ended when this returns, so a successor
    // can take over the folder. Resetting pid makes a second call, such as the destructor's, do
    // nothing.
    void Kill() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    uint16_t Port() const { return port; }

private:
    pid_t pid = -1;
    uint16_t port = 0;
};

// A blocking keep-alive connection; Exchange answers the body, or nothing once the connection broke.
class Connection {
public:
    explicit Connection(uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            // A failed connect shows up later, as an empty result from Exchange.
            fd = -1;
        }
    }
    ~Connection() {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    // Sends one request, then reads until the buffer holds a whole reply. A reply may arrive in
    // several pieces, and bytes past its end stay in the buffer for the next call.
    std::optional<nlohmann::json> Exchange(const std::string& request) {
        // MSG_NOSIGNAL turns a write to a killed server into an error; SIGPIPE would otherwise end
        // the test program.
        if (fd < 0 || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            return std::nullopt;
        }
        while (true) {
            const size_t headEnd = buffer.find("\r\n\r\n");
            const size_t lengthAt = buffer.find("Content-Length: ");
            // The length must stand before the blank line, so that the same text inside a body is
            // not taken for the header.
            if (headEnd != std::string::npos && lengthAt != std::string::npos && lengthAt < headEnd) {
                const size_t length = std::stoul(buffer.substr(lengthAt + 16));
                // With headEnd at 80 and a length of 50, the reply is complete at 134 bytes, the 4
                // being the blank line's own characters.
                if (buffer.size() >= headEnd + 4 + length) {
                    const std::string body = buffer.substr(headEnd + 4, length);
                    buffer.erase(0, headEnd + 4 + length);
                    return nlohmann::json::parse(body, nullptr, false);
                }
            }
            char chunk[8192];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int fd = -1;
    std::string buffer;
};

// The form is sent as given, so callers must pass it already encoded. Without a form the
// Content-Length is 0.
std::string Request(const std::string& method, const std::string& target, const std::string& token,
                    const std::string& form = "") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
           "\r\n\r\n" + form;
}

// Returns an empty string when the connection broke or the login was refused.
std::string Token(Connection& connection) {
    const auto answer = connection.Exchange(
        Request("POST", "/api/auth/create-token", "", "Credential=Peekaroo&Username=Peekaroo&Password=LOCAL_DEPLOYKEY"));
    return answer && (*answer)["IsSuccess"] == true ? (*answer)["Data"]["Token"].get<std::string>() : "";
}

// Adds up the amounts of all inventory entries of Type 8. Callers compare two totals, so whatever
// a player owned at the start cancels out.
int64_t Boosters(const nlohmann::json& player) {
    int64_t total = 0;
    for (const auto& [id, item] : player["InventoryItems"].items()) {
        if (item["Type"] == 8) {
            total += item["Amount"].get<int64_t>();
        }
    }
    return total;
}

// `buyers` connections, each buying for a player of its own back to back until the process is killed; answers of
// several connections share commits then. Each player's purchases on restart: every one answered, at most the
// one in flight besides, and each whole.
void EveryAnsweredPurchaseSurvivesAKillWhole(int buyers) {
    // The random suffix keeps runs apart, and having both folders under one root lets a single
    // removal clear them.
    const fs::path root = fs::temp_directory_path() / ("hushling-crash-" + *Secrets::RandomHex(6));
    fs::create_directories(root / "gamedata");
    {
        // A box of price 1 that always gives one use of a booster: n purchases are n Gold and n booster uses.
        std::ofstream(root / "gamedata" / "hushling-gamedata.json") << GameDataWith([](nlohmann::json& document) {
            nlohmann::json& box = document["loot_box"]["lootbox_starter_gold"];
            box["price"] = 1;
            box["gacha"] = nlohmann::json::array({{{"min_rate", 0}, {"rate", 100}, {"type", "common_booster"}}});
        });
    }
    const std::string data = (root / "data").string();
    std::vector<std::string> playerIds(static_cast<size_t>(buyers));
    std::vector<int64_t> startBoosters(static_cast<size_t>(buyers));
    // Declared outside the block below because the counts must outlive the killed process. The
    // size is fixed here, as atomics cannot be moved by a growing vector.
    std::vector<std::atomic<int64_t>> answered(static_cast<size_t>(buyers));
    {
        ServicesProcess services(data, (root / "gamedata").string());
        ASSERT_NE(services.Port(), 0);
        std::vector<std::unique_ptr<Connection>> connections;
        std::vector<std::string> tokens;
        for (int b = 0; b < buyers; ++b) {
            connections.push_back(std::make_unique<Connection>(services.Port()));
            Connection& connection = *connections.back();
            tokens.push_back(Token(connection));
            ASSERT_FALSE(tokens.back().empty());
            const auto player = connection.Exchange(Request("POST", "/api/Player/register", tokens.back(),
                                                            "Id=buyer" + std::to_string(b) + "&ConnectionId=c"));
            ASSERT_TRUE(player && (*player)["IsSuccess"] == true);
            playerIds[static_cast<size_t>(b)] = (*player)["Data"]["Id"];
            startBoosters[static_cast<size_t>(b)] = Boosters((*player)["Data"]);
            // The check after the restart derives the number of purchases from this starting
            // balance.
            ASSERT_EQ((*player)["Data"]["Wallet"]["Gold"], 1000);
        }
        std::vector<std::thread> threads;
        for (int b = 0; b < buyers; ++b) {
            threads.emplace_back([&, b] {
                const size_t i = static_cast<size_t>(b);
                const std::string open =
                    Request("POST", "/api/LootBox/open", tokens[i], "Id=lootbox_starter_gold&PlayerId=" + playerIds[i]);
                while (true) {
                    const auto answer = connections[i]->Exchange(open);
                    // The kill ends this loop through an empty answer; a refusal ends it too, but
                    // is printed because it makes the test fail.
                    if (!answer || (*answer)["IsSuccess"] != true) {
                        if (answer) {
                            std::fprintf(stderr, "buyer %zu refused: %s\n", i, answer->dump().c_str());
                        }
                        return;
                    }
                    // Counted only once the answer has been read, so a purchase stored just before
                    // the kill can be missing from the count.
                    answered[i].fetch_add(1);
                }
            });
        }
        const auto enough = [&] {
            for (const auto& count : answered) {
                // One buyer must reach 200 answers, eight buyers 25 each. At price 1 the 1000 Gold
                // leave room for faster buyers to go on while the others catch up.
                if (count.load() < 200 / buyers) {
                    return false;
                }
            }
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!enough() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const bool allBought = enough();
        // The kill must precede the joins, because the threads stop only when their connections
        // break.
        services.Kill();
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Asserted after the joins, since a failed assertion returns at once and destroying a
        // thread not yet joined would terminate the program.
        ASSERT_TRUE(allBought) << "a buyer's purchase was refused before the kill";
    }
    ServicesProcess restarted(data, (root / "gamedata").string());
    ASSERT_NE(restarted.Port(), 0);
    Connection connection(restarted.Port());
    const std::string token = Token(connection);
    for (size_t i = 0; i < playerIds.size(); ++i) {
        const auto player = connection.Exchange(
            Request("GET", "/api/Player/get?Id=" + playerIds[i] + "&ConnectionId=c", token));
        ASSERT_TRUE(player && (*player)["IsSuccess"] == true);
        // With 797 Gold left, 203 purchases were applied: a count of 203 or 202 answers passes,
        // while 204 would mean a lost one. The boosters must have grown by 203 as well, or a
        // payment and its item were split.
        const int64_t applied = 1000 - (*player)["Data"]["Wallet"]["Gold"].get<int64_t>();
        EXPECT_GE(applied, answered[i].load()) << "buyer " << i;
        EXPECT_LE(applied, answered[i].load() + 1) << "buyer " << i;
        EXPECT_EQ(Boosters((*player)["Data"]) - startBoosters[i], applied) << "buyer " << i;
    }
    // Stopped before the removal so that the process no longer uses the folder being deleted. The
    // error code keeps a failed cleanup from throwing.
    restarted.Kill();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

TEST(BackendCrash, EveryAnsweredPurchaseSurvivesAKillWhole) {
    EveryAnsweredPurchaseSurvivesAKillWhole(1);
}

TEST(BackendCrash, EveryAnsweredPurchaseOfConcurrentConnectionsSurvivesAKillWhole) {
    EveryAnsweredPurchaseSurvivesAKillWhole(8);
}

}  // namespace
}  // namespace Korvel::Services::Backend::Testing

#endif  // HUSHLING_SERVICES_PROGRAM
