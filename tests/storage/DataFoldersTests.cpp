/*
 * Checks how relative paths are judged and resolved under a root folder, and how DataFolders
 * applies that to loading resources and to saving, loading and deleting persistent files. The
 * fixture lays out the two roots and an outside folder as neighbours under one root, so an
 * escaping path has a real file to reach. A refusal shows both in the return value and in the
 * errors gathered through the hook, which is what sets it apart from a plain absence. The last
 * test covers the default roots, which depend on environment variables.
 */
#include "platform/storage/DataFolders.h"

#include <stdlib.h>

#include "platform/storage/StoragePaths.h"
#include "tests/storage/StorageTestSupport.h"

namespace Korvel::Platform::Storage {
namespace {

TEST(StoragePaths, AcceptsOnlyPlainRelativePaths) {
    // Dots are refused when a whole component is "." or "..", not when a name merely contains
    // them: "..hidden" and "name.." pass. "a/.." is refused even though it would end at the root
    // itself.
    struct Case {
        std::string path;
        bool safe;
    } cases[] = {
        {"gamedata", true},
        {"GameData/gamedata", true},
        {"a.b/c.json", true},
        {"...", true},
        {"..hidden", true},
        {"name..", true},
        {"", false},
        {"/etc/passwd", false},
        {"//server/share", false},
        {"..", false},
        {"../outside", false},
        {"a/../../b", false},
        {"a/..", false},
        {"./a", false},
        {"a/.", false},
        {"a//b", false},
        {"a/", false},
        {"..\\outside", false},
        {std::string("a\0b", 3), false},
    };
    // The last case needs its explicit length of 3: built from the bare literal, the string would
    // stop at the NUL and become the acceptable "a".
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(IsSafeRelativePath(c.path, &why), c.safe) << testing::PrintToString(c.path) << ": " << why;
        if (!c.safe) {
            EXPECT_FALSE(why.empty());
        }
    }
}

class DataFoldersTest : public Testing::StorageTest {
protected:
    // The persistent folder is named but not created, because a test below checks that it first
    // appears with a save.
    void SetUp() override {
        StorageTest::SetUp();
        persistent = root / "user" / "hushling";
        resources = root / "data";
        outside = root / "outside";
        std::filesystem::create_directories(resources / "sub");
        std::filesystem::create_directories(outside);
        WriteText(outside / "secret.txt", "not for you");
    }

    // Each call builds a new object over the same three paths, so state carries over between
    // objects through the disk alone.
    DataFolders Folders() { return DataFolders(persistent, resources, Hook()); }

