/*
 * Turns compiler type names into readable ones. The text is demangled first, FullTypeName then
 * rewrites "::" as points, and SimpleTypeName cuts that result after its last point outside angle
 * brackets.
 */
#include "game/core/utilities/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Korvel::Utilities {

namespace {
std::string Demangled(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter; on failure
    // it returns null and the raw name is used.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}
}  // namespace

std::string FullTypeName(const std::type_info& type) {
    std::string name = Demangled(type);
    std::string result;
    result.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            result += '.';
            // Steps over the second colon, so "A::B" becomes "A.B" with one point.
            ++i;
        } else {
            result += name[i];
        }
    }
    return result;
}

std::string SimpleTypeName(const std::type_info& type) {
    std::string full = FullTypeName(type);
    // The last point outside template arguments separates the namespace from the name.
    int depth = 0;
    size_t cut = std::string::npos;
    for (size_t i = 0; i < full.size(); ++i) {
        if (full[i] == '<')
            ++depth;
        else if (full[i] == '>')
            --depth;
        else if (full[i] == '.' && depth == 0)
            cut = i;
    }
    // For "A.B<C.D>" the point inside the brackets is at depth 1 and ignored, so the cut is at
    // index 1 and the result is "B<C.D>".
    return cut == std::string::npos ? full : full.substr(cut + 1);
}

}  // namespace Korvel::Utilities
