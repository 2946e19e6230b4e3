#pragma once

#include <string>
#include <string_view>

namespace Korvel::Hushling::GameData {

// Asset addresses built from names in the downloaded document. A name is refused (giving "", like an absent name)
// when it could leave its folder: rooted, holding a ".." segment, a backslash or a control character.
class GameDataPath {
public:
    static bool IsSafeName(std::string_view name);
    // "Character/" + folder + name as a path; "" when `tested` is empty or `name` is not safe.
    static std::string Character(std::string_view tested, std::string_view folder, std::string_view name);
};

}  // namespace Korvel::Hushling::GameData