    std::filesystem::path persistent, resources, outside;
};

// A link is judged by where it ends, not by being a link: "alias" points at a folder within the
// root and works, while "escape" points at its neighbour and fails.
TEST_F(DataFoldersTest, SymbolicLinksMayNotLeadOutsideTheRoot) {
    std::filesystem::create_directory_symlink(outside, resources / "escape");
    std::filesystem::create_symlink(outside / "secret.txt", resources / "secret.txt");
    // Requested below as "sneaky", which matches nothing until an extension is added, so checking
    // just the requested name would let this link through.
    std::filesystem::create_symlink(outside / "secret.txt", resources / "sneaky.json");
    std::filesystem::create_directory_symlink(resources / "sub", resources / "alias");
    WriteText(resources / "sub" / "fine.txt", "inside");

    std::string error;
    EXPECT_FALSE(ResolveInside(resources, "escape/secret.txt", error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    EXPECT_FALSE(ResolveInside(resources, "secret.txt", error));
    // The file does not exist in the outside folder either, but the existing part of the path
    // already leads out, and that decides the result.
    EXPECT_FALSE(ResolveInside(resources, "escape/not-there-yet", error)) << "a missing target is still checked";
    EXPECT_TRUE(ResolveInside(resources, "alias/fine.txt", error)) << "links that stay inside are fine: " << error;

    DataFolders folders = Folders();
    EXPECT_EQ(folders.LoadResource("alias/fine"), "inside");
    // The result is nullopt for an absent resource as well, so the reported message is needed to
    // show that these loads were refused.
    EXPECT_EQ(folders.LoadResource("escape/secret.txt"), std::nullopt);
    EXPECT_EQ(folders.LoadResource("secret"), std::nullopt);
    EXPECT_EQ(folders.LoadResource("sneaky"), std::nullopt) << "an added extension is checked too";
    EXPECT_TRUE(Reported("leads outside")) << AllErrors();
}

TEST_F(DataFoldersTest, ResourcesAreFoundByRelativePathWithOrWithoutExtension) {
    // Two files share the stem "localizations": the bare name finds the .json, while the full name
    // with .txt still reaches the other one.
    WriteText(resources / "localizations.json", R"({"EN": {}})");
    WriteText(resources / "localizations.txt", "the json wins");
    WriteText(resources / "sub" / "notes.txt", "notes");
    WriteText(resources / "sub" / "exact.bytes", "exact");
    DataFolders folders = Folders();

    EXPECT_EQ(folders.LoadResource("localizations"), R"({"EN": {}})");
    EXPECT_EQ(folders.LoadResource("localizations.txt"), "the json wins");
    EXPECT_EQ(folders.LoadResource("sub/notes"), "notes");
    EXPECT_EQ(folders.LoadResource("sub/exact.bytes"), "exact");
    EXPECT_EQ(folders.LoadResource("hushling-gamedata"), std::nullopt);
    EXPECT_TRUE(errors.empty()) << "a missing resource is no error: " << AllErrors();

    // The first path climbs from root/data to root and down to outside/secret.txt, which exists,
    // so the nullopt comes from the refusal and not from an absent file. Errors are cleared in
    // each round so an earlier message cannot satisfy the check.
    for (const char* refused : {"../outside/secret.txt", "/etc/hostname", "sub/../../outside/secret", ""}) {
        errors.clear();
        EXPECT_EQ(folders.LoadResource(refused), std::nullopt) << refused;
        EXPECT_TRUE(Reported("refused path")) << refused << ": " << AllErrors();
    }
}

TEST_F(DataFoldersTest, PersistentFilesAreSavedLoadedAndDeleted) {
    DataFolders folders = Folders();
    EXPECT_FALSE(std::filesystem::exists(persistent)) << "created on demand, not at construction";
    EXPECT_EQ(folders.LoadText("GameData/gamedata"), std::nullopt);

    ASSERT_TRUE(folders.SaveText("GameData", "gamedata", "{\"version\": 1}")) << AllErrors();
    EXPECT_EQ(Mode(persistent), 0700u);
    EXPECT_EQ(Mode(persistent / "GameData"), 0700u);
    EXPECT_EQ(folders.LoadText("GameData/gamedata"), "{\"version\": 1}");
    // A trailing slash is accepted in the folder argument, although IsSafeRelativePath refuses a
    // path such as "a/".
    ASSERT_TRUE(folders.SaveText("GameData/", "gamedata", "{\"version\": 2}"));
    EXPECT_EQ(folders.LoadText("GameData/gamedata"), "{\"version\": 2}") << "replaced, not appended";
    // An empty folder argument stands for the persistent root itself.
    ASSERT_TRUE(folders.SaveText("", "userProgressionLocal", "{}"));
    EXPECT_EQ(folders.LoadText("userProgressionLocal"), "{}");

    EXPECT_TRUE(folders.DeleteFile("userProgressionLocal"));
    EXPECT_FALSE(folders.DeleteFile("userProgressionLocal")) << "false when it did not exist";
    EXPECT_FALSE(folders.DeleteFile("GameData")) << "folders are not files";
    EXPECT_TRUE(std::filesystem::exists(persistent / "GameData" / "gamedata"));
    // Neither of the two saves to this name may leave a temporary file beside it.
    EXPECT_EQ(FilesStartingWith(persistent / "GameData", "gamedata.tmp").size(), 0u);
}

TEST_F(DataFoldersTest, PersistentPathsThatLeaveTheFolderAreRefused) {
    DataFolders folders = Folders();
    // The folder has to exist before the link can be created in it, and no save has made it yet.
    ASSERT_TRUE(folders.EnsurePersistentFolder());
    std::filesystem::create_directory_symlink(outside, persistent / "escape");

    EXPECT_FALSE(folders.SaveText("..", "planted", "x"));
    EXPECT_FALSE(folders.SaveText("GameData", "../planted", "x"));
    EXPECT_FALSE(folders.SaveText("/tmp", "planted", "x"));
    EXPECT_FALSE(folders.SaveText("escape", "planted", "x"));
    // The persistent root is root/user/hushling, so ".." with "planted" would have landed here.
    EXPECT_FALSE(std::filesystem::exists(root / "user" / "planted"));
    EXPECT_FALSE(std::filesystem::exists(outside / "planted"));
    EXPECT_EQ(folders.LoadText("escape/secret.txt"), std::nullopt);
    EXPECT_FALSE(folders.DeleteFile("escape/secret.txt"));
    EXPECT_FALSE(folders.DeleteFile("../hushling"));
    EXPECT_TRUE(std::filesystem::exists(outside / "secret.txt"));
    // Seven refused calls precede this: four saves, one load and two deletes, each expected to
    // report at least once.
    EXPECT_GE(errors.size(), 7u) << AllErrors();
}

// Restores an environment variable when the test ends.
class ScopedEnvironment {
public:
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer that getenv returned.
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was unset before is unset again, rather than left behind as an empty one.
    ~ScopedEnvironment() { previous ? ::setenv(name, previous->c_str(), 1) : ::unsetenv(name); }

private:
    // The pointer is kept without a copy, so the name must outlive this object; the string
    // literals used below do.
    const char* name;
    std::optional<std::string> previous;
};

TEST(DataFoldersDefaults, FollowTheXdgRulesAndTheDataVariable) {
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", "/srv/xdg");
        EXPECT_EQ(DataFolders::DefaultPersistentRoot(), std::filesystem::path("/srv/xdg/hushling"));
    }
    {
        // A relative XDG_DATA_HOME is ignored, and the result is the same as with the variable
        // unset: .local/share below HOME.
        ScopedEnvironment xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnvironment home("HOME", "/home/player");
        EXPECT_EQ(DataFolders::DefaultPersistentRoot(), std::filesystem::path("/home/player/.local/share/hushling"));
    }
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
        ScopedEnvironment home("HOME", "/home/player");
        EXPECT_EQ(DataFolders::DefaultPersistentRoot(), std::filesystem::path("/home/player/.local/share/hushling"));
    }
    {
        ScopedEnvironment data("HUSHLING_DATA", "/opt/hushling/data");
        EXPECT_EQ(DataFolders::DefaultResourceRoot(), std::filesystem::path("/opt/hushling/data"));
        EXPECT_EQ(DataFolders().ResourceRoot(), std::filesystem::path("/opt/hushling/data"));
    }
    // Without the variable the resource root is a relative path, so it depends on the working
    // directory.
    ScopedEnvironment data("HUSHLING_DATA", nullptr);
    EXPECT_EQ(DataFolders::DefaultResourceRoot(), std::filesystem::path("data"));
}

}  // namespace
}  // namespace Korvel::Platform::Storage
