#include "services/rooms/UdpRoomServer.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/rooms/wire/EnetTransport.h"

namespace Korvel::Services::Rooms {

using namespace Korvel::Platform::Rooms;

namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

struct UdpRoomServer::State {
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<RoomServer> server;
};

std::unique_ptr<UdpRoomServer> UdpRoomServer::Start(UdpServerOptions options, std::string& error) {
    auto transport = EnetTransport::Listen(options.address, options.port, options.settings.maxConnections + 64, error);
    if (!transport) {
        return nullptr;
    }
    auto result = std::unique_ptr<UdpRoomServer>(new UdpRoomServer());
    result->port = transport->BoundPort();
    result->state = std::make_unique<State>();
    result->state->transport = std::move(transport);
    result->state->server =
        std::make_unique<RoomServer>(options.settings, *result->state->transport, [] { return SteadySeconds(); });
    result->state->server->Start();
    WriteLog(options.settings.log, LogLevel::Info,
             "room server listening on " + options.address + ":" + std::to_string(result->port));
    result->thread = std::thread([self = result.get(), options]() mutable { self->Run(std::move(options)); });
    return result;
}

UdpRoomServer::~UdpRoomServer() {
    Stop();
}

void UdpRoomServer::Stop() {
    stopping = true;
    if (thread.joinable()) {
        thread.join();
    }
}

UdpServerCounters UdpRoomServer::Counters() const {
    return {cpuSeconds.load(),   passes.load(),     datagramsIn.load(),
            datagramsOut.load(), messagesIn.load(), messagesOut.load()};
}

void UdpRoomServer::Run(UdpServerOptions options) {
    const auto interval = std::chrono::duration<double>(std::max(0.0, options.passIntervalSeconds));
    while (!stopping) {
        const auto passStart = std::chrono::steady_clock::now();
        state->server->Poll();
        cpuSeconds = ThreadCpuSeconds();
        const auto traffic = state->transport->Counters();
        const ServerStats& stats = state->server->Stats();
        ++passes;
        datagramsIn = traffic.datagramsReceived;
        datagramsOut = traffic.datagramsSent;
        messagesIn = stats.messagesIn;
        messagesOut = stats.messagesOut;
        std::this_thread::sleep_until(passStart + interval);
        state->transport->WaitForTraffic(2);
    }
    state->server->Stop();
    cpuSeconds = ThreadCpuSeconds();
}

bool RunUdpRoomServer(UdpServerOptions options, const std::atomic<bool>& stop, std::string& error,
                      std::atomic<std::uint16_t>* boundPort) {
    auto server = UdpRoomServer::Start(std::move(options), error);
    if (!server) {
        return false;
    }
    if (boundPort) {
        *boundPort = server->Port();
    }
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server->Stop();
    return true;
}

}  // namespace Korvel::Services::Rooms
