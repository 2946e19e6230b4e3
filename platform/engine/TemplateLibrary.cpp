/*
 * Loads templates on demand and keeps them in memory. A lookup tries the cache first, then checks
 * the address, fetches the text from the installed resolver or from a file under the data
 * directory, and parses it. Only a template that passes all of this is cached; failures are not
 * remembered, so a later call for the same address tries again.
 */
#include "platform/engine/TemplateLibrary.h"

#include <fstream>
#include <sstream>

namespace Korvel::Engine {

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

TemplateLibrary::TemplateLibrary(std::string dir) : dataDirectory(std::move(dir)) {}

// Compares whole parts between slashes: "A//B" and "A/" fail on an empty part and "A/../B" on the
// dots, while "A/B..C" passes.
bool TemplateLibrary::IsSafeAddress(std::string_view address) {
    if (address.empty() || address.size() > 512)
        return false;
    if (address.front() == '/' || address.find('\\') != std::string_view::npos)
        return false;
    if (address.find('\0') != std::string_view::npos || address.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= address.size()) {
        size_t slash = address.find('/', start);
        std::string_view part =
            address.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return true;
}

std::shared_ptr<const Template> TemplateLibrary::Get(std::string_view address, std::string* error) {
    // A hit comes before the address check, so a template put in by Add is found under whatever
    // address it carries.
    if (auto it = cache.find(address); it != cache.end())
        return it->second;
    auto fail = [&](std::string message) -> std::shared_ptr<const Template> {
        if (error != nullptr)
            *error = std::move(message);
        return nullptr;
    };
    if (!IsSafeAddress(address))
        return fail("template address '" + std::string(address) + "' is refused");
    std::optional<std::string> text;
    if (resolver) {
        text = resolver(address);
    } else {
        text = ReadTextFile(dataDirectory + "/" + std::string(address) + ".prefab.json");
    }
    if (!text)
        return fail("no template at address '" + std::string(address) + "'");
    std::string parseError;
    auto tmpl = Template::Parse(*text, std::string(address), parseError);
    if (!tmpl)
        return fail(parseError);
    cache.emplace(std::string(address), tmpl);
    return tmpl;
}

// Replaces a template cached under the same address; holders of the old shared pointer keep theirs
// alive. Null is ignored.
void TemplateLibrary::Add(std::shared_ptr<const Template> tmpl) {
    if (tmpl)
        cache[tmpl->Address()] = std::move(tmpl);
}

}  // namespace Korvel::Engine
