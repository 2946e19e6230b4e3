#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Assets {

// Resources built into the program's data: files under <data>/resources/, named without their extension
// ("hushling-gamedata" is resources/hushling-gamedata.json or .txt). Read synchronously, unlike catalogued assets.
namespace BuiltinResources {
// The text of a resource; nullopt with the reason when the name is refused or nothing by that name exists.
std::optional<std::string> LoadText(const Engine::Runtime& runtime, std::string_view name,
                                    std::string* error = nullptr);
}  // namespace BuiltinResources

}  // namespace Korvel::Platform::Assets
