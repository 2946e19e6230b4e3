/*
 * Tests how the game-data document is downloaded, kept in a file and answered from that file
 * later. A configuration names a version and an address on a local server; asking for the document
 * either reads the file or sends a request, which the tests tell apart by the server's request
 * count. The stored version preference and the file must agree with the configuration for the
 * cache to be used. Bad downloads, maintenance and overlapping requests must leave the cached file
 * alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/core/settings/PlayerPrefs.h"
#include "platform/storage/DataFolders.h"
#include "tests/backend_queue/MisbehavingServer.h"
#include "tests/remoteconfig/RemoteConfigWorld.h"

namespace {

using namespace RemoteConfigTest;
using Korvel::Hushling::Settings::PlayerPrefs;

// A configuration whose game-data document is served by a local server under /body/doc.
struct CacheWorld : World {
    CacheWorld() {
        // Needs the server's port; members are constructed before this body runs, so `server` is
        // ready although it is declared last.
        Configure("v1", R"({"is_maintenance": false})");
    }
    void Configure(const std::string& version, const std::string& maintenance) {
        client->remoteValues["release_game_config_1_0_0"] =
            Record(R"(, "game_data_version": ")" + version + R"(", "game_data_url": "http://127.0.0.1:)" +
                   std::to_string(server.Port()) + R"(/body/doc")");
        client->remoteValues["release_game_maintenance"] = maintenance;
        FetchAll();
    }
    // Asks for the document and steps (real time passing) until it answers.
    std::optional<std::string> Get() {
        std::optional<std::string> answer;
        remote->GetGameDataJson([&](const std::string& text) { answer = text; });
        // The server answers in real time, so the limit is wall-clock time rather than a frame
        // count. An empty optional means no answer came within three seconds, which differs from
        // an answer of "".
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!answer && std::chrono::steady_clock::now() < until) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return answer;
    }
    std::filesystem::path File() const {
        return Korvel::Platform::Storage::DataFolders::DefaultPersistentRoot() / "GameData" / "gamedata";
    }
    Korvel::Testing::MisbehavingServer server;
};

TEST(DataFileCache, DownloadsOnceThenAnswersFromTheFile) {
    CacheWorld world;
    world.server.SetBody("doc", R"({"game_config": {"x": 1}})");
    EXPECT_EQ(world.Get(), R"({"game_config": {"x": 1}})");
    EXPECT_EQ(world.server.RequestCount(), 1u);
    EXPECT_EQ(PlayerPrefs::GetString("gamedata-version"), "v1");
    EXPECT_TRUE(world.remote->IsGameDataVersionCached());

    EXPECT_EQ(world.Get(), R"({"game_config": {"x": 1}})");
    EXPECT_EQ(world.server.RequestCount(), 1u) << "the cached version sends no request";

    // The preference still says v1 here, so the version alone is not enough: the file must exist
    // too.
    std::filesystem::remove(world.File());
    EXPECT_FALSE(world.remote->IsGameDataVersionCached());
    EXPECT_TRUE(world.Get().has_value());
    EXPECT_EQ(world.server.RequestCount(), 2u) << "a deleted file is downloaded again";

    world.server.SetBody("doc", R"({"v": 2})");
    world.Configure("v2", R"({"is_maintenance": false})");
    EXPECT_EQ(world.Get(), R"({"v": 2})") << "a new version replaces the file";
    EXPECT_EQ(PlayerPrefs::GetString("gamedata-version"), "v2");
}

TEST(DataFileCache, BadDownloadsAreAnsweredNullAndNeverCached) {
    struct Case {
        const char* name;
        std::string body;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"not JSON", "<html>oops</html>"}, Case{"cut off", R"({"game_co)"}}) {
        SCOPED_TRACE(c.name);
        CacheWorld world;
        world.server.SetBody("doc", R"({"good": true})");
        // Fills the cache with a good v1 document first, so there is something a bad download
        // could damage.
        ASSERT_EQ(world.Get(), R"({"good": true})");
        // The new version makes the cached file outdated and forces the download that then returns
        // the bad body.
        world.Configure("v2", R"({"is_maintenance": false})");
        world.server.SetBody("doc", c.body);
        int failed = 0;
        world.remote->OnGetGameDataJsonFailed.Subscribe(&failed, [&] { ++failed; });
        // The callback did run: "" is the null answer, while a missing answer would be an empty
        // optional.
        EXPECT_EQ(world.Get(), "");
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(PlayerPrefs::GetString("gamedata-version"), "v1") << "the preference still names the old file";
        std::string kept;
        EXPECT_TRUE(std::filesystem::exists(world.File()));
        EXPECT_EQ(Korvel::Platform::Storage::DataFolders().LoadText("GameData/gamedata"), R"({"good": true})");
    }
}

TEST(DataFileCache, MaintenanceAndASecondRequestAreAnsweredNull) {
    CacheWorld world;
    world.server.SetBody("doc", R"({"good": true})");
    ASSERT_TRUE(world.Get().has_value());
    // The version stays v1, which is cached, so maintenance alone explains the empty answer.
    world.Configure("v1", R"({"is_maintenance": true})");
    EXPECT_EQ(world.Get(), "") << "no file read, no request under maintenance";
    EXPECT_EQ(world.server.RequestCount(), 1u);

    // An uncached version makes the first request wait for a download, so it is still running when
    // the second one arrives.
    world.Configure("v3", R"({"is_maintenance": false})");
    std::vector<std::string> answers;
    world.remote->GetGameDataJson([&](const std::string& text) { answers.push_back("first:" + text); });
    world.remote->GetGameDataJson([&](const std::string& text) { answers.push_back("second:" + text); });
    ASSERT_EQ(answers, std::vector<std::string>{"second:"}) << "the second is answered null at once";
    EXPECT_TRUE(world.Logged("getJsonFileRoutine is still running!"));
    // Real time must pass for the download; 1000 rounds of 2 ms give it at least two seconds.
    for (int i = 0; i < 1000 && answers.size() < 2; ++i) {
        world.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The refused second request did not disturb the first, which still delivers its document.
    EXPECT_EQ(answers.back(), R"(first:{"good": true})");
}

}  // namespace
