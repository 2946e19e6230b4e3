#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Hushling::App {

// Where the game finds its data when no --data is given, so that it runs from any working folder. In order:
// $HUSHLING_DATA; "data" next to the program (the build links the source tree's data there); "share/hushling/data"
// beside the program's "bin" folder (the installed layout). A folder counts when it holds the asset catalogue.
struct DataSearch {
    std::string environment;        // HUSHLING_DATA, empty when unset
    std::filesystem::path program;  // the running program's file
};

// The first folder that counts, or nullopt. `tried` receives every folder looked at. A HUSHLING_DATA that does
// not count ends the search: the user named that folder, and another one would hide the mistake.
std::optional<std::filesystem::path> FindDataDirectory(const DataSearch& search,
                                                       std::vector<std::filesystem::path>& tried);

// The running program's file (through /proc/self/exe, so a link to the program finds the program's own folder);
// argv0 when that cannot be read.
std::filesystem::path RunningProgram(const char* argv0);

}  // namespace Korvel::Hushling::App
