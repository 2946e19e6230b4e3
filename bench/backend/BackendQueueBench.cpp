// 10,000 backend requests against the local backend (in-process, loopback), one at a time:
//   BM_RawClient     the baseline: the HTTP client pumped by the runtime, each completion sending the next (same
//                    headers, same log lines of the client; no envelope parsing, no queue)
//   BM_Queue         the same requests through NetworkBackendManager (queued at once, sent one by one)
//   BM_EnqueueClear  the queue's own bookkeeping: queue and clear without sending
// After the runs, the per-request overhead of the queue (BM_Queue minus BM_RawClient, same run) is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkBackendRequestBase.h"
#include "game/backend/network/NetworkRequestCustomizeController.h"
#include "game/backend/network/models/TokenModel.h"
#include "game/backend/network/requests/CreateTokenBackendRequest.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpPump.h"
#include "services/backend/BackendServer.h"

namespace {

using namespace Korvel;
using Generic::NetworkBackend::BackendAccessSettings;
using Generic::NetworkBackend::BaseResponseModel;
using Generic::NetworkBackend::EventResponseModel;
using Generic::NetworkBackend::NetworkBackendManager;
using Hushling::NetworkBackend::TokenModel;

// Compares sending requests directly through the HTTP client with sending them through the
// manager's queue. Each benchmark builds a QueueWorld, which starts the shared backend if needed
// and obtains a token before anything is timed. The sending benchmarks then step the runtime until
// their work has drained, and store the time per request in a map shared with main, which prints
// the difference after the runs. Everything on the client side is driven by those steps, so a loop
// that stopped stepping would receive no more answers.
constexpr int kRequests = 10'000;
// Both sending benchmarks use this path, so the server does the same work for each.
constexpr const char* kPath = "/api/auth/verify-token-player";

// Seconds per request of each benchmark's last iteration, for the summary.
std::map<std::string, double> secondsPerRequest;

Engine::RuntimeOptions Quiet() {
    Engine::RuntimeOptions options;
    options.echoLog = false;
    return options;
}

// The request reports through a counter owned by the benchmark, which has to outlive every
// callback that may still run. Only successful answers raise it, so a shortfall shows as a failed
// run.
class VerifyRequest final : public Generic::NetworkBackend::NetworkBackendRequestBase {
public:
    VerifyRequest(const std::string& base, int* done) {
        SetUri(base + kPath);
        SetReponseCallback<TokenModel>([done](bool success, const EventResponseModel<TokenModel>*) {
            if (success)
                ++*done;
        });
    }
    std::string RequestName() const override { return "verify-token-player"; }
    Platform::Http::HttpRequest CreateRequest() override {
        Platform::Http::HttpRequest request;
        request.url = Uri();
        return request;
    }
    bool TryCreateResponse(const Platform::Http::HttpResponse& response,
                           std::unique_ptr<BaseResponseModel>& answer) override {
        return TryCreateTypedResponse<TokenModel>(response, answer);
    }
};

struct Backend {
    Backend() : server(Services::Backend::BackendSettings{}) {
        std::string error;
        if (!server.Start(&error))
            std::fprintf(stderr, "backend: %s\n", error.c_str());
    }
    Services::Backend::BackendServer server;
};

// Built on the first call and kept until exit, so all benchmarks talk to one server and its start
// is not timed.
Backend& SharedBackend() {
    static Backend backend;
    return backend;
}

// A runtime with the manager, configured for the local backend and holding a token.
struct QueueWorld {
    // Runtime and scope are members initialised ahead of this body, so both exist when the first
    // object is created.
    QueueWorld() : runtime(nullptr, Quiet()), scope(runtime) {
        Hushling::Utilities::DebugLogHelper::SetAcceptableChannel("production");  // the manager's lines are off
        auto* object = Engine::GameObject::Create("NetworkBackendManager");
        manager = object->AddComponent<NetworkBackendManager>();
        object->AddComponent<Generic::NetworkBackend::NetworkRequestCustomizeController>();
        // Reading the port here starts the shared backend if no earlier call has.
        manager->OnGameConfigGenerateSuccessCallback(std::make_shared<Hushling::GameEnvironment::GameEnvironmentConfig>(
            Hushling::GameEnvironment::GameEnvironmentConfig::ForLocalStack(SharedBackend().server.Port())));
        bool called = false;
        std::make_shared<Hushling::NetworkBackend::CreateTokenBackendRequest>(
            [&](bool success, const Hushling::NetworkBackend::CreateTokenBackendRequest::Answer* answer) {
                called = true;
                // Data and Token can each be absent, so both are tested before the token is read
                // and stored.
                if (success && answer->Data && answer->Data->Token)
                    BackendAccessSettings::SetToken(*answer->Data->Token);
            })
            ->RequestToBackend();
        // The callback refers to locals of this constructor, so the loop steps until it has run.
        // The frame limit ends the wait if no answer comes.
        for (int frame = 0; !called && frame < 1'000'000; ++frame)
            runtime.StepFor(1);
    }
    Engine::Runtime runtime;
    Engine::Runtime::Scope scope;
    NetworkBackendManager* manager = nullptr;
};

void BM_RawClient(benchmark::State& state) {
    QueueWorld world;  // same runtime set-up and token; its manager stays idle
    // Logging as the manager's own client does, so the difference is the queue's work alone.
    Platform::Http::HttpClient client(Platform::Http::MakeRuntimeHttpLogger(world.runtime.Logs()));
    // Declared after the runtime and the client it refers to, so it is destroyed before both.
    Platform::Http::HttpPump pump(world.runtime, client);
    const std::string url = SharedBackend().server.BaseUrl() + kPath;
    // The token was stored while the world was being built, so this line must stay below the
    // world's declaration.
    const std::string bearer = "Bearer " + BackendAccessSettings::Token();
    double last = 0;
    for (auto _ : state) {
        int done = 0, sent = 0;
        // The lambda needs a name so that a completion can call it again. It and the counters are
        // held by reference, and the loop below drains all requests before they go out of scope.
        std::function<void()> sendNext = [&] {
            Platform::Http::HttpRequest request;
            request.url = url;
            request.maxRetries = 1;
            request.headers = {{"client_version", "1.0.0"}, {"Authorization", bearer}};
            ++sent;
            client.Send(std::move(request), [&](const Platform::Http::HttpResponse& response) {
                if (response.IsSuccess())
                    ++done;
                // The next request goes out after a failure too, so the chain always reaches
                // kRequests and done alone shows what failed. With 10,000 sent, the last
                // completion starts nothing and the pending count falls to zero.
                if (sent < kRequests)
                    sendNext();
            });
        };
        const auto start = std::chrono::steady_clock::now();
        sendNext();
        while (client.PendingCount() > 0)
            world.runtime.StepFor(1);
        // Overwritten by each iteration, so the summary uses the last one, when connections and
        // caches have had time to warm up.
        last = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done != kRequests)
            state.SkipWithError("requests failed");
    }
    // For example, 2.5 s for 10,000 requests is stored as 0.00025 s each.
    secondsPerRequest["raw"] = last / kRequests;
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_Queue(benchmark::State& state) {
    QueueWorld world;
    const std::string base = world.manager->BaseBackendAPIUri();
    double last = 0;
    for (auto _ : state) {
        int done = 0;
        // The clock starts before the requests are queued, so the cost of queueing them all is
        // part of the result.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRequests; ++i)
            std::make_shared<VerifyRequest>(base, &done)->RequestToBackend();
        // Both conditions are needed: the queue can be empty while its last request still awaits
        // an answer.
        while (world.manager->HasRequestInFlight() || world.manager->QueuedCount() > 0)
            world.runtime.StepFor(1);
        last = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done != kRequests)
            state.SkipWithError("requests failed");
    }
    secondsPerRequest["queue"] = last / kRequests;
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_EnqueueClear(benchmark::State& state) {
    QueueWorld world;
    world.manager->OnFetchConfigStarted();  // paused: nothing is sent
    const std::string base = world.manager->BaseBackendAPIUri();
    // The requests hold this address, so it is declared outside the loop and lives through every
    // clear.
    int done = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i)
            std::make_shared<VerifyRequest>(base, &done)->RequestToBackend();
        // Clearing is timed along with queueing, and it leaves the next iteration an empty queue
        // to start from.
        world.manager->ClearAllRequests();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// Wall time is used because much of each request is spent waiting for the server, which the CPU
// time of this thread would miss.
BENCHMARK(BM_RawClient)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Queue)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnqueueClear)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the summary can follow the runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter may have left one of the two out. Testing with count also avoids
    // operator[], which would insert a zero and lead to a division by it.
    if (secondsPerRequest.count("raw") && secondsPerRequest.count("queue")) {
        // Seconds become microseconds here: 200 raw and 250 queued print as 5,000/s and 4,000/s,
        // an overhead of 50 us and 1.25x.
        const double raw = secondsPerRequest["raw"] * 1e6, queue = secondsPerRequest["queue"] * 1e6;
        std::printf(
            "\n%d requests, last iteration: raw client %.1f us/request (%.0f/s), queue %.1f us/request "
            "(%.0f/s); queue overhead %.1f us/request (%.2fx the baseline)\n",
            kRequests, raw, 1e6 / raw, queue, 1e6 / queue, queue - raw, queue / raw);
    }
    return 0;
}
