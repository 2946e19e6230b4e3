#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Platform::Storage {

// True for a plain relative path of named parts ("Localization/localization", "gamedata.json"): not empty, not
// absolute, no empty, "." or ".." parts, no backslash and no NUL. Names that arrive from files, peers or
// downloads go through this before they become paths. On false, `why` (when given) says what was wrong.
bool IsSafeRelativePath(std::string_view relative, std::string* why = nullptr);

// root / relative, when relative is safe and the result (following symbolic links that exist) stays inside root.
// The target itself need not exist. On refusal returns nullopt with the reason in `error`.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, std::string_view relative,
                                                   std::string& error);

}  // namespace Korvel::Platform::Storage
