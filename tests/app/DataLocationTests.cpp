// Where the game finds its data without --data, and the program itself started from another folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef HUSHLING_GAME_PROGRAM

#include "apps/hushling/DataLocation.h"

// The parent's own variables as a null-terminated array of NAME=value strings. RunGame copies them
// for the child, so the game keeps settings such as HOME and PATH.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Korvel::Hushling::App::FindDataDirectory;

class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string. When it fails the root stays empty, which the tests assert against before they
        // build anything.
        std::string pattern = (fs::temp_directory_path() / "hushling-data-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempFolder() {
        // With an error code the removal reports failure instead of throwing, which must not
        // happen in a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    const fs::path& Root() const { return root; }
    // A folder under the root, with a catalogue when asked.
    fs::path Folder(const std::string& relative, bool withCatalogue) const {
        fs::create_directories(root / relative);
        if (withCatalogue) {
            std::ofstream(root / relative / "catalog.json") << "{}";
        }
        return root / relative;
    }

private:
    fs::path root;
};

// Each row builds its own tree and passes the search a program path of bin/hushling under it. No
// such file is created, so only the path's position matters.
TEST(DataLocation, TakesTheFirstFolderWithACatalogue) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> folders;  // relative to the root; with a catalogue
        std::string environment;                            // relative to the root; empty: unset
        std::string expected;                               // relative to the root; empty: none found
        // How many folders the search looked in. "installed" expects 2, since bin/data is tried
        // before share/hushling/data; a set environment folder expects 1, found or not.
        size_t tried;
    };
    const Case cases[] = {
        {"next to the program", {{"bin/data", true}, {"share/hushling/data", true}}, "", "bin/data", 1},
        {"installed", {{"share/hushling/data", true}}, "", "share/hushling/data", 2},
        {"next to the program without a catalogue",
         {{"bin/data", false}, {"share/hushling/data", true}},
         "",
         "share/hushling/data",
         2},
        {"from the environment first", {{"mine", true}, {"bin/data", true}}, "mine", "mine", 1},
        {"a wrong environment ends the search", {{"mine", false}, {"bin/data", true}}, "mine", "", 1},
        {"nowhere", {}, "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        ASSERT_FALSE(temp.Root().empty());
        fs::create_directories(temp.Root() / "bin");
        for (const auto& [relative, withCatalogue] : c.folders) {
            temp.Folder(relative, withCatalogue);
        }
        // An unset environment has to stay an empty string: joining the root with "" would give
        // the root's own path, which counts as a setting.
        const std::string environment = c.environment.empty() ? "" : (temp.Root() / c.environment).string();
        std::vector<fs::path> tried;
        const auto found = FindDataDirectory({environment, temp.Root() / "bin" / "hushling"}, tried);
        if (c.expected.empty()) {
            EXPECT_FALSE(found) << *found;
        } else {
            ASSERT_TRUE(found);
            // Both sides are resolved first, so a symbolic link in the temporary path or a ".."
            // step does not make equal folders differ.
            EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(temp.Root() / c.expected));
        }
        EXPECT_EQ(tried.size(), c.tried);
    }
}

struct Outcome {
    int exitCode = -1;
    std::string errors;
};

// Runs the game program in `folder` with HUSHLING_DATA set to `data` (unset when empty).
Outcome RunGame(const fs::path& folder, const std::string& data) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // An inherited HUSHLING_DATA is dropped, so empty data really means unset and a given
        // value is the only entry. The match counts only at position 0, where the name starts.
        if (std::string(*entry).rfind("HUSHLING_DATA=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (!data.empty()) {
        environment.push_back("HUSHLING_DATA=" + data);
    }
    // The pointers refer into the strings above, so they are taken only once that vector is
    // complete; a later push_back could move the strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = {HUSHLING_GAME_PROGRAM, "--headless", "--fast", "--frames", "3"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    Outcome outcome;
    int err[2];
    if (::pipe(err) != 0) {
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    // The child carries these out in the order added: change folder, put the pipe's write end on
    // its error stream, close its copy of the read end.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (spawned == 0) {
        char chunk[4096];
        // The read ends when no write end is open, which is why the parent closed its own first.
        // Reading before waitpid also keeps a child that fills the pipe from blocking forever.
        for (ssize_t n; (n = ::read(err[0], chunk, sizeof chunk)) > 0;) {
            outcome.errors.append(chunk, static_cast<size_t>(n));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, as a failed pipe or spawn does, so it can't pass for
        // the 0 or 2 the test expects.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(err[0]);
    return outcome;
}

TEST(GameProgram, FindsItsDataFromAnotherFolder) {
    TempFolder elsewhere;
    ASSERT_FALSE(elsewhere.Root().empty());
    const Outcome plain = RunGame(elsewhere.Root(), "");
    EXPECT_EQ(plain.exitCode, 0) << plain.errors;
    EXPECT_EQ(plain.errors.find("was not found"), std::string::npos) << plain.errors;

    // A setting that names a folder which doesn't exist is not skipped in favour of the data the
    // first run found: the game exits with 2 and names the variable.
    const Outcome wrong = RunGame(elsewhere.Root(), (elsewhere.Root() / "nothing-here").string());
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.errors.find("HUSHLING_DATA"), std::string::npos) << wrong.errors;
}

}  // namespace

#endif
