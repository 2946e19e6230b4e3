/*
 * Builds a character asset path only from a name that passes a character check and a segment
 * check, and reports refusal as an empty string.
 */
#include "game/match/gamedata/GameDataPath.h"

#include "game/core/utilities/StringExtension.h"

namespace Korvel::Hushling::GameData {

bool GameDataPath::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return false;
    for (char c : name) {
        // The cast matters where char is signed: UTF-8 bytes above 0x7F would be negative and
        // refused as control characters.
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        // Only a whole segment counts, so "a/../b" is refused while "a..b" passes.
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string GameDataPath::Character(std::string_view tested, std::string_view folder, std::string_view name) {
    if (tested.empty() || !IsSafeName(name))
        return {};
    return Utilities::StringExtension::PathCombine(tested, {"Character/", folder, name});
}

}  // namespace Korvel::Hushling::GameData
