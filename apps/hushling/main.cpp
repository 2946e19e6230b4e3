/*
 * Starts the game: it parses the options, sets the services address, settles the data folder and
 * then hands over to the frame loop. Each step before the loop can end the program with exit code
 * 2 and a message on stderr; after that the exit code is the loop's own.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameLoop.h"
#include "apps/hushling/DataLocation.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "platform/storage/DataFolders.h"

namespace {

using namespace Korvel::Hushling::App;

// False (with the reason on stderr) when no --data was given and no data folder is found.
bool ChooseDataDirectory(GameLoopOptions& options, const char* argv0) {
    // An explicit --data is taken as it is, without looking for the catalogue here.
    if (!options.dataDirectory.empty()) {
        return true;
    }
    const char* environment = std::getenv("HUSHLING_DATA");
    std::vector<std::filesystem::path> tried;
    // An unset variable is passed as an empty string, which makes the search go by the program's
    // location.
    const auto found = FindDataDirectory({environment != nullptr ? environment : "", RunningProgram(argv0)}, tried);
    if (found) {
        options.dataDirectory = found->string();
        return true;
    }
    // A variable that is set ends the search at its folder, so the message names that folder alone
    // and not a list.
    if (environment != nullptr && *environment != '\0') {
        std::fprintf(stderr,
                     "hushling: HUSHLING_DATA names '%s', which holds no catalog.json; correct it or pass --data DIR\n",
                     environment);
        return false;
    }
    std::string looked;
    for (const auto& folder : tried) {
        // Joins the folders with ", " between them and none before the first.
        looked += (looked.empty() ? "" : ", ") + folder.string();
    }
    std::fprintf(stderr,
                 "hushling: no game data (a folder with catalog.json) in %s; pass --data DIR or set HUSHLING_DATA\n",
                 looked.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseGameLoopOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "hushling: %s\n", error.c_str());
        return 2;
    }
    // Called without --services too, with an empty address. On refusal the reason arrives in
    // error, the string the parser used.
    if (!Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress(options->servicesAddress,
                                                                                       error)) {
        std::fprintf(stderr, "hushling: --services %s: %s\n", options->servicesAddress.c_str(), error.c_str());
        return 2;
    }
    if (!ChooseDataDirectory(*options, argv[0])) {
        return 2;
    }
    // Without --services the game starts the local stack itself; its players are kept beside the game's own data.
    if (options->servicesAddress.empty()) {
        // If there is no such path, no folder is set and the game still starts. This has to come
        // before RunGameLoop, which returns only when the game is over.
        if (auto folder = Korvel::Platform::Storage::DataFolders().PersistentPath("services")) {
            Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController::SetEmbeddedServicesDataFolder(
                folder->string());
        }
    }
    return RunGameLoop(*options);
}
