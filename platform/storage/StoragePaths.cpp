/*
 * Checks a relative name in two stages before it is used under a root folder. IsSafeRelativePath
 * looks only at the text; ResolveInside runs it first, then asks the file system where the path
 * leads, because a well-formed name can still pass through a symbolic link.
 */
#include "platform/storage/StoragePaths.h"

#include <iterator>
#include <system_error>

namespace Korvel::Platform::Storage {

bool IsSafeRelativePath(std::string_view relative, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (relative.empty())
        return refuse("the path is empty");
    if (relative.front() == '/')
        return refuse("the path is absolute");
    if (relative.find('\0') != std::string_view::npos)
        return refuse("the path contains a NUL character");
    if (relative.find('\\') != std::string_view::npos)
        return refuse("the path contains a backslash");
    size_t start = 0;
    // The <= gives a trailing slash one more round: for "a/" start becomes 2, equal to the size,
    // and the empty last part is refused. For "a" start ends at 2, past the size of 1, and the
    // loop stops.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string_view part = relative.substr(start, end - start);
        if (part.empty())
            return refuse("the path has an empty part");
        if (part == ".")
            return refuse("the path has a '.' part");
        if (part == "..")
            return refuse("the path has a '..' part");
        start = end + 1;
    }
    return true;
}

namespace {
// Compares whole path elements, not characters, so /data/application is not within /data/app.
// Equal paths count as within; ResolveInside rejects that case itself.
bool IsWithin(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto rootIt = root.begin();
    auto candidateIt = candidate.begin();
    for (; rootIt != root.end(); ++rootIt, ++candidateIt) {
        // A trailing separator shows up as an empty last element of root.
        if (rootIt->empty() && std::next(rootIt) == root.end())
            break;
        if (candidateIt == candidate.end() || *rootIt != *candidateIt)
            return false;
    }
    return true;
}
}  // namespace

std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, std::string_view relative,
                                                   std::string& error) {
    std::string why;
    if (!IsSafeRelativePath(relative, &why)) {
        error = "refused path \"" + std::string(relative) + "\": " + why;
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::path realRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec) {
        error = "cannot resolve the folder " + root.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::filesystem::path joined = realRoot / std::filesystem::path(relative);
    // Resolves the part that exists and appends the rest. If /data/link points to /etc, "link/x"
    // under /data becomes /etc/x, and the comparison below fails.
    std::filesystem::path real = std::filesystem::weakly_canonical(joined, ec);
    if (ec) {
        error = "cannot resolve " + joined.string() + ": " + ec.message();
        return std::nullopt;
    }
    if (!IsWithin(realRoot, real) || real == realRoot) {
        error = "refused path \"" + std::string(relative) + "\": it leads outside " + root.string();
        return std::nullopt;
    }
    // This is the path before link resolution: links below the root remain in it.
    return joined;
}

}  // namespace Korvel::Platform::Storage
