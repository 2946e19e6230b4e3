/*
 * Runs the room server over real UDP, giving each worker its own socket, thread and mailbox. Start
 * binds every socket before it creates the server and the wake handles, and launches the threads
 * last, so Run finds everything it indexes in place. Each thread then repeats one pass: poll the
 * worker, publish its figures in atomics, sleep out the interval, wait for traffic or mail. The
 * stopping flag ends those loops, and each thread closes its own connections before it exits.
 */
#include "services/rooms/UdpRoomServer.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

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

// Reads the clock of the calling thread, so a worker's usage must be taken on that worker's own
// thread.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A plain bind tells whether anyone holds the port: a group of shared sockets would otherwise join another
// program's group of the same user instead of failing.
bool PortIsFree(const std::string& address, std::uint16_t port, std::string& error) {
    auto probe = EnetTransport::Listen(address, port, 1, error, false);
    return probe != nullptr;
}

}  // namespace

// Members are destroyed in reverse order: the server goes first, while the transports it was given
// as raw pointers still exist.
struct UdpRoomServer::State {
    std::vector<std::unique_ptr<EnetTransport>> transports;
    std::unique_ptr<RoomServer> server;
};

std::size_t DefaultRoomWorkers() {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1; 16 cores
    // become 8.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

std::unique_ptr<UdpRoomServer> UdpRoomServer::Start(UdpServerOptions options, std::string& error) {
    const std::size_t count = std::clamp<std::size_t>(options.workers, 1, kMaxWorkers);
    const bool shared = count > 1;
    // Port 0 names no port to probe, and a single worker binds exclusively, so its own bind fails
    // on a taken port.
    if (shared && options.port != 0 && !PortIsFree(options.address, options.port, error)) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    std::uint16_t port = options.port;
    for (std::size_t i = 0; i < count; ++i) {
        auto transport =
            EnetTransport::Listen(options.address, port, options.settings.maxConnections + 64, error, shared);
        if (!transport) {
            return nullptr;
        }
        // Carries the bound port to the next socket: with port 0 and four workers, if the first
        // gets 50123 the other three bind 50123 too.
        port = transport->BoundPort();
        state->transports.push_back(std::move(transport));
    }
    auto result = std::unique_ptr<UdpRoomServer>(new UdpRoomServer());
    result->port = port;
    std::vector<Transport*> transports;
    for (auto& t : state->transports) {
        transports.push_back(t.get());
    }
    state->server = std::make_unique<RoomServer>(options.settings, transports, [] { return SteadySeconds(); });
    result->state = std::move(state);
    for (std::size_t i = 0; i < count; ++i) {
        auto worker = std::make_unique<Worker>();
        if (shared) {
            // Set before any thread runs and kept until they are joined: other workers post from their threads.
            worker->wakeHandle = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            result->state->server->Hub().MailboxOf(i).SetWake([fd = worker->wakeHandle] {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
            });
        }
        result->workers.push_back(std::move(worker));
    }
    result->state->server->Start();
    WriteLog(options.settings.log, LogLevel::Info,
             "room server listening on " + options.address + ":" + std::to_string(result->port) + " with " +
                 std::to_string(count) + " worker(s)");
    // Threads start in a loop of their own because Run indexes the workers vector, which must no
    // longer grow by then.
    for (std::size_t i = 0; i < count; ++i) {
        result->workers[i]->thread = std::thread(
            [self = result.get(), i, interval = options.passIntervalSeconds] { self->Run(i, interval); });
    }
    return result;
}

UdpRoomServer::~UdpRoomServer() {
    // Joining comes first: a worker still running could post to another and write to a handle
    // already closed.
    Stop();
    for (auto& worker : workers) {
        if (worker->wakeHandle >= 0) {
            close(worker->wakeHandle);
        }
    }
}

void UdpRoomServer::Stop() {
    stopping = true;
    for (auto& worker : workers) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
    if (state) {
        state->server->Stop();
    }
}

UdpServerCounters UdpRoomServer::Counters() const {
    UdpServerCounters total;
    // Each figure is loaded separately while the workers run, so the totals are not a snapshot of
    // one instant.
    for (const auto& w : workers) {
        total.cpuSeconds += w->cpuSeconds.load();
        total.passes += w->passes.load();
        total.datagramsIn += w->datagramsIn.load();
        total.datagramsOut += w->datagramsOut.load();
        total.messagesIn += w->messagesIn.load();
        total.messagesOut += w->messagesOut.load();
    }
    return total;
}

void UdpRoomServer::Run(std::size_t index, double passIntervalSeconds) {
    Worker& self = *workers[index];
    RoomWorker& worker = state->server->Worker(index);
    EnetTransport& transport = *state->transports[index];
    Mailbox& mailbox = state->server->Hub().MailboxOf(index);
    const auto interval = std::chrono::duration<double>(std::max(0.0, passIntervalSeconds));
    while (!stopping) {
        const auto passStart = std::chrono::steady_clock::now();
        worker.Poll();
        self.cpuSeconds = ThreadCpuSeconds();
        const auto traffic = transport.Counters();
        const ServerStats& stats = worker.Stats();
        ++self.passes;
        self.datagramsIn = traffic.datagramsReceived;
        self.datagramsOut = traffic.datagramsSent;
        self.messagesIn = stats.messagesIn;
        self.messagesOut = stats.messagesOut;
        self.connections = worker.ConnectionCount();
        // Counted from the start of the pass: with an interval of 0.2 ms, a pass of 0.05 ms sleeps
        // 0.15 ms more and one of 0.3 ms does not sleep.
        std::this_thread::sleep_until(passStart + interval);
        // Sleeping is announced before the mailbox is checked, so mail posted around this point is
        // either seen by Pending or finds the worker marked as sleeping. In the opposite order,
        // mail arriving between the two steps could wait out the timeout.
        mailbox.SetSleeping(true);
        if (!mailbox.Pending()) {
            transport.WaitForTraffic(2, self.wakeHandle);
        }
        mailbox.SetSleeping(false);
    }
    worker.Stop();
    self.cpuSeconds = ThreadCpuSeconds();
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
