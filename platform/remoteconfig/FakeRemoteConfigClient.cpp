/*
 * Keeps callbacks in first-in, first-out queues and runs one each time a test answers. Fetch and
 * activation answers update the stored state before the callback runs, so a callback that reads
 * the client sees the new state.
 */
#include "platform/remoteconfig/FakeRemoteConfigClient.h"

#include <stdexcept>

namespace Korvel::Platform::RemoteConfig {

namespace {
// Returns false when nobody waits. The entry leaves the queue before it runs, so a callback may
// ask again without disturbing its own release; an empty callback still counts as released.
template <class Queue, class... Args>
bool Release(Queue& queue, Args&&... args) {
    if (queue.empty())
        return false;
    auto done = std::move(queue.front());
    queue.pop_front();
    if (done)
        done(std::forward<Args>(args)...);
    return true;
}
}  // namespace

SystemTime FakeRemoteConfigClient::LastFetchTime() const {
    if (lastFetchTimeThrows || !info.fetchTime)
        throw std::runtime_error("no fetch time");
    return *info.fetchTime;
}

bool FakeRemoteConfigClient::AnswerDependencies(DependencyStatus status) {
    return Release(dependencyWaiters, status);
}

bool FakeRemoteConfigClient::AnswerFetch(const FetchAnswer& answer) {
    // With no fetch waiting, the answer is dropped and the stored info stays as it was.
    if (fetchWaiters.empty())
        return false;
    info.lastFetchStatus = answer.status;
    info.lastFetchFailureReason = answer.reason;
    info.throttledEndTime = answer.throttledEnd;
    if (answer.status == LastFetchStatus::Success) {
        fetched = remoteValues;
        info.fetchTime = std::chrono::system_clock::now();
    }
    return Release(fetchWaiters, answer.outcome);
}

bool FakeRemoteConfigClient::AnswerActivate() {
    if (activateWaiters.empty())
        return false;
    // Compared before the copy, which would make both maps equal.
    const bool changed = active != fetched;
    active = fetched;
    return Release(activateWaiters, changed);
}

bool FakeInternetProbe::AnswerProbe(bool online) {
    return Release(waiters, online);
}

}  // namespace Korvel::Platform::RemoteConfig
