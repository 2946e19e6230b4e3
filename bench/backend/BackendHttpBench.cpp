// The backend's per-request cost over real HTTP, beside a minimal Beast server run in the same process on as many
// I/O threads, which answers every request with a fixed envelope (the baseline). A load generator of 1, 16 or 64
// keep-alive connections, each on its own thread, sends requests back to back for a fixed time.
//   BM_Health/N        GET /health
//   BM_CreateToken/N   POST /api/auth/create-token against a database on disk (one committed write each)
// The backend runs on its default I/O threads (cores up to 4), the baseline on as many.
// Counters: requests_per_second and p99_ms of the backend, baseline_requests_per_second and baseline_p99_ms of the
// minimal server, and the ratio of the two rates. The backend logs to stderr as the service stack does: run with
// 2>/dev/null.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpConnection.h"
#include "services/backend/BackendServer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using asio::ip::tcp;
using namespace Korvel::Services::Backend;
using Clock = std::chrono::steady_clock;
using HushlingBench::Connection;

// Puts the same load on the backend and on a bare Beast server, one after the other, and reports
// both rates and their ratio. Measure takes the connection count from the benchmark argument and
// calls RunLoad once per server with identical request bytes. Both servers live in one Stacks
// object, created on first use and kept until exit, so start-up falls outside the timed runs.
// RunLoad accepts an answer by its envelope text, which is why the baseline's fixed body carries
// the same success field.
constexpr auto kRunTime = std::chrono::seconds(2);

// hardware_concurrency may answer 0 when the count is unknown, and the clamp turns that into 1; 2
// cores give 2 threads and 16 give 4.
unsigned IoThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// The least HTTP server Beast makes: read a request, answer a fixed body, keep the connection.
class MinimalServer {
public:
    // Port 0 lets the system choose a free port, which Port() reads back.
    MinimalServer() : io(static_cast<int>(IoThreads())), acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        // The first accept is queued before the threads start, since io.run() returns at once when
        // it has no work.
        Accept();
        for (unsigned i = 0; i < IoThreads(); ++i)
            threads.emplace_back([this] { io.run(); });
    }
    ~MinimalServer() {
        // stop() makes run() return without waiting for open sessions. The threads must be joined
        // before the members they use are destroyed.
        io.stop();
        for (auto& t : threads)
            t.join();
    }
    uint16_t Port() const { return acceptor.local_endpoint().port(); }

private:
    // A session owns itself through the shared pointer held by its pending handler. Read and
    // Answer alternate with one operation outstanding, so several I/O threads need no strand. On
    // an error, such as the client closing, nothing new is started, the last reference goes and
    // the socket closes.
    struct Session : std::enable_shared_from_this<Session> {
        explicit Session(tcp::socket socket) : stream(std::move(socket)) {}
        beast::tcp_stream stream;
        // Kept between reads, because it may already hold bytes that belong to the next request.
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;

        void Read() {
            // Beast needs an empty message to read into, so the former request's fields and body
            // are dropped first.
            request = {};
            http::async_read(stream, buffer, request, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (!ec)
                    self->Answer();
            });
        }
        void Answer() {
            response = {http::status::ok, request.version()};
            response.set(http::field::content_type, "application/json; charset=utf-8");
            response.keep_alive(request.keep_alive());
            response.body() = R"({"IsSuccess":true,"Data":{"Status":"Ok"}})";
            // This sets Content-Length from the body, so it has to follow the assignment above;
            // the client's Connection relies on that header to find the end of the answer.
            response.prepare_payload();
            // The write refers to the response until it completes, which is why the response is a
            // member and not a local.
            http::async_write(stream, response, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (!ec)
                    self->Read();
            });
        }
    };

    void Accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            // Without Nagle's delay a small answer leaves at once, as the client's requests do.
            socket.set_option(tcp::no_delay(true));
            std::make_shared<Session>(std::move(socket))->Read();
            // Each accept handles one connection, so the next one has to be queued here.
            Accept();
        });
    }

    // Declared first, so the context exists before the acceptor that needs it and is destroyed
    // after it.
    asio::io_context io;
    tcp::acceptor acceptor;
    std::vector<std::thread> threads;
};

