#include <cstdio>
#include <string>
#include <vector>

#include "GameLoop.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = Korvel::Hushling::App::ParseGameLoopOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "hushling: %s\n", error.c_str());
        return 2;
    }
    return Korvel::Hushling::App::RunGameLoop(*options);
}
