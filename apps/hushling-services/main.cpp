// hushling-services: the local service stack as a program. Prints one line per service with its address (the
// lines a script or the game's launcher reads), runs until SIGINT or SIGTERM, and exits 0. Exit 1: a service
// could not start; exit 2: bad command line.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/hushling-services/ServicesOptions.h"
#include "services/stack/ServiceStack.h"

using namespace Korvel::Services::Stack;

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "hushling-services";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    auto options = ParseServicesOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), ServicesUsage(program).c_str());
        return 2;
    }
    if (options->showHelp) {
        std::fputs(ServicesUsage(program).c_str(), stdout);
        return 0;
    }
    if (const char* password = std::getenv("HUSHLING_BACKEND_ACCESS_PASSWORD"); password != nullptr && *password != '\0') {
        options->settings.accessPassword = password;  // from the environment, so it never shows in a process list
    }

    // Block the stop signals before any service thread exists (threads inherit the mask), then wait for them
    // here: no handler runs at an arbitrary point, and the stop happens on this thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ServiceStack stack(options->settings);
    if (!stack.Start(&error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    const ServiceAddresses addresses = stack.Addresses();
    std::printf("backend %s\n", addresses.backendBaseUrl.c_str());
    if (addresses.roomsPort != 0) {
        std::printf("rooms %s:%u app-id %s\n", addresses.roomsHost.c_str(), static_cast<unsigned>(addresses.roomsPort),
                    addresses.applicationId.c_str());
    }
    // The address to give the game (--services): its remote configuration names the backend and the hub.
    std::printf("services %s\n", addresses.backendBaseUrl.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    stack.Stop();
    return 0;
}
