/*
 * Checks how layer names, numbers, collision pairs and masks are read from data and looked up
 * again. The first test uses the table a runtime loads for itself, the second feeds a handwritten
 * table with faults to a separate LayerTable, and the third converts a list of names to a mask and
 * back. Bad entries are expected to be logged and skipped while the good ones still take effect.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Engine;

TEST(LayerTable, TheProjectTableLoadsIntoEveryRuntime) {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    const LayerTable& t = runtime.Layers();
    EXPECT_EQ(t.NameToLayer("Default"), 0);
    EXPECT_EQ(t.NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(t.NameToLayer("UI"), 5);
    EXPECT_GE(t.NameToLayer("MachineOutline"), 0);
    for (const char* carried : {"Default", "Character", "Weapon", "HidingProp", "Decoy", "ClueMarker"}) {
        int layer = t.NameToLayer(carried);
        int twin = t.NameToLayer(std::string(carried) + "_IB");
        ASSERT_GE(layer, 0) << carried;
        ASSERT_GE(twin, 0) << carried << " has a see-through twin";
        EXPECT_EQ(t.CollisionMask(layer), t.CollisionMask(twin)) << carried << " collides as its twin does";
    }
    // Bit 2 is the Ignore Raycast layer, so the default mask holds the other 31 layers.
    EXPECT_EQ(t.DefaultCastMask(), ~(1u << 2));
    EXPECT_FALSE(t.Collides(t.NameToLayer("UI"), 0));
    EXPECT_TRUE(t.Collides(t.NameToLayer("Player"), t.NameToLayer("TriggerZone")));
}

TEST(LayerTable, BadEntriesAreLoggedWithFileAndEntryAndSkipped) {
    Runtime runtime{nullptr, RuntimeOptions{.dataDirectory = "/nonexistent", .echoLog = false}};
    Runtime::Scope scope(runtime);
    LogCapture log(runtime.Logs());
    LayerTable t;
    auto table = nlohmann::json::parse(R"({
      "layers": [
        {"number": 8, "name": "Player"},
        {"number": 9, "name": "Player"},
        {"number": 32, "name": "Beyond"},
        {"number": 0, "name": "Ground"},
        {"number": 10, "name": "Prop"}
      ],
      "ignoreCollisions": [
        {"layer": "Player", "with": ["Prop", "Ghost"]},
        {"layer": "Prop", "with": ["UI"]}
      ],
      "defaultCastMaskExcept": ["Ignore Raycast", "Nowhere"]
    })");
    // Load returns the number of entries it refused: the second Player, number 32 (layers end at
    // 31), the new name for layer 0, the pair naming Ghost, and Nowhere.
    EXPECT_EQ(t.Load(table, "layers.json"), 5);
    EXPECT_EQ(t.NameToLayer("Player"), 8);
    EXPECT_EQ(t.LayerToName(9), "");
    EXPECT_EQ(t.NameToLayer("Beyond"), -1);
    EXPECT_EQ(t.LayerToName(0), "Default") << "built-in names stay";
    EXPECT_TRUE(t.Collides(8, 10)) << "an entry with an unknown name is skipped whole";
    // One entry, Prop with UI, switches the pair off in both directions.
    EXPECT_FALSE(t.Collides(10, 5));
    EXPECT_FALSE(t.Collides(5, 10));
    EXPECT_EQ(t.DefaultCastMask(), ~(1u << 2));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "layers.json: \"Player\" already names layer 8"));
    // The entry is quoted with its keys in alphabetical order, as nlohmann::json stores them, not
    // in the order of the text above.
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "{\"name\":\"Beyond\",\"number\":32}"));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "unknown layer \"Ghost\""));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "unknown layer \"Nowhere\""));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "built-in"));
}

TEST(LayerTable, MasksInDataAreListsOfLayerNames) {
    Runtime runtime{nullptr, RuntimeOptions{.echoLog = false}};
    Runtime::Scope scope(runtime);
    LogCapture log(runtime.Logs());
    int player = runtime.Layers().NameToLayer("Player");
    auto mask = nlohmann::json::parse(R"(["Default", "Player", "Nobody"])").get<LayerMaskField>();
    // Default is layer 0 and gives bit 0. The unknown name adds no bit, so writing the mask back
    // yields the two known names.
    EXPECT_EQ(mask.value, 1u | (1u << player));
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "unknown layer \"Nobody\""));
    EXPECT_EQ(nlohmann::json(mask), nlohmann::json::parse(R"(["Default", "Player"])"));
}
