#pragma once

#include <deque>
#include <vector>

#include "platform/remoteconfig/IRemoteConfigClient.h"

namespace Korvel::Platform::RemoteConfig {

// A remote-configuration client a test scripts. Answers wait until the test releases them (Answer...), so a test
// chooses the frame on which each arrives; nothing is answered inside the call that asked.
class FakeRemoteConfigClient final : public IRemoteConfigClient {
public:
    // One scripted fetch: the task's outcome and the info it leaves.
    struct FetchAnswer {
        TaskOutcome outcome = TaskOutcome::Completed;
        LastFetchStatus status = LastFetchStatus::Success;
        FetchFailureReason reason = FetchFailureReason::Invalid;
        SystemTime throttledEnd{};
    };

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
        dependencyWaiters.push_back(std::move(done));
    }
    void Fetch(std::chrono::seconds cacheExpiration, std::function<void(TaskOutcome)> done) override {
        ++fetchCount;
        lastCacheExpiration = cacheExpiration;
        fetchWaiters.push_back(std::move(done));
    }
    ConfigInfo Info() const override { return info; }
    void Activate(std::function<void(bool)> done) override {
        ++activateCount;
        activateWaiters.push_back(std::move(done));
    }
    std::map<std::string, std::string> AllValues() const override { return active; }
    SystemTime LastFetchTime() const override;

    // The values the next successful fetch delivers (active only once activated).
    std::map<std::string, std::string> remoteValues;
    // LastFetchTime throws while true.
    bool lastFetchTimeThrows = false;

    // Releases the oldest waiting dependency check.
    bool AnswerDependencies(DependencyStatus status);
    // Releases the oldest waiting fetch.
    bool AnswerFetch(const FetchAnswer& answer);
    // Releases the oldest waiting activation (fetched values become active first); an activation never released
    // never reports.
    bool AnswerActivate();
    size_t WaitingFetches() const { return fetchWaiters.size(); }
    size_t WaitingActivations() const { return activateWaiters.size(); }

    int fetchCount = 0;
    int activateCount = 0;
    std::chrono::seconds lastCacheExpiration{-1};

private:
    ConfigInfo info;
    std::map<std::string, std::string> fetched;
    std::map<std::string, std::string> active;
    std::deque<std::function<void(DependencyStatus)>> dependencyWaiters;
    std::deque<std::function<void(TaskOutcome)>> fetchWaiters;
    std::deque<std::function<void(bool)>> activateWaiters;
};

// An internet probe a test scripts: each Head waits until AnswerProbe.
class FakeInternetProbe final : public IInternetProbe {
public:
    void Head(const std::string& uri, std::function<void(bool)> done) override {
        uris.push_back(uri);
        waiters.push_back(std::move(done));
    }
    bool AnswerProbe(bool online);
    size_t Waiting() const { return waiters.size(); }
    std::vector<std::string> uris;

private:
    std::deque<std::function<void(bool)>> waiters;
};

}  // namespace Korvel::Platform::RemoteConfig