// The baseline is a member, so it is already listening when the constructor body starts the
// backend. At exit the backend is stopped first and the baseline's own destructor runs afterwards.
struct Stacks {
    std::filesystem::path folder;
    std::unique_ptr<BackendServer> backend;
    MinimalServer baseline;

    Stacks() {
        folder = std::filesystem::temp_directory_path() / ("hushling-http-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        BackendSettings settings;
        settings.dataFolder = folder.string();
        // As the service stack logs: to stderr.
        settings.logger = [](BackendLogLevel, std::string_view line) {
            // A string_view need not end in a null character, so the length is passed with the
            // text.
            std::fprintf(stderr, "[services] backend: %.*s\n", static_cast<int>(line.size()), line.data());
        };
        backend = std::make_unique<BackendServer>(settings);
        std::string error;
        if (!backend->Start(&error)) {
            std::fprintf(stderr, "backend did not start: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~Stacks() {
        backend->Stop();
        std::filesystem::remove_all(folder);
    }
};

Stacks& SharedStacks() {
    static Stacks stacks;
    return stacks;
}

// The zero defaults stand for a run without a single answer.
struct LoadResult {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    int64_t failures = 0;
};

LoadResult RunLoad(uint16_t port, int connections, const std::string& request) {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> failures{0};
    std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            Connection connection(port);
            auto& mine = latencies[static_cast<size_t>(i)];
            // Reserving ahead keeps reallocation out of the loop: 200,000 samples in 2 s would be
            // 100,000 requests a second on one connection. At 8 bytes each that is 1.6 MB per
            // connection, about 102 MB for 64. A longer list simply grows.
            mine.reserve(200000);
            while (connection.Open() && !stop.load(std::memory_order_relaxed)) {
                const Clock::time_point sent = Clock::now();
                const std::string body = connection.Exchange(request);
                if (body.find("\"IsSuccess\":true") == std::string::npos) {
                    failures.fetch_add(1);
                    return;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            }
        });
    }
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& list : latencies)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    LoadResult result;
    result.requestsPerSecond = static_cast<double>(all.size()) / seconds;
    // 5,000 samples give index 4,950 of the sorted list; no samples give 0.
    result.p99Ms = all.empty() ? 0.0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.failures = failures.load();
    return result;
}

void Measure(benchmark::State& state, const std::string& request) {
    Stacks& stacks = SharedStacks();
    const int connections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The two loads never overlap, so the servers do not compete with each other for cores
        // while being measured.
        const LoadResult backend = RunLoad(stacks.backend->Port(), connections, request);
        const LoadResult baseline = RunLoad(stacks.baseline.Port(), connections, request);
        state.counters["requests_per_second"] = backend.requestsPerSecond;
        state.counters["p99_ms"] = backend.p99Ms;
        state.counters["baseline_requests_per_second"] = baseline.requestsPerSecond;
        state.counters["baseline_p99_ms"] = baseline.p99Ms;
        // 30,000 against 60,000 requests a second gives 0.5; a baseline without answers gives 0
        // instead of a division by zero.
        state.counters["ratio"] =
            baseline.requestsPerSecond > 0 ? backend.requestsPerSecond / baseline.requestsPerSecond : 0.0;
        state.counters["failures"] = static_cast<double>(backend.failures + baseline.failures);
        // The reported time spans both loads, so it is at least twice kRunTime, or 4 s.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_Health(benchmark::State& state) {
    Measure(state, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}
BENCHMARK(BM_Health)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CreateToken(benchmark::State& state) {
    const std::string form = "Credential=Peekaroo&Username=Peekaroo&Password=LOCAL_DEPLOYKEY";
    // The baseline gets this same POST and answers its fixed body, so the difference includes the
    // backend's parsing and database work.
    Measure(state, "POST /api/auth/create-token HTTP/1.1\r\nHost: 127.0.0.1\r\nclient_version: 1.0.0\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(form.size()) + "\r\n\r\n" + form);
}
BENCHMARK(BM_CreateToken)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
