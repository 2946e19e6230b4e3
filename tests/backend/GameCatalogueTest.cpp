// What the backend reads from the game-data document, and its refusal to run on a document it cannot use.
#include <gtest/gtest.h>

#include "services/backend/BackendServer.h"
#include "services/backend/BackendSettings.h"
#include "services/backend/GameCatalogue.h"
#include "tests/backend/ApiTestSupport.h"

namespace Korvel::Services::Backend {
namespace {

// The edit passed in changes nothing, so the game data is parsed as it stands. A parse failure is
// recorded here with its error text but null is still returned, so callers assert on the pointer
// before using it.
std::unique_ptr<GameCatalogue> RepositoryCatalogue() {
    std::string error;
    auto catalogue = GameCatalogue::Parse(Testing::GameDataWith([](nlohmann::json&) {}), error);
    EXPECT_NE(catalogue, nullptr) << error;
    return catalogue;
}

// Sixteen letters pass and seventeen do not, and two are too few. "Dickens" passes while
// "Dickensian" fails, so accepting a name does not extend to longer names containing it. The name
// with a two-byte UTF-8 letter is of allowed length, so its characters are what rule it out.
TEST(GameCatalogue, NamesFollowTheGameDataLengthsCharactersAndWordLists) {
    const auto catalogue = RepositoryCatalogue();
    ASSERT_NE(catalogue, nullptr);
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"Ann", true},          {"ab", false},           {"abcdefghijklmnop", true},
                 {"abcdefghijklmnopq", false}, {"Ann Lee", false}, {"Ann_Lee", false},
                 {"xxFUCKxx", false},    {"Dickens", true},       {"Dickensian", false},
                 {"J\xc3\xbcrgen", false}, {"", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(catalogue->AcceptsName(row.name), row.accepted);
    }
}

TEST(GameCatalogue, ItemsKnowTheirSocketsAndDefaultsFillEverySocket) {
    const auto catalogue = RepositoryCatalogue();
    ASSERT_NE(catalogue, nullptr);
    const struct {
        const char* id;
        int socket;
    } cases[] = {{"wp_bat_01", 0},         {"hat_cap_01", 1},           {"upper_tshirt_01", 2},
                 {"lower_jeans_01", 3},    {"booster_decoy_01", 4},     {"booster_scanner_01", 5},
                 {"ce_default_01", 6}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(catalogue->FindItem(row.id), nullptr);
        EXPECT_EQ(catalogue->FindItem(row.id)->socket, row.socket);
        // The socket number doubles as the index into the default equipment, so the rows for 0 to
        // 6 check both the item's socket and that it is the default there.
        EXPECT_EQ(catalogue->defaultEquipment[row.socket], row.id);
    }
    // at() throws when there is no entry 4, which fails the test instead of reading a missing one.
    EXPECT_EQ(catalogue->rerollCosts.at(4).currency, "Gem");
    EXPECT_EQ(catalogue->FindLootBox("lootbox_starter_gold")->price.amount, 300);
}

TEST(GameCatalogue, TheServerDoesNotStartOnADocumentItCannotUse) {
    // These fail at different depths: text that is not JSON, valid JSON without the needed
    // content, and a default item that no item list defines.
    const char* documents[] = {"not json", "{}", R"({"game_info":{"default_equipment":["no_such_item"]}})"};
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        BackendSettings settings;
        settings.gameDataText = document;
        BackendServer server(settings);
        std::string error;
        EXPECT_FALSE(server.Start(&error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(server.IsRunning());
    }
    BackendSettings missing;
    // Here the document is named by path instead of given as text, and the error must contain that
    // path.
    missing.gameDataPath = "/nonexistent/hushling-gamedata.json";
    std::string error;
    EXPECT_FALSE(BackendServer(missing).Start(&error));
    EXPECT_NE(error.find("/nonexistent"), std::string::npos) << error;
}

}  // namespace
}  // namespace Korvel::Services::Backend
