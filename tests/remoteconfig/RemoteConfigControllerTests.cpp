/*
 * Drives the remote configuration controller through its whole cycle with a fake client and a fake
 * connectivity probe. A fetch first sends a probe, then asks the client for values, activates
 * them, and generates the configuration that the queries read. The tests answer these stages by
 * hand and step frames between them, so retries, stale answers, refusals and a missing activation
 * report can be placed exactly. The status must follow the same order: NotFetch, Fetching,
 * ActivatingConfig, then Success, with failures leaving the path early.
 */
#include <gtest/gtest.h>

#include "tests/remoteconfig/RemoteConfigWorld.h"

namespace {

using namespace RemoteConfigTest;
using Korvel::Platform::RemoteConfig::DependencyStatus;
using Korvel::Platform::RemoteConfig::FetchFailureReason;
using Korvel::Platform::RemoteConfig::LastFetchStatus;
using Korvel::Platform::RemoteConfig::TaskOutcome;
using InitStatus = RemoteConfigController::InitStatus;

const FakeRemoteConfigClient::FetchAnswer kFailed{TaskOutcome::Faulted, LastFetchStatus::Failure,
                                                  FetchFailureReason::Error};
// The task itself completed, yet the last fetch is still pending, so a controller that looked only
// at the task's outcome would take this for a success.
const FakeRemoteConfigClient::FetchAnswer kPending{TaskOutcome::Completed, LastFetchStatus::Pending};

TEST(RemoteConfigFetch, RetriesThreeTimesOneSecondApartAndGivesUpOnce) {
    struct Case {
        const char* name;
        std::vector<FakeRemoteConfigClient::FetchAnswer> answers;
        int gaveUp;
        ConfigStatus end;
    };
    // Four answers are the first try plus three retries. The end status follows the last answer:
    // the second case ends on a pending one and so reports Pending, not Failure. An empty answer
    // `{}` is a success.
    const Case cases[] = {
        {"four failures", {kFailed, kFailed, kFailed, kFailed}, 1, ConfigStatus::Failure},
        {"pending counts as a failure", {kPending, kFailed, kPending, kPending}, 1, ConfigStatus::Pending},
        {"three failures then a success", {kFailed, kFailed, kFailed, {}}, 0, ConfigStatus::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        int gaveUp = 0, started = 0;
        // The counter's address is the subscription key, so each counter can have its own
        // subscription.
        world.remote->OnFetchConfigFailAfterRetries.Subscribe(&gaveUp, [&] { ++gaveUp; });
        world.remote->OnFetchConfigStarted.Subscribe(&started, [&] { ++started; });
        world.remote->FetchConfig();
        // Answered once for the whole case; the retries go straight to the client.
        world.probe->AnswerProbe(true);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_EQ(world.client->WaitingFetches(), 1u) << "try " << i;
            world.client->AnswerFetch(c.answers[i]);
            if (i + 1 < c.answers.size()) {
                EXPECT_EQ(gaveUp, 0) << "never before the last try";
                world.Frames(50);  // 0.83 s: the cooldown still runs
                EXPECT_EQ(world.client->WaitingFetches(), 0u);
                // Frames last 1/60 s, so 50 + 11 = 61 frames come to about 1.02 s, just past the
                // one-second cooldown. The next try is then waiting at the top of the loop.
                world.Frames(11);
            }
        }
        // Needed by the case that ends in success; the other two must keep their failed or pending
        // status across it.
        world.client->AnswerActivate();
        // Two seconds is twice the cooldown, long enough for an unwanted fifth try to show up in
        // fetchCount.
        world.Frames(120);
        EXPECT_EQ(gaveUp, c.gaveUp);
        EXPECT_EQ(world.remote->LastConfigStatus(), c.end);
        EXPECT_EQ(world.client->fetchCount, 4) << "no fifth try";
        EXPECT_EQ(world.probe->uris.size(), 1u) << "the retries send no probe";
        EXPECT_EQ(started, 1);
        // With an expiration of zero, Remote Config treats no earlier fetch as fresh enough to
        // reuse.
        EXPECT_EQ(world.client->lastCacheExpiration, std::chrono::seconds(0));
    }
}

TEST(RemoteConfigFetch, OfflineFailsAtOnceWithoutAFetchOrRetry) {
    World world;
    int gaveUp = 0;
    world.remote->OnFetchConfigFailAfterRetries.Subscribe(&gaveUp, [&] { ++gaveUp; });
    world.remote->FetchConfig();
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::NotFetch) << "the probe is in flight";
    world.probe->AnswerProbe(false);
    // About 3.3 s, longer than three cooldowns, so a retry after the failed probe would have been
    // seen.
    world.Frames(200);
    EXPECT_EQ(gaveUp, 1);
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Failure);
    EXPECT_EQ(world.client->fetchCount, 0);
}

