/*
 * Checks the shipped data directory for localization gaps: keys found in scene, template and
 * prefab files, in the game data and in the key list built into the code are gathered in one map,
 * then looked up in localizations.json. Two recursive collectors walk the parsed JSON and feed
 * that map, which remembers the place a key was first seen so that a failure can name it. The
 * English and Thai texts must both be present and not empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/core/settings/LocalizationDocument.h"
#include "game/core/settings/LocalizationKeys.h"

namespace {

namespace fs = std::filesystem;
using Korvel::Hushling::Localization::LocalizationDocument;
using Korvel::Hushling::Localization::LocalizationGroup;

// Gives an empty string when the file cannot be opened. The JSON parsers called on the result then
// report the failure, so a missing file does not pass unnoticed.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every "localizationKey" of a LocalizedText anywhere in a scene or template document.
void CollectTextKeys(const nlohmann::json& node, const std::string& file, std::map<std::string, std::string>& keys) {
    if (node.is_object()) {
        auto type = node.find("type");
        if (type != node.end() && *type == "Korvel.Hushling.Localization.LocalizedText") {
            auto fields = node.find("fields");
            // An empty key is collected here too, unlike in the game data walk, so a text
            // component saved without a key has to find an entry like the rest.
            if (fields != node.end() && fields->contains("localizationKey"))
                keys.emplace((*fields)["localizationKey"].get<std::string>(), file);
        }
        for (const auto& [name, child] : node.items())
            CollectTextKeys(child, file, keys);
    } else if (node.is_array()) {
        for (const auto& child : node)
            CollectTextKeys(child, file, keys);
    }
}

// Every string member of the game data whose name starts with "localization".
void CollectGameDataKeys(const nlohmann::json& node, std::map<std::string, std::string>& keys) {
    if (node.is_object()) {
        for (const auto& [name, child] : node.items()) {
            // rfind with start position 0 can match only at the beginning of the name, which makes
            // this a prefix test. Empty strings are skipped as "no text named".
            if (name.rfind("localization", 0) == 0 && child.is_string() && !child.get<std::string>().empty())
                keys.emplace(child.get<std::string>(), "hushling-gamedata.json:" + name);
            CollectGameDataKeys(child, keys);
        }
    } else if (node.is_array()) {
        for (const auto& child : node)
            CollectGameDataKeys(child, keys);
    }
}

TEST(LocalizationData, EveryKeyTheGameNamesHasItsEnglishAndThaiText) {
    const fs::path data = HUSHLING_DATA_DIR;
    std::vector<LocalizationGroup> groups;
    std::string error;
    ASSERT_TRUE(LocalizationDocument::Parse(ReadFile(data / "localizations.json"), groups, error)) << error;
    // Holds pointers into groups, so groups must not change or go away while this map is used.
    std::map<std::string, const Korvel::Hushling::Localization::LanguageContentModel*> texts;
    for (const auto& group : groups)
        for (const auto& [key, content] : group.keys)
            EXPECT_TRUE(texts.emplace(key, &content).second) << "key in two places: " << key;

    std::map<std::string, std::string> wanted;  // key -> where it is named
    size_t documents = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        std::string name = entry.path().filename().string();
        if (name.find(".scene.json") == std::string::npos && name.find(".template.json") == std::string::npos &&
            name.find(".prefab.json") == std::string::npos)
            continue;
        ++documents;
        CollectTextKeys(nlohmann::json::parse(ReadFile(entry.path())), name, wanted);
    }
    ASSERT_GT(documents, 0u);
    for (auto key : Korvel::Hushling::Localization::LocalizationKeys::kAll)
        wanted.emplace(std::string(key), "LocalizationKeys");
    CollectGameDataKeys(nlohmann::json::parse(ReadFile(data / "hushling-gamedata.json")), wanted);
    for (const char* key : {"loading-screen/loading", "login-screen/title", "login-screen/guest-button"})
        EXPECT_TRUE(wanted.count(key)) << key << " is named by its screen";

    // ASSERT leaves the test at the first bad key, and the trace names that key and its place.
    for (const auto& [key, where] : wanted) {
        SCOPED_TRACE(key + " (" + where + ")");
        auto found = texts.find(key);
        ASSERT_NE(found, texts.end());
        ASSERT_TRUE(found->second->EN && !found->second->EN->empty());
        ASSERT_TRUE(found->second->TH && !found->second->TH->empty());
    }
}

}  // namespace
