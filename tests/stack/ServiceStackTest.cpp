/*
 * Exercises the service stack as a whole: starting on free or given ports, stopping, restarting,
 * refusing bad settings and keeping its data. Tests build a stack from the fixture's settings,
 * start it, and talk to it over real HTTP with a client that the fixture's pump drives frame by
 * frame. Port probes check from outside that sockets are held while it runs and released
 * afterwards. The stack's log lines are collected in the fixture, so tests can also check what was
 * or was not logged.
 */
#include "services/stack/ServiceStack.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "StackTestSupport.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpPump.h"

namespace Korvel::Services::Stack {
namespace {

using Engine::Runtime;
using Engine::RuntimeOptions;
using Platform::Http::FormField;
using Platform::Http::HttpClient;
using Platform::Http::HttpMethod;
using Platform::Http::HttpPump;
using Platform::Http::HttpRequest;
using Platform::Http::HttpResponse;
using Testing::HeldPort;

// Collects every line the stack logs (from any of its threads).
struct LogLines {
    // Guards the lines, which stack threads append to while the test thread searches them.
    std::mutex mutex;
    std::vector<std::string> lines;

    // The returned logger points at this object, which must therefore outlive the stacks using it.
    // In the fixture it does: the stacks are locals of the test bodies and are gone before the
    // fixture's members.
    StackLogger Logger() {
        return [this](StackLogLevel, std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
    }
    // Searches line by line, so a text split over two log lines is not found.
    bool Contains(std::string_view text) {
        std::lock_guard lock(mutex);
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

class ServiceStackTest : public ::testing::Test {
protected:
    ServiceStackSettings Settings() {
        ServiceStackSettings settings;
        settings.logger = log.Logger();
        return settings;
    }

    // Sends the request through the pumped client and steps frames until it completes (bounded).
    std::optional<HttpResponse> Call(HttpRequest request) {
        // Replaces any timeouts the caller has set.
        request.timeoutSeconds = 5;
        request.connectTimeoutSeconds = 2;
        std::optional<HttpResponse> answer;
        client.Send(std::move(request), [&](const HttpResponse& response) { answer = response; });
        // The result can be dropped because an empty answer already tells the caller that time ran
        // out.
        Testing::StepUntil(runtime, client, [&] { return answer.has_value(); });
        return answer;
    }

    // Needs a running stack, since the base URL is empty after a stop.
    std::optional<HttpResponse> Health(const ServiceStack& stack) {
        HttpRequest request;
        request.url = stack.Addresses().backendBaseUrl + "/health";
        return Call(request);
    }

    // The fatal checks come first so that the body is parsed only for a successful answer. They
    // return from this helper alone; the calling test carries on.
    static void ExpectHealthy(const std::optional<HttpResponse>& answer) {
        ASSERT_TRUE(answer.has_value()) << "no answer in time";
        ASSERT_TRUE(answer->IsSuccess()) << answer->statusCode << " " << answer->errorMessage;
        EXPECT_EQ(nlohmann::json::parse(answer->body)["Data"]["Status"], "Ok");
    }

    LogLines log;
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    HttpClient client;
    // Refers to the runtime and the client, so it is declared after both and destroyed before
    // them.
    HttpPump pump{runtime, client};
};

TEST_F(ServiceStackTest, StartsOnFreePortsAndReportsWhereEachServiceIs) {
    ServiceStack stack(Settings());
    std::string error;
    ASSERT_TRUE(stack.Start(&error)) << error;
    ASSERT_TRUE(stack.IsRunning());

    // A copy, so the second start below can be compared with the first.
    const ServiceAddresses addresses = stack.Addresses();
    ASSERT_NE(addresses.backendPort, 0);
    EXPECT_EQ(addresses.backendBaseUrl, "http://127.0.0.1:" + std::to_string(addresses.backendPort));
    ExpectHealthy(Health(stack));
    // The room server is not present in every build, so its checks are conditional.
    if (ServiceStack::HasRoomServer()) {
        ASSERT_NE(addresses.roomsPort, 0);
        EXPECT_EQ(addresses.roomsHost, "127.0.0.1");
        EXPECT_EQ(addresses.applicationId, kDefaultApplicationId);
        // The probe tries to bind the same UDP port, which fails while the server's socket holds
        // it.
        EXPECT_FALSE(Testing::IsPortFree(HeldPort::Kind::Udp, addresses.roomsPort)) << "room server holds its port";
    }
    EXPECT_TRUE(stack.Start(&error)) << "starting a running stack is a no-op";
    // An unchanged port shows that the second start did not replace the running backend.
    EXPECT_EQ(stack.Addresses().backendPort, addresses.backendPort);
}

TEST_F(ServiceStackTest, StopIsCleanIdempotentAndTheStackCanStartAgain) {
    ServiceStack never(Settings());
    never.Stop();  // a stack that never started

    ServiceStack stack(Settings());
    ASSERT_TRUE(stack.Start());
    ExpectHealthy(Health(stack));
    // Saved now because stopping clears the addresses, and the ports are still needed for the
    // probes.
    const ServiceAddresses before = stack.Addresses();

    stack.Stop();
    stack.Stop();
    EXPECT_FALSE(stack.IsRunning());
    EXPECT_TRUE(stack.Addresses().backendBaseUrl.empty());
    EXPECT_EQ(stack.Addresses().roomsPort, 0);
    EXPECT_TRUE(Testing::IsPortFree(HeldPort::Kind::Tcp, before.backendPort));
    if (before.roomsPort != 0) {
        EXPECT_TRUE(Testing::IsPortFree(HeldPort::Kind::Udp, before.roomsPort));
    }

    // The new ports may differ from the earlier ones, so the test asks for health and does not
    // compare them.
    ASSERT_TRUE(stack.Start());
    ExpectHealthy(Health(stack));
    // The destructor stops it once more.
}

TEST_F(ServiceStackTest, TwoStacksInOneProcessDoNotCollide) {
    ServiceStack first(Settings());
    ServiceStack second(Settings());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    EXPECT_NE(first.Addresses().backendPort, second.Addresses().backendPort);
    if (ServiceStack::HasRoomServer()) {
        EXPECT_NE(first.Addresses().roomsPort, second.Addresses().roomsPort);
    }
    ExpectHealthy(Health(first));
    ExpectHealthy(Health(second));

    first.Stop();  // one stopping leaves the other serving
    ExpectHealthy(Health(second));
}

TEST_F(ServiceStackTest, ATakenPortFailsWithAClearErrorAndLeavesNothingRunning) {
    // The protocol identifies the service under test: the backend listens on TCP, the room server
    // on UDP.
    struct Case {
        const char* name;
        HeldPort::Kind taken;
        const char* service;
    };
    std::vector<Case> cases = {{"backend port taken", HeldPort::Kind::Tcp, "backend"}};
    if (ServiceStack::HasRoomServer()) {
        cases.push_back({"room server port taken", HeldPort::Kind::Udp, "room server"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the port occupied until the end of this pass, so the stack cannot bind it.
        HeldPort holder(c.taken);
        ASSERT_TRUE(holder.ok());
        ServiceStackSettings settings = Settings();
        // The other service gets a known port, so the test can see that it was released again.
        const HeldPort::Kind otherKind = c.taken == HeldPort::Kind::Tcp ? HeldPort::Kind::Udp : HeldPort::Kind::Tcp;
        // Picking a port also releases it again, which leaves it free for the stack to bind.
        const uint16_t other = Testing::PickFreePort(otherKind);
        if (c.taken == HeldPort::Kind::Tcp) {
            settings.backendPort = holder.port();
            settings.roomsPort = other;
        } else {
            settings.roomsPort = holder.port();
            settings.backendPort = other;
        }

        ServiceStack stack(settings);
        std::string error;
        EXPECT_FALSE(stack.Start(&error));
        EXPECT_NE(error.find(c.service), std::string::npos) << error;
        EXPECT_NE(error.find("127.0.0.1:" + std::to_string(holder.port())), std::string::npos) << error;
        EXPECT_TRUE(log.Contains(error)) << "the failure is logged too";
        EXPECT_FALSE(stack.IsRunning());
        EXPECT_TRUE(stack.Addresses().backendBaseUrl.empty());
        EXPECT_EQ(stack.Addresses().roomsPort, 0);
        // Covers both start orders: whichever service came up before the failure, its port must be
        // free again.
        EXPECT_TRUE(Testing::IsPortFree(otherKind, other)) << "the service that did start was stopped";
    }
}

TEST_F(ServiceStackTest, RefusesSettingsThatWouldLeaveLoopbackOrNameNoApplication) {
    struct Case {
        const char* bind;
        const char* appId;
        const char* expected;
    };
    // The first three cases have a good application id and a bad address, the last the reverse, so
    // each has one reason to fail. The name "localhost" is refused as well, although it normally
    // resolves to loopback.
    for (const Case& c : {Case{"0.0.0.0", "app", "local-only"}, Case{"192.168.1.10", "app", "local-only"},
                          Case{"localhost", "app", "local-only"}, Case{"127.0.0.1", "", "application id"}}) {
        SCOPED_TRACE(c.bind);
        ServiceStackSettings settings = Settings();
        settings.bindAddress = c.bind;
        settings.applicationId = c.appId;
        ServiceStack stack(settings);
        std::string error;
        EXPECT_FALSE(stack.Start(&error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_FALSE(stack.IsRunning());
    }
}

TEST_F(ServiceStackTest, PassesTheAccessPasswordToTheBackendAndNeverLogsIt) {
    // A distinctive text, so that finding it in the log could not be a coincidence.
    const std::string password = "stack-secret-7Q2x";
    ServiceStackSettings settings = Settings();
    settings.accessPassword = password;
    settings.applicationId = "custom-app";
    ServiceStack stack(settings);
    ASSERT_TRUE(stack.Start());
    if (ServiceStack::HasRoomServer()) {
        EXPECT_EQ(stack.Addresses().applicationId, "custom-app");
    }

    // Asks for a token with the given password and otherwise identical fields, so the two calls
    // below differ in the password alone.
    auto tokenRequest = [&](const std::string& sent) {
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = stack.Addresses().backendBaseUrl + "/api/auth/create-token";
        request.form = {FormField{"Credential", "Peekaroo"}, FormField{"Username", "Peekaroo"},
                        FormField{"Password", sent}};
        return Call(request);
    };
    const auto accepted = tokenRequest(password);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(nlohmann::json::parse(accepted->body)["IsSuccess"], true) << accepted->body;
    // The refusal is expected as an answer whose body says so, not as a missing answer. Trying the
    // default also shows that the custom password replaces it and is not merely accepted beside
    // it.
    const auto refused = tokenRequest(std::string(Backend::kLocalAccessPassword));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(nlohmann::json::parse(refused->body)["IsSuccess"], false) << "the default is no longer accepted";

    // Stopped before the search so that lines logged during shutdown are covered too.
    stack.Stop();
    EXPECT_FALSE(log.Contains(password));
}

TEST_F(ServiceStackTest, KeepsTheBackendDatabaseInTheDataFolder) {
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable string, which
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "hushling-stack-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    {
        ServiceStackSettings settings = Settings();
        // This subfolder does not exist yet, so the stack has to create it.
        settings.dataFolder = (folder / "nested").string();
        ServiceStack stack(settings);
        ASSERT_TRUE(stack.Start());
        ExpectHealthy(Health(stack));
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "nested"));
    // Checked after the block has destroyed the stack, so the files must outlast it.
    EXPECT_FALSE(std::filesystem::is_empty(folder / "nested"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Korvel::Services::Stack