TEST(RemoteConfigFetch, RefusalsLeaveTheRunningFetchAlone) {
    World world;
    world.remote->FetchConfig();
    world.remote->FetchConfig();  // the probe is still in flight: accepted, the first probe's answer is stale
    EXPECT_EQ(world.probe->Waiting(), 2u);
    // Answers the older of the two probes. The second FetchConfig replaced it, so its success must
    // not start a fetch; the next answer belongs to the current probe and does.
    world.probe->AnswerProbe(true);
    EXPECT_EQ(world.client->fetchCount, 0) << "a stale probe answer starts nothing";
    world.probe->AnswerProbe(true);
    ASSERT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Fetching);
    // From Fetching on, both calls are refused with a log line, and the running fetch goes on to
    // succeed below.
    world.remote->FetchConfig();
    world.remote->ClearFetchConfig();
    EXPECT_TRUE(world.Logged("RemoteConfigController: still fetching config. Do not call FetchConfig() again!"));
    EXPECT_TRUE(world.Logged("Do not call ClearFetchConfig()"));
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Fetching);
    world.client->AnswerFetch({});
    world.client->AnswerActivate();
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Success);
}

TEST(RemoteConfigFetch, AFailedDependencyCheckIsFinal) {
    // Built with false, the world leaves the dependency check open for the test to answer.
    World world(false);
    int failed = 0;
    world.remote->OnFirebaseInitializeFailed.Subscribe(&failed, [&] { ++failed; });
    world.client->AnswerDependencies(DependencyStatus::UnavailableMissing);
    EXPECT_EQ(world.remote->InitializedStatus(), InitStatus::Failure);
    EXPECT_EQ(failed, 1);
    world.remote->FetchConfig();
    world.remote->ClearFetchConfig();
    // FetchConfig was turned away before it reached even the probe, the first stage of a fetch.
    EXPECT_EQ(world.probe->Waiting(), 0u);
    EXPECT_TRUE(world.Logged("initializedStatus is not success. Fail to call FetchConfig()."));
    EXPECT_TRUE(world.Logged("initializedStatus is not success. Fail to call ClearFetchConfig()."));
}

// Separates three outcomes that are easy to confuse: whether generation finished, whether a record
// was read, and whether the version is supported. A missing or unreadable record still ends in
// Success, but gives no configuration, no callback and a closed version gate.
TEST(RemoteConfigGeneration, RecordsGateAndCallbacks) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        bool hasRecord;
        bool supported;
        bool maintenance;
        // Tells whether a maintenance notice was read, which is separate from being under
        // maintenance: the bypass case has the notice, yet IsMaintenance is false.
        bool hasNotice;
        const char* line;
    };
    const Case cases[] = {
        {"a supported record", {{"release_game_config_1_0_0", Record()}}, true, true, false, false, nullptr},
        {"no record for this version", {{"release_game_config_0_9_0", Record()}}, false, false, false, false, nullptr},
        {"a record that is not JSON", {{"release_game_config_1_0_0", "{not json"}}, false, false, false, false,
         "fail to TryDeserializeObject of type: Korvel.Hushling.GameEnvironment.GameEnvironmentConfig"},
        {"a record of the wrong shape", {{"release_game_config_1_0_0", "[1, 2]"}}, false, false, false, false,
         "fail to TryDeserializeObject"},
        {"maintenance", {{"release_game_config_1_0_0", Record()}, {"release_game_maintenance", R"({"is_maintenance": true})"}},
         true, true, true, true, nullptr},
        {"maintenance bypassed",
         {{"release_game_config_1_0_0", Record(R"(, "is_bypass_maintenance": true)")},
          {"release_game_maintenance", R"({"is_maintenance": true})"}},
         true, true, false, true, nullptr},
        {"an unsupported version", {{"release_game_config_1_0_0", R"({"is_version_supported": false})"}}, true, false,
         false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Replaces the whole map, so a key that the case does not name is absent.
        world.client->remoteValues = c.values;
        int calls = 0, generated = 0;
        // Runs while the status is still ActivatingConfig, and only when a record was read.
        // OnGameConfigGenerated comes later, after the move to Success, and fires with or without
        // a record.
        world.remote->AddOnGameConfigGenerateSuccessCallback(&calls, [&](auto config) {
            ++calls;
            EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::ActivatingConfig) << "before the status moves";
            EXPECT_NE(config, nullptr);
        });
        world.remote->OnGameConfigGenerated.Subscribe(&generated, [&] {
            ++generated;
            EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Success);
        });
        world.FetchAll();
        EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Success) << "a generation always ends in Success";
        EXPECT_EQ(generated, 1);
        EXPECT_EQ(calls, c.hasRecord ? 1 : 0);
        EXPECT_EQ(world.remote->GameEnvironmentConfig() != nullptr, c.hasRecord);
        EXPECT_EQ(world.remote->IsGameVersionSupported(), c.supported);
        EXPECT_EQ(world.remote->GameEnvironmentMaintenance() != nullptr, c.hasNotice);
        EXPECT_EQ(world.remote->IsMaintenance(), c.maintenance);
        // A null line means the case makes no claim about the log.
        if (c.line != nullptr)
            EXPECT_TRUE(world.Logged(c.line));
    }
}

