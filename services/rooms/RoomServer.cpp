/*
 * Ties the workers to one hub and runs their life cycle. Control goes from Start through repeated
 * Poll calls to Stop, and totals are summed over the workers on request. Each worker borrows the
 * hub and one transport, so the transports must outlive the server: stopping still sends through
 * them.
 */
#include "services/rooms/RoomServer.h"

namespace Korvel::Services::Rooms {

using namespace Korvel::Platform::Rooms;

RoomServer::RoomServer(ServerSettings settings, Transport& transport, std::function<double()> clock)
    : RoomServer(std::move(settings), std::vector<Transport*>{&transport}, std::move(clock)) {}

RoomServer::RoomServer(ServerSettings settings, const std::vector<Transport*>& transports,
                       std::function<double()> clock)
    : hub(std::move(settings), std::move(clock), std::min(transports.size(), kMaxWorkers)) {
    // With 20 transports the hub has 16 inboxes, so the first 16 get a worker and the rest stay
    // unused; a worker's index has to fit in kWorkerBits.
    for (std::size_t i = 0; i < hub.WorkerCount(); ++i) {
        workers.push_back(std::make_unique<RoomWorker>(hub, i, *transports[i]));
    }
}

RoomServer::~RoomServer() {
    Stop();
}

void RoomServer::Start() {
    if (running) {
        return;
    }
    running = true;
    for (auto& worker : workers) {
        worker->Start();
    }
    WriteLog(hub.Settings().log, LogLevel::Info,
             "room server started with " + std::to_string(workers.size()) + " worker(s)");
}

void RoomServer::Stop() {
    if (!running) {
        return;
    }
    // Workers go first: they give their connection counts back to the hub but do not leave their
    // rooms, which Clear then drops whole.
    for (auto& worker : workers) {
        worker->Stop();
    }
    hub.Clear();
    running = false;
    WriteLog(hub.Settings().log, LogLevel::Info, "room server stopped");
}

void RoomServer::Poll() {
    for (auto& worker : workers) {
        worker->Poll();
    }
    // Worker 0 has finished its turn when worker 1 posts to it; without this second pass that mail
    // would wait for the next Poll.
    if (workers.size() > 1) {
        for (auto& worker : workers) {
            worker->DeliverPosted();
        }
    }
}

std::size_t RoomServer::ConnectionCount() const {
    std::size_t total = 0;
    for (const auto& worker : workers) {
        total += worker->ConnectionCount();
    }
    return total;
}

const Room* RoomServer::FindRoom(const std::string& appId, const std::string& name) const {
    // Must build the same key as RoomKey in RoomWorker.cpp.
    return hub.FindRoom(appId + '\n' + name);
}

ServerStats RoomServer::Stats() const {
    ServerStats total;
    for (const auto& worker : workers) {
        total += worker->Stats();
    }
    return total;
}

}  // namespace Korvel::Services::Rooms
