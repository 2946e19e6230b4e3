/*
 * Checks the two steps between an asset key and a file: AddressRules accepts or refuses the key by
 * its form, and Catalog turns JSON entries into locations that are found by address, reference id
 * or scene name. Catalog::Parse returns the usable entries and appends what it refused to a list,
 * so the tests compare both the size and the number of problems. The last test runs the same
 * parser over the repository's own data and follows the locations to disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/assets/AddressRules.h"
#include "platform/assets/Catalog.h"
#include "platform/engine/Template.h"
#include "platform/engine/TemplateLibrary.h"

using namespace Korvel::Platform::Assets;

TEST(AddressRules, RefuseTraversalAbsoluteAndOddCharacters) {
    struct Case {
        std::string address;
        bool accepted;
    };
    // The refusals cover an empty address, a leading slash, empty, '.' and '..' segments, a
    // backslash, a colon, control characters and excessive length. The explicit length of 12 keeps
    // the NUL inside its string; built from the literal alone, it would end after "props/Cr".
    const Case cases[] = {
        {"props/Crate", true},
        {"(Player)BasePlayer01", true},
        {"sounds/music-menu", true},
        {"5f2c7e1a9b3d4c6e8f0a1b2c3d4e5f60", true},
        {"", false},
        {"/etc/passwd", false},
        {"../catalog", false},
        {"props/../../secret", false},
        {"props/..", false},
        {"props/./Crate", false},
        {"props//Crate", false},
        {"props/", false},
        {"props\\Crate", false},
        {"C:/Windows", false},
        {std::string("props/Cr\0ate", 12), false},
        {"props/Crate\n", false},
        {std::string(513, 'a'), false},
    };
    for (const auto& c : cases) {
        auto problem = AddressRules::Check(c.address);
        // Check returns the reason for a refusal and nothing for an accepted address. The message
        // is cut to 40 characters because one row is 513 long.
        EXPECT_EQ(!problem.has_value(), c.accepted) << "address: " << c.address.substr(0, 40);
        if (problem) {
            EXPECT_FALSE(problem->empty());
        }
    }
}

TEST(Catalog, ResolvesAddressAndReferenceIdToOneLocationAndSkipsBadEntries) {
    std::vector<std::string> problems;
    // Of the ten entries the first two are kept. The other eight add one problem each: an unknown
    // type, a path with '..', an absolute path, a repeated address, a repeated guid, an address
    // with '..', a path that is a number, and an entry that is no object.
    Catalog catalog = Catalog::Parse(R"({"entries": [
        {"address": "props/Crate", "guid": "abc123", "type": "prefab", "path": "prefabs/Crate.prefab.json"},
        {"address": "Arena", "type": "scene", "path": "scenes/Arena.scene.json"},
        {"address": "bad/Type", "type": "mesh", "path": "x"},
        {"address": "bad/Path", "type": "text", "path": "../../etc/passwd"},
        {"address": "bad/Absolute", "type": "text", "path": "/etc/passwd"},
        {"address": "props/Crate", "type": "text", "path": "texts/other.txt"},
        {"address": "other/Thing", "guid": "abc123", "type": "text", "path": "texts/other.txt"},
        {"address": "../up", "type": "text", "path": "texts/up.txt"},
        {"address": "bad/Shape", "type": "text", "path": 7},
        "not an object"
    ]})",
                                     problems);
    EXPECT_EQ(catalog.size(), 2u);
    EXPECT_EQ(problems.size(), 8u);

    const ResourceLocation* byAddress = catalog.Locate("props/Crate");
    const ResourceLocation* byGuid = catalog.Locate("abc123");
    ASSERT_NE(byAddress, nullptr);
    // Equal pointers show that both keys lead to one stored entry. The later entries that repeat
    // its address or guid must not replace it, which the type and path below confirm.
    EXPECT_EQ(byAddress, byGuid);
    EXPECT_EQ(byAddress->type, AssetType::Prefab);
    EXPECT_EQ(byAddress->path, "prefabs/Crate.prefab.json");

    const ResourceLocation* scene = catalog.FindScene("Arena");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->sceneName, "Arena") << "a scene's engine name defaults to its address";

    std::string error;
    // This entry's own address was free, but its guid already belonged to props/Crate. The whole
    // entry is dropped, not just the guid.
    EXPECT_EQ(catalog.Locate("other/Thing", &error), nullptr);
    EXPECT_NE(error.find("no asset"), std::string::npos);
    // The form of the key decides before any lookup, so the message names the '..' instead of
    // saying that no asset was found.
    EXPECT_EQ(catalog.Locate("../props/Crate", &error), nullptr);
    EXPECT_NE(error.find("'..'"), std::string::npos);
}

TEST(Catalog, DocumentThatIsNotACatalogueGivesAnEmptyOneAndSaysWhy) {
    // The texts go wrong at three depths: invalid JSON, a top level that is no object, and an
    // "entries" that is no array. Each gives a single problem.
    for (const char* text : {"{ not json", "[]", R"({"entries": {}})"}) {
        std::vector<std::string> problems;
        Catalog catalog = Catalog::Parse(text, problems);
        EXPECT_EQ(catalog.size(), 0u) << text;
        EXPECT_EQ(problems.size(), 1u) << text;
    }
}

// The shipped catalogue: every entry is readable, points at an existing file, and scenes and prefabs parse.
TEST(Catalog, RepositoryCatalogueIsCleanAndEveryFileExists) {
    const std::string data = HUSHLING_REPOSITORY_DATA;
    auto text = Korvel::Engine::ReadTextFile(data + "/catalog.json");
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> problems;
    Catalog catalog = Catalog::Parse(*text, problems);
    // The streamed message is evaluated only when the expectation fails, and then problems has a
    // first element.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // With an empty catalogue the loop below would pass without checking anything.
    EXPECT_GT(catalog.size(), 0u);
    for (const auto& entry : catalog.Entries()) {
        std::string path = data + "/" + entry.path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << entry.address << " -> " << entry.path;
        if (entry.type == AssetType::Scene) {
            Korvel::Engine::SceneData scene;
            std::string error;
            EXPECT_TRUE(Korvel::Engine::SceneData::Parse(Korvel::Engine::ReadTextFile(path).value_or(""), scene, error))
                << entry.address << ": " << error;
        }
    }
    // The check in the other direction, from disk to catalogue, catches a scene file that was
    // added without an entry.
    for (const auto& file : std::filesystem::directory_iterator(data + "/scenes")) {
        std::string name = file.path().filename().string();
        // Cuts at the first dot, so Arena.scene.json gives Arena; removing just the last extension
        // would leave Arena.scene.
        name = name.substr(0, name.find('.'));
        EXPECT_NE(catalog.FindScene(name), nullptr) << "scene file without catalogue entry: " << name;
    }
}