TEST(RemoteConfigGeneration, TheWatchdogGeneratesWhenTheActivationNeverReports) {
    World world;
    world.remote->FetchConfig();
    // Takes the fetch through to success but leaves the activation unanswered, which is the
    // situation the watchdog exists for.
    world.FetchWith({});
    ASSERT_EQ(world.remote->LastConfigStatus(), ConfigStatus::ActivatingConfig);
    world.Frames(3);
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::ActivatingConfig) << "0.05 s is too early";
    // 3 + 10 = 13 frames are about 0.22 s, past the 0.1 s limit; the first three were only 0.05 s.
    world.Frames(10);
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Success) << "0.1 s after the fetch succeeded";
    // Generated from the values active then: none yet, so no record and the version gate closed.
    EXPECT_EQ(world.remote->GameEnvironmentConfig(), nullptr);
    EXPECT_FALSE(world.remote->IsGameVersionSupported());
}

TEST(RemoteConfigGeneration, ASecondReportAndLateSubscribers) {
    World world;
    world.remote->FetchConfig();
    world.FetchWith({});
    world.Frames(10);  // the watchdog generates
    ASSERT_EQ(world.remote->LastConfigStatus(), ConfigStatus::Success);
    int generated = 0;
    world.remote->OnGameConfigGenerated.Subscribe(&generated, [&] { ++generated; });
    // The real activation report arrives after the watchdog has generated. It must be logged and
    // ignored, or subscribers would be told twice about one fetch.
    world.client->AnswerActivate();
    EXPECT_TRUE(world.Logged("game configs have already been generated. OnActivateAsyncDoneMainThread() will not execute."));
    EXPECT_EQ(generated, 0);

    // A full fetch gives the controller a record, which the late subscription below needs in order
    // to be called at once.
    world.FetchAll();
    int calls = 0;
    world.remote->AddOnGameConfigGenerateSuccessCallback(&calls, [&](auto) { ++calls; });
    EXPECT_EQ(calls, 1) << "a late subscriber is called at once";
    world.FetchAll();
    EXPECT_EQ(calls, 2) << "and again after the next fetch";
    // Removal uses the same key as the subscription; the fetch that follows must leave the count
    // at 2.
    world.remote->RemoveOnGameConfigGenerateSuccessCallback(&calls);
    world.FetchAll();
    EXPECT_EQ(calls, 2);
}

TEST(RemoteConfigQueries, KeysAndQuestionsBeforeAnyGeneration) {
    World world;
    // Dots become underscores, so each app version looks up its own record.
    EXPECT_EQ(world.remote->EnvironmentKey("2.10.1"), "release_game_config_2_10_1");
    // Before any generation these questions answer false and log a line instead of failing, so a
    // false here does not mean the version was judged unsupported.
    EXPECT_FALSE(world.remote->IsGameVersionSupported());
    EXPECT_TRUE(world.Logged("IsGameVersionSupported still does not have a value"));
    EXPECT_FALSE(world.remote->IsMaintenance());
    EXPECT_TRUE(world.Logged("gameEnvironmentMaintenance is null"));
    EXPECT_FALSE(world.remote->IsGameDataVersionCached());
    EXPECT_TRUE(world.Logged("gameEnvironmentConfig is still null. Fail to call IsGameDataVersionCached()."));
}

TEST(RemoteConfigQueries, ClearingDropsTheRecordButKeepsTheStoreLinks) {
    World world;
    world.FetchAll();
    // Confirms that the store links were there before clearing, so the last check shows they were
    // kept.
    ASSERT_NE(world.remote->GameEnvironmentStore(), nullptr);
    world.remote->ClearFetchConfig();
    EXPECT_EQ(world.remote->LastConfigStatus(), ConfigStatus::NotFetch);
    EXPECT_EQ(world.remote->GameEnvironmentConfig(), nullptr);
    EXPECT_EQ(world.remote->GameEnvironmentMaintenance(), nullptr);
    EXPECT_NE(world.remote->GameEnvironmentStore(), nullptr);
}

}  // namespace
