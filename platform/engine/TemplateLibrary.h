#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Template.h"

namespace Korvel::Engine {

// Templates by address. By default an address "A/B/C" is the file "<data>/A/B/C.prefab.json"; the asset layer
// can install a resolver (its catalogue) instead. Addresses are checked: no "..", no absolute paths, no
// backslashes. Parsed templates are cached.
class TemplateLibrary {
public:
    using Resolver = std::function<std::optional<std::string>(std::string_view address)>;

    explicit TemplateLibrary(std::string dataDirectory);

    // nullptr (with the reason in `error`) when the address is refused, missing or malformed.
    std::shared_ptr<const Template> Get(std::string_view address, std::string* error = nullptr);
    void Add(std::shared_ptr<const Template> tmpl);
    void SetResolver(Resolver value) { resolver = std::move(value); }
    void ClearCache() { cache.clear(); }

    static bool IsSafeAddress(std::string_view address);

private:
    std::string dataDirectory;
    Resolver resolver;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> cache;
};

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> ReadTextFile(const std::string& path);

}  // namespace Korvel::Engine
