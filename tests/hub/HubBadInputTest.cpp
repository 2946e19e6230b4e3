/*
 * Sends a live hub malformed, excessive or missing input and checks that only the offending
 * connection suffers. The fixture starts a hub with small limits and one well-behaved connection,
 * and the tests talk to it through raw WebSocket peers or plain HTTP calls. A raw peer first
 * negotiates a token, then upgrades with it, sends its input and reads until the hub closes. The
 * healthy connection is checked again after the bad input, and the last test also checks that a
 * refused change leaves group membership as it was.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "platform/hub/HubConnection.h"
#include "platform/hub/wire/HubWire.h"
#include "services/backend/HubServer.h"
#include "tests/hub/HubTestSupport.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using Korvel::Platform::Hub::HubConnection;
using Korvel::Platform::Hub::HubConnectionOptions;
using Korvel::Platform::Hub::HubConnectionState;
using Korvel::Platform::Hub::HubNetwork;
using Korvel::Services::Backend::HubServer;
using HubTest::PollUntil;

// A hand-driven WebSocket peer, for what no well-behaved client sends.
class RawPeer {
public:
    static std::string Negotiate(uint16_t port) {
        const HubTest::HttpAnswer answer = HubTest::HttpCall(port, "POST", "/LiveHub/negotiate?negotiateVersion=1");
        // Parsing without exceptions turns a bad body into a discarded value, which is not an
        // object, so the caller gets an empty token instead of a throw.
        const auto json = nlohmann::json::parse(answer.body, nullptr, false);
        return json.is_object() ? json.value("connectionToken", std::string()) : std::string();
    }
    // The WebSocket upgrade with `token`; the error when it is refused.
    beast::error_code Open(uint16_t port, const std::string& token) {
        beast::error_code ec;
        beast::get_lowest_layer(ws).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        // The handshake is tried only on a connected socket; either step's failure ends up in the
        // same error code.
        if (!ec) {
            ws.handshake("127.0.0.1", "/LiveHub?id=" + token, ec);
        }
        return ec;
    }
    void Text(const std::string& text) {
        // Sets the frame type for the writes that follow, so Text and Binary can be mixed on one
        // peer.
        ws.text(true);
        ws.write(asio::buffer(text));
    }
    void Binary(const std::string& bytes) {
        ws.binary(true);
        ws.write(asio::buffer(bytes));
    }
    // Everything the hub sends until it closes the connection (or `seconds` pass: then "<open>" ends the text).
    std::string ReadUntilClosed(double seconds = 3.0) {
        std::string text;
        bool closed = false;
        // Each completed read starts the next through this function. The handlers refer to locals
        // of this call, which works because the io_context is run only here.
        std::function<void()> next = [&] {
            ws.async_read(buffer, [&](beast::error_code ec, size_t) {
                // Any read error counts as closed, whether the hub sent a close frame or dropped
                // the socket.
                if (ec) {
                    closed = true;
                    return;
                }
                text += beast::buffers_to_string(buffer.data());
                // Without this the next read would append to the old bytes and the text would
                // repeat.
                buffer.consume(buffer.size());
                next();
            });
        };
        next();
        // 3.0 seconds becomes 3000 ms. The run ends early once a read fails, since no work is
        // left, so a peer that is closed quickly does not cost the whole wait.
        io.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
        return closed ? text : text + "<open>";
    }

private:
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
};

struct HubBadInput : ::testing::Test {
    // The limits are set low enough for the cases to cross them quickly: 1500 characters exceed
    // 1024 bytes, 40 invocations exceed a burst of 10, and the 1-second timeouts fall within the 3
    // seconds that a peer reads.
    HubTest::HubStack stack{[](Korvel::Services::Backend::BackendSettings& settings) {
        settings.hub.maxMessageBytes = 1024;
        settings.hub.invocationBurst = 10;
        settings.hub.invocationsPerSecond = 5;
        settings.hub.clientTimeoutSeconds = 1.0;
        settings.hub.handshakeTimeoutSeconds = 1.0;
    }};
    // Declared before the connection that is built on it, so it is also destroyed after it.
    HubNetwork network;
    HubConnection healthy{network, [this] {
                              HubConnectionOptions options;
                              options.url = stack.HubUrl();
                              // Five times shorter than the hub's 1-second client timeout, which
                              // this connection has to outlast while the bad peers are being
                              // tested.
                              options.keepAliveSeconds = 0.2;
                              return options;
                          }()};

    void SetUp() override {
        healthy.Start();
        ASSERT_TRUE(PollUntil(network, [&] { return healthy.State() == HubConnectionState::Connected; }));
    }
    // The well-behaved connection still works: its id is live and Echo answers.
    void ExpectHealthyUnaffected() {
        EXPECT_TRUE(stack.Hub().IsConnected(healthy.ConnectionId()));
        std::optional<nlohmann::json> echoed;
        // A failed call stores a JSON null, which still counts as a value. The wait then ends at
        // once and the comparison below reports the failure.
        healthy.Invoke("Echo", {"still here"}, [&](bool ok, const nlohmann::json& v) { echoed = ok ? v : nullptr; });
        ASSERT_TRUE(PollUntil(network, [&] { return echoed.has_value(); }));
        EXPECT_EQ(*echoed, "still here");
    }
};

const std::string kHandshake = Korvel::Platform::Hub::Wire::EncodeHandshakeRequest();

TEST_F(HubBadInput, EachBadPeerIsClosedWithAReasonAndNoOtherConnectionNotices) {
    // The expected text is searched for as a substring of everything the peer received. An empty
    // one matches any text, so the case without a handshake checks only that the connection is
    // closed.
    const struct {
        const char* name;
        std::function<void(RawPeer&)> send;
        const char* expected;
    } cases[] = {
        {"text that is not JSON", [](RawPeer& p) { p.Text(kHandshake); p.Text("hello\x1e"); }, "not JSON"},
        {"a message without its type",
         [](RawPeer& p) { p.Text(kHandshake); p.Text("{\"target\":\"Echo\"}\x1e"); }, "\"type\""},
        {"a binary frame", [](RawPeer& p) { p.Text(kHandshake); p.Binary(std::string("\x01\x02", 2)); },
         "Binary frames"},
        {"a hub message before the handshake",
         [](RawPeer& p) { p.Text("{\"type\":1,\"target\":\"Echo\",\"arguments\":[]}\x1e"); },
         "An error occurred during the handshake"},
        {"another protocol",
         [](RawPeer& p) { p.Text(Korvel::Platform::Hub::Wire::EncodeHandshakeRequest("messagepack", 1)); },
         "The protocol 'messagepack' is not supported."},
        {"another version", [](RawPeer& p) { p.Text(Korvel::Platform::Hub::Wire::EncodeHandshakeRequest("json", 2)); },
         "does not support version 2"},
        {"an over-sized record", [](RawPeer& p) { p.Text(kHandshake); p.Text(std::string(1500, ' ') + "{}\x1e"); },
         "larger than the hub accepts"},
        {"an over-sized record without its separator",
         [](RawPeer& p) { p.Text(kHandshake); p.Text(std::string(1500, 'x')); }, "larger than the hub accepts"},
        {"an invocation flood",
         [](RawPeer& p) {
             p.Text(kHandshake);
             std::string flood;
             // All 40 records travel in one WebSocket message, each ended by the 0x1e separator,
             // so the rate of 5 per second has no time to refill the allowance of 10.
             for (int i = 0; i < 40; ++i) {
                 flood += "{\"type\":1,\"target\":\"Echo\",\"arguments\":[\"x\"]}\x1e";
             }
             p.Text(flood);
         },
         "too many invocations"},
        {"no handshake at all", [](RawPeer&) {}, ""},
        {"silence after the handshake", [](RawPeer& p) { p.Text(kHandshake); },
         "Server timeout elapsed without receiving a message from the client."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        // An error code converts to true when it holds an error, so ASSERT_FALSE means the upgrade
        // must succeed. Every case needs its own token and peer, because the previous connection
        // is closed by now.
        ASSERT_FALSE(peer.Open(stack.Port(), RawPeer::Negotiate(stack.Port())));
        c.send(peer);
        const std::string got = peer.ReadUntilClosed();
        // The marker is present only if the time ran out first, so this checks the close and the
        // next line checks the reason.
        EXPECT_EQ(got.find("<open>"), std::string::npos) << got;
        EXPECT_NE(got.find(c.expected), std::string::npos) << got;
        ExpectHealthyUnaffected();
    }
    // Only the healthy connection may still be counted, so no closed peer is left behind in the
    // hub.
    EXPECT_EQ(stack.Hub().ConnectionCount(), 1u);
}

TEST_F(HubBadInput, AnUnknownOrSpentConnectionTokenIsRefusedAtTheUpgrade) {
    RawPeer unknown;
    // This token was not issued by negotiate, so the upgrade itself has to fail.
    EXPECT_TRUE(unknown.Open(stack.Port(), "0123456789abcdef"));
    const std::string token = RawPeer::Negotiate(stack.Port());
    RawPeer first;
    ASSERT_FALSE(first.Open(stack.Port(), token));
    RawPeer second;
    EXPECT_TRUE(second.Open(stack.Port(), token)) << "a token opens one connection only";
    // Negotiate accepts POST, as the helper above uses it; a GET must be answered with 405.
    const HubTest::HttpAnswer get = HubTest::HttpCall(stack.Port(), "GET", "/LiveHub/negotiate");
    EXPECT_EQ(get.status, 405u);
    ExpectHealthyUnaffected();
}

TEST_F(HubBadInput, UpdateSignalRNamingAConnectionThatIsNotOpenIsRefusedAndGroupsStay) {
    const std::string token = HubTest::BackendToken(stack.Port());
    ASSERT_FALSE(token.empty());
    // Reports the path and the raw body when an answer is not a JSON object, which makes a failed
    // call easier to trace.
    const auto call = [&](const std::string& path, const HubTest::HttpAnswer& answer) {
        const auto json = nlohmann::json::parse(answer.body, nullptr, false);
        EXPECT_TRUE(json.is_object()) << path << ": " << answer.body;
        return json;
    };
    const std::string id = healthy.ConnectionId();
    const auto registered = call("register", HubTest::HttpCall(stack.Port(), "POST", "/api/Player/register",
                                                             HubTest::Form({{"Id", "hub-guest-1"}, {"ConnectionId", id}}),
                                                             token));
    ASSERT_TRUE(registered.value("IsSuccess", false)) << registered.dump();
    // The group is built from the Id in the answer, which need not be the one that was asked for.
    const std::string player = registered["Data"]["Id"].get<std::string>();
    const std::string group = HubServer::PlayerGroup(player);
    // Group membership is polled because it may change after the HTTP answer has arrived.
    ASSERT_TRUE(HubTest::WaitUntil([&] { return stack.Hub().GroupMembers(group) == std::vector<std::string>{id}; }));

    const auto refused = call("update_signalr", HubTest::HttpCall(stack.Port(), "POST", "/api/Player/update_signalr",
                                                                HubTest::Form({{"Id", player}, {"ConnectionId", "gone"}}),
                                                                token));
    // The default is the opposite of what is expected, so an answer without the field fails the
    // check instead of passing it.
    EXPECT_FALSE(refused.value("IsSuccess", true));
    EXPECT_EQ(refused.value("ErrorCode", std::string()), "9999999");
    // The refusal must not have removed the player's existing connection from the group.
    EXPECT_EQ(stack.Hub().GroupMembers(group), std::vector<std::string>{id});

    HubConnection second(network, HubConnectionOptions{stack.HubUrl()});
    second.Start();
    ASSERT_TRUE(PollUntil(network, [&] { return second.State() == HubConnectionState::Connected; }));
    const auto moved = call("update_signalr", HubTest::HttpCall(stack.Port(), "POST", "/api/Player/update_signalr",
                                                              HubTest::Form({{"Id", player},
                                                                             {"ConnectionId", second.ConnectionId()}}),
                                                              token));
    EXPECT_TRUE(moved.value("IsSuccess", false)) << moved.dump();
    // Comparing with a list of exactly one id shows that the new connection replaced the healthy
    // one and was not merely added beside it.
    ASSERT_TRUE(HubTest::WaitUntil(
        [&] { return stack.Hub().GroupMembers(group) == std::vector<std::string>{second.ConnectionId()}; }));
}

}  // namespace
