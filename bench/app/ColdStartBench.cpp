// Cold start: from process start to the Login state, headless, on the real clock: the game
// starts its local service stack, fetches its remote configuration (the data documents come from its cache after the
// first run) and shows the login screen.
// Spawns the game, reads its log until the Login state is entered, and reports
// the median and worst of the runs, paced at the frame rate and with --fast (frames back to back on the simulated
// clock), beside the bare cost of starting and stopping the process (the baseline) and a run of one frame.
//   cold_start_bench [runs=15]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the game with `args`; returns the seconds until `marker` appears on its log (or until it exits when the
// marker is empty), or -1 on failure.
double TimeUntil(const std::vector<std::string>& args, const std::string& marker, const std::string& home) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string log;
    char buffer[4096];
    double seconds = -1;
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        log.append(buffer, static_cast<size_t>(n));
        if (!marker.empty() && log.find(marker) != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            kill(child, SIGTERM);
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (marker.empty()) seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds;
}

void Report(const char* name, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%-42s median %7.1f ms   worst %7.1f ms   (%zu runs)\n", name, samples[samples.size() / 2] * 1000,
                samples.back() * 1000, samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("hushling-cold-start-" + std::to_string(getpid()));
    fs::create_directories(home);

    std::vector<double> bare, oneFrame, login, loginFast;
    for (int i = 0; i < runs; ++i) {
        double b = TimeUntil({HUSHLING_BINARY, "--headless", "--frames", "0", "--data", HUSHLING_DATA_DIR}, "",
                             home.string());
        double f = TimeUntil({HUSHLING_BINARY, "--headless", "--frames", "1", "--data", HUSHLING_DATA_DIR}, "",
                             home.string());
        double m = TimeUntil({HUSHLING_BINARY, "--headless", "--frames", "600", "--data", HUSHLING_DATA_DIR},
                             "ChangeState : Login", home.string());
        double mf = TimeUntil({HUSHLING_BINARY, "--headless", "--fast", "--frames", "600", "--data", HUSHLING_DATA_DIR},
                              "ChangeState : Login", home.string());
        if (b < 0 || f < 0 || m < 0 || mf < 0) {
            std::fprintf(stderr, "cold_start_bench: a run failed\n");
            return 1;
        }
        bare.push_back(b);
        oneFrame.push_back(f);
        login.push_back(m);
        loginFast.push_back(mf);
    }
    Report("process start and stop (baseline)", bare);
    Report("process start to exit after one frame", oneFrame);
    Report("process start to the Login state", login);
    Report("process start to the Login state, --fast", loginFast);
    fs::remove_all(home);
    return 0;
}
