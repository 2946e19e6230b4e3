/*
 * Checks that HTTP completions are delivered by a pump during the runtime's frames, with a real
 * local backend as the server. A test sends a health request, then steps frames until the callback
 * has set a local variable. Whether frames drive the client at all depends on a pump being alive,
 * so the tests create and destroy pumps around the requests.
 */
#include "platform/http/HttpPump.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "StackTestSupport.h"
#include "platform/engine/Runtime.h"
#include "services/stack/ServiceStack.h"

namespace Korvel::Services::Stack {
namespace {

using Engine::Runtime;
using Engine::RuntimeOptions;
using Platform::Http::HttpClient;
using Platform::Http::HttpMethod;
using Platform::Http::HttpPump;
using Platform::Http::HttpRequest;
using Platform::Http::HttpResponse;

class HttpPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceStackSettings settings;
        // The tests ask the backend's health address and nothing else, so no room server is
        // needed.
        settings.startRoomServer = false;
        settings.logger = [](StackLogLevel, std::string_view) {};
        stack = std::make_unique<ServiceStack>(settings);
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // running stack.
        ASSERT_TRUE(stack->Start(&error)) << error;
    }

    // Reads the address at call time, because the backend's port is not known until the stack has
    // started.
    HttpRequest Health() const {
        HttpRequest request;
        request.method = HttpMethod::Get;
        request.url = stack->Addresses().backendBaseUrl + "/health";
        request.timeoutSeconds = 5;
        request.connectTimeoutSeconds = 2;
        return request;
    }

    std::unique_ptr<ServiceStack> stack;
    // No Scope: outside Step no runtime is current, so a completion that sees this one ran inside a frame.
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    // Declared after the runtime because its logger is built from the runtime's logs; it is
    // therefore destroyed before them.
    HttpClient client{Platform::Http::MakeRuntimeHttpLogger(runtime.Logs())};
};

TEST_F(HttpPumpTest, CompletionsRunInsideTheFrameOnTheMainThread) {
    HttpPump pump(runtime, client);
    std::optional<HttpResponse> answer;
    Runtime* currentInCallback = nullptr;
    std::thread::id callbackThread;
    client.Send(Health(), [&](const HttpResponse& response) {
        answer = response;
        currentInCallback = Runtime::Current();
        callbackThread = std::this_thread::get_id();
    });

    // Must be a fatal check: the lines below dereference the answer.
    ASSERT_TRUE(Testing::StepUntil(runtime, client, [&] { return answer.has_value(); }));
    EXPECT_EQ(currentInCallback, &runtime);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    ASSERT_TRUE(answer->IsSuccess()) << answer->errorMessage;
    const auto body = nlohmann::json::parse(answer->body);
    EXPECT_EQ(body["Data"]["Status"], "Ok");
}

TEST_F(HttpPumpTest, DestroyedPumpStopsPollingAndACompletionMayDestroyItsPump) {
    bool done = false;
    { HttpPump pump(runtime, client); }
    // The pump in the block above is already gone, so nothing polls for this request.
    const auto id = client.Send(Health(), [&](const HttpResponse&) { done = true; });
    // Without a pump the frames leave the request alone, however long they run.
    EXPECT_FALSE(Testing::StepUntil(
        runtime, client, [&] { return done; }, 0.3));
    EXPECT_TRUE(client.IsPending(id));

    // A pump created after the request was sent still completes it, which the first wait below
    // shows.
    auto pump = std::make_unique<HttpPump>(runtime, client);
    bool second = false;
    ASSERT_TRUE(Testing::StepUntil(runtime, client, [&] { return done; }));
    // The callback destroys the pump that is delivering it, so the pump's polling must survive
    // losing its own object partway through.
    client.Send(Health(), [&](const HttpResponse&) {
        pump.reset();  // from inside the frame's network phase
        second = true;
    });
    ASSERT_TRUE(Testing::StepUntil(runtime, client, [&] { return second; }));
    EXPECT_EQ(pump, nullptr);
    runtime.StepFor(3);  // the removed callback is not called again
}

}  // namespace
}  // namespace Korvel::Services::Stack
