/*
 * Checks the hub against the official SignalR JavaScript client, run by node in a child process.
 * The child prints one JSON report per line, a reader thread collects the lines under a mutex, and
 * the test waits for each named event in turn. Between the reports the test acts on the server: it
 * registers and queues two players to make a match, then closes the connection to force a
 * reconnection. The test is skipped when node or the client package is absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "services/backend/HubServer.h"
#include "tests/hub/HubTestSupport.h"

namespace {

using nlohmann::json;

// The node peer as a child process whose report lines are collected on a thread of their own.
class NodePeer {
public:
    explicit NodePeer(const std::string& url) {
        // With exec, node takes the place of the shell that popen starts. Sending stderr to the
        // same pipe puts node's own errors into the transcript that failed checks print.
        const std::string command =
            "cd '" + std::string(HUSHLING_HUB_PEER_DIR) + "' && exec node peer.js '" + url + "' 2>&1";
        pipe = popen(command.c_str(), "r");
        if (pipe != nullptr) {
            reader = std::thread([this] {
                char line[4096];
                // The loop ends when the child closes its output. The lock is taken only after a
                // line has been read, so waiting for output does not block Await.
                while (fgets(line, sizeof line, pipe) != nullptr) {
                    const std::lock_guard lock(mutex);
                    lines.emplace_back(line);
                }
            });
        }
    }
    ~NodePeer() {
        // The reader uses the pipe until its output ends, so it is joined before pclose.
        // Destruction therefore waits for the child to finish its output.
        if (reader.joinable()) {
            reader.join();
        }
        if (pipe != nullptr) {
            pclose(pipe);
        }
    }
    // The first report of `event`, waiting up to `seconds`.
    std::optional<json> Await(const std::string& event, double seconds = 10.0) {
        std::optional<json> found;
        HubTest::WaitUntil(
            [&] {
                const std::lock_guard lock(mutex);
                // Every poll scans from the first line, so a report that arrived before the call
                // is still found. Lines that are not JSON objects, such as node's error output,
                // are passed over.
                for (const std::string& line : lines) {
                    const json report = json::parse(line, nullptr, false);
                    if (report.is_object() && report.value("event", "") == event) {
                        found = report;
                        return true;
                    }
                }
                return false;
            },
            seconds);
        return found;
    }
    std::string Transcript() {
        const std::lock_guard lock(mutex);
        std::string all;
        for (const std::string& line : lines) {
            all += line;
        }
        return all;
    }

private:
    FILE* pipe = nullptr;
    std::thread reader;
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Both parts are needed: a node command that runs, and the client package in the peer's directory.
bool NodeAndClientPresent() {
    return std::system("node --version >/dev/null 2>&1") == 0 &&
           std::filesystem::exists(std::string(HUSHLING_HUB_PEER_DIR) + "/node_modules/@microsoft/signalr");
}

TEST(HubJsPeer, TheOfficialClientConnectsEchoesIsRefusedGetsItsMatchAndReconnectsAfterAServerClose) {
    if (!NodeAndClientPresent()) {
        GTEST_SKIP() << "node or the peer's npm packages are absent (scripts/install-deps.sh installs them)";
    }
    HubTest::HubStack stack([](Korvel::Services::Backend::BackendSettings& settings) {
        // A room size of 2 lets the two players queued below make a match.
        settings.gameDataText = HubTest::GameDataWithRoomSize(2);
        settings.hub.clientTimeoutSeconds = 30.0;
    });
    NodePeer peer(stack.HubUrl());
    const std::optional<json> connected = peer.Await("connected");
    ASSERT_TRUE(connected) << peer.Transcript();
    const std::string id = (*connected)["id"].get<std::string>();
    EXPECT_TRUE(stack.Hub().IsConnected(id));
    const std::optional<json> echo = peer.Await("echo");
    ASSERT_TRUE(echo) << peer.Transcript();
    EXPECT_EQ((*echo)["value"], "ping");
    const std::optional<json> rejected = peer.Await("rejected");
    ASSERT_TRUE(rejected) << peer.Transcript();
    EXPECT_NE((*rejected)["message"].get<std::string>().find("does not exist"), std::string::npos);

    // Two players queue through the backend; the peer's player gets the room id over the hub.
    const std::string token = HubTest::BackendToken(stack.Port());
    const auto registerPlayer = [&](const std::string& wanted, const std::string& connection) {
        const auto answer = json::parse(
            HubTest::HttpCall(stack.Port(), "POST", "/api/Player/register",
                              HubTest::Form({{"Id", wanted}, {"ConnectionId", connection}}), token)
                .body,
            nullptr, false);
        // An answer that is not an object becomes an empty id, which the assertion on the peer's
        // player below catches.
        return answer.is_object() && answer["Data"].is_object() ? answer["Data"].value("Id", "") : std::string();
    };
    const std::string js = registerPlayer("js-peer", id);
    const std::string other = registerPlayer("js-other", "none");
    ASSERT_FALSE(js.empty());
    // The peer's player has to be in its group before the queue calls, or the match could be
    // pushed while nobody is there to receive it.
    ASSERT_TRUE(HubTest::WaitUntil([&] {
        return !stack.Hub().GroupMembers(Korvel::Services::Backend::HubServer::PlayerGroup(js)).empty();
    }));
    // The peer's player queues first and the other one completes the pair.
    for (const std::string& player : {js, other}) {
        HubTest::HttpCall(stack.Port(), "GET", "/api/Room/queue?PlayerId=" + player + "&MapId=map_1", "", token);
    }
    const std::optional<json> match = peer.Await("match");
    ASSERT_TRUE(match) << peer.Transcript();
    EXPECT_EQ((*match)["clientId"], js);
    EXPECT_FALSE((*match)["roomId"].get<std::string>().empty());

    // The connection is closed with no reason text but with reconnection allowed, so the peer is
    // expected to come back under a new id.
    stack.Hub().CloseConnection(id, "", true);
    const std::optional<json> reconnected = peer.Await("reconnected");
    ASSERT_TRUE(reconnected) << peer.Transcript();
    const std::string newId = (*reconnected)["id"].get<std::string>();
    EXPECT_NE(newId, id);
    EXPECT_FALSE(stack.Hub().IsConnected(id));
}

}  // namespace
