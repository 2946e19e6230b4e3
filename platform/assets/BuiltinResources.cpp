/*
 * Looks up a named text under the runtime's data directory by trying a fixed list of extensions,
 * keeping nothing between calls.
 */
#include "platform/assets/BuiltinResources.h"

#include "platform/assets/AddressRules.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/TemplateLibrary.h"

namespace Korvel::Platform::Assets::BuiltinResources {

std::optional<std::string> LoadText(const Engine::Runtime& runtime, std::string_view name, std::string* error) {
    // The name becomes part of a file path, so it is checked before being joined.
    if (auto problem = AddressRules::Check(name)) {
        if (error != nullptr)
            *error = "resource name refused: " + *problem;
        return std::nullopt;
    }
    std::string base = runtime.DataDirectory() + "/resources/" + std::string(name);
    // Order matters: when both a .json and a .txt file exist, the .json text is returned.
    for (const char* extension : {".json", ".txt", ".bytes"})
        if (auto text = Engine::ReadTextFile(base + extension))
            return text;
    if (error != nullptr)
        *error = "no built-in resource named '" + std::string(name) + "'";
    return std::nullopt;
}

}  // namespace Korvel::Platform::Assets::BuiltinResources
