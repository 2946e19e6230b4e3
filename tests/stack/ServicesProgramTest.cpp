// Runs the hushling-services program itself: its command line, its address lines and its stop on a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef HUSHLING_SERVICES_PROGRAM

// POSIX leaves it to the program to declare this variable; it is passed on so the child gets the
// same environment.
extern char** environ;

namespace {

// The program, started with its stdout and stderr on pipes. Killed on destruction if still running.
class Program {
public:
    // Leaves the process id at -1 if the pipes or the start fail, so tests must check started()
    // before using the object.
    explicit Program(const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Index 1 of a pipe is its write end; the child gets these as descriptors 1 and 2, its
        // stdout and stderr.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The child has no use for the read ends; with them closed, the parent is the one reader
        // of these pipes.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> all = {HUSHLING_SERVICES_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers refer into the strings of the list above, so it must be complete before
        // this loop: a later insertion could move them.
        for (auto& arg : all) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Returns an error number and not -1, hence the comparison with 0; the id is reset because
        // its value is unspecified after a failure.
        if (posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The parent's copies of the write ends are closed above; otherwise a read would never see
        // end of output after the child exits.
        stdoutFd = out[0];
        stderrFd = err[0];
        ::fcntl(stderrFd, F_SETFL, O_NONBLOCK);  // Errors() never blocks, even while the program runs
    }

    ~Program() {
        // A set exit code means the child was already reaped; its id may by then belong to another
        // process and must not be signalled.
        if (pid > 0 && !exitCode) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(stdoutFd);
        ::close(stderrFd);
    }

    bool started() const { return pid > 0; }

    // The next line of stdout, or nullopt after `seconds` or at end of output.
    std::optional<std::string> ReadLine(double seconds = 5.0) {
        // One deadline covers the whole call, so output arriving in small pieces cannot extend the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            // Looks at buffered text first: if one read brings "a\nb\n", this call returns "a" and
            // the next returns "b" without touching the pipe.
            if (auto end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{stdoutFd, POLLIN, 0};
            // A timeout and a poll error both end the wait. Less than one millisecond left is cut
            // to 0 and counts as expired.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[512];
            const ssize_t n = ::read(stdoutFd, buffer, sizeof(buffer));
            // Zero means end of output. A last piece without a newline stays in the buffer and is
            // not returned.
            if (n <= 0) {
                return std::nullopt;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    // The exit code once the program ends within `seconds`; nullopt if it is still running (or died by signal).
    std::optional<int> Wait(double seconds = 5.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs, so the loop looks again every
            // 10 ms.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // Death by signal is stored as -1 but returned as nullopt: the stored value tells
                // the destructor that the child is reaped.
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return WIFEXITED(status) ? exitCode : std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // Everything the program wrote to stderr (call after it ended).
    std::string Errors() {
        std::string text;
        char buffer[512];
        ssize_t n = 0;
        // On the non-blocking pipe an empty moment gives -1 and ends the loop just as end of
        // output does, so an early call returns what has arrived so far.
        while ((n = ::read(stderrFd, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // Requires a started program: kill with an id of -1 addresses all processes the user may
    // signal.
    void Signal(int signal) { ::kill(pid, signal); }

private:
    pid_t pid = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    std::string pending;
    std::optional<int> exitCode;
};

TEST(ServicesProgramTest, PrintsOneLinePerServiceAndExitsCleanlyOnEachStopSignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // Port 0 asks for a free port, so the real one has to be read from the output.
        Program program({"--backend-port", "0", "--rooms-port", "0", "--bind", "127.0.0.1", "--room-workers", "2"});
        ASSERT_TRUE(program.started());
        const auto backend = program.ReadLine();
        ASSERT_TRUE(backend.has_value()) << program.Errors();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(backend->rfind("backend http://127.0.0.1:", 0), 0u) << *backend;
        // The text after the last colon is the port; it must be the one really bound, not the 0
        // that was asked for.
        EXPECT_NE(backend->substr(backend->rfind(':') + 1), "0");
        // The rooms line may be missing, so a short wait without a line is accepted.
        const auto rooms = program.ReadLine(0.5);
        if (rooms) {
            EXPECT_EQ(rooms->rfind("rooms 127.0.0.1:", 0), 0u) << *rooms;
            EXPECT_NE(rooms->find("app-id hushling-local"), std::string::npos) << *rooms;
        }
        program.Signal(signal);
        // A timeout or death by signal gives nullopt, which is not equal to 0, so the program must
        // catch the signal and exit by itself.
        EXPECT_EQ(program.Wait(), 0);
    }
}

TEST(ServicesProgramTest, BadCommandLinesExitWithUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several values sit just past a limit or are only partly valid: 65536 is one more than the
    // largest port, and "12a" starts with digits but is not a number as a whole.
    const std::vector<Case> cases = {
        {{"--bind", "0.0.0.0"}, "local-only"},
        {{"--backend-port", "65536"}, "--backend-port"},
        {{"--rooms-port", "12a"}, "--rooms-port"},
        {{"--rooms-port", "-1"}, "--rooms-port"},
        {{"--room-workers", "0"}, "--room-workers"},
        {{"--room-workers", "17"}, "--room-workers"},
        {{"--data"}, "needs a value"},
        {{"--data", ""}, "--data"},
        {{"--verbose"}, "unknown flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Program program(c.args);
        ASSERT_TRUE(program.started());
        // Waiting first also makes sure that all of the error output is in the pipe before it is
        // read.
        EXPECT_EQ(program.Wait(), 2);
        const std::string errors = program.Errors();
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_NE(errors.find("usage:"), std::string::npos) << errors;
    }
}

}  // namespace

#endif  // HUSHLING_SERVICES_PROGRAM
