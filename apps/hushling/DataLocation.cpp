/*
 * Looks for the game's data folder from an environment value or from where the program's file
 * lies, and reports the folders it tried so the caller can name them.
 */
#include "apps/hushling/DataLocation.h"

#include <system_error>

namespace Korvel::Hushling::App {

namespace {

bool HoldsCatalogue(const std::filesystem::path& folder) {
    // With the error_code overload a missing or unreadable folder gives false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "catalog.json", error);
}

}  // namespace

std::optional<std::filesystem::path> FindDataDirectory(const DataSearch& search,
                                                       std::vector<std::filesystem::path>& tried) {
    tried.clear();
    if (!search.environment.empty()) {
        tried.emplace_back(search.environment);
        return HoldsCatalogue(tried.back()) ? std::optional(tried.back()) : std::nullopt;
    }
    const std::filesystem::path folder = search.program.parent_path();
    // For /opt/game/bin/hushling this tries /opt/game/bin/data, then
    // /opt/game/share/hushling/data.
    for (const std::filesystem::path& candidate :
         {folder / "data", folder.parent_path() / "share" / "hushling" / "data"}) {
        tried.push_back(candidate);
        if (HoldsCatalogue(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::filesystem::path RunningProgram(const char* argv0) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        // Fallback: a relative argv0 is resolved against the current working folder.
        program = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", error);
    }
    return program;
}

}  // namespace Korvel::Hushling::App
