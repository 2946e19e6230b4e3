/*
 * Launches a program with posix_spawn and follows it to its end without blocking the test. Running
 * and ExitCode both go through Poll, which collects the exit status once and keeps it; from then
 * on no method signals or waits for that pid again.
 */
#pragma once
// A child program for the tests that run the real programs side by side.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace ChildProcess {

namespace fs = std::filesystem;

// A program started with its output in a file and a few environment values of its own. Killed when dropped.
class Process {
public:
    Process(const std::vector<std::string>& args, const fs::path& output,
            const std::vector<std::pair<std::string, std::string>>& env = {}) {
        // Inherited variables are copied unless `env` names them. The "=" is part of the
        // comparison, so a value for HOME replaces "HOME=/a" but leaves "HOMEPAGE=b" alone.
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (const auto& [name, value] : env)
                replaced = replaced || entry.rfind(name + "=", 0) == 0;
            if (!replaced)
                environment.push_back(entry);
        }
        for (const auto& [name, value] : env)
            environment.push_back(name + "=" + value);
        // These pointers lead into the strings of `environment` and `all`, so neither may change
        // before the spawn. Both arrays must end in a null pointer.
        std::vector<char*> envp, argv;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = args;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output is opened first and then duplicated, so errors land in the same file, in order.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { Kill(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid > 0; }
    bool Running() {
        Poll();
        return pid > 0 && !status;
    }
    // The exit code once ended (-1 after a signal); nullopt while running.
    std::optional<int> ExitCode() {
        Poll();
        return status;
    }
    void Kill() {
        if (pid > 0 && !status) {
            ::kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait is short and leaves no zombie.
            int raw = 0;
            ::waitpid(pid, &raw, 0);
            status = -1;
        }
    }
    void Terminate() {
        if (pid > 0 && !status)
            ::kill(pid, SIGTERM);
    }

private:
    void Poll() {
        if (pid <= 0 || status)
            return;
        int raw = 0;
        // With WNOHANG the call returns 0 while the child runs, and status stays empty.
        if (::waitpid(pid, &raw, WNOHANG) == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    pid_t pid = -1;
    std::optional<int> status;
};

}  // namespace ChildProcess
