/*
 * Checks that ProtectedStorage keeps its secrets in a file private to its user and does not repeat
 * a value in its error messages. Set and Delete write to disk at once, with no separate save, so
 * tests reopen the file in a new object to see the result. A failed write must leave memory and
 * disk agreeing on the old state. On opening, a damaged file is set aside and loose permissions
 * are tightened, but a link or another user's file is refused and later writes fail.
 */
#include "platform/storage/ProtectedStorage.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/storage/StorageTestSupport.h"

namespace Korvel::Platform::Storage {
namespace {

// ExpectSecretNeverReported searches for the "s3cret" part of this value, so the two have to
// change together.
constexpr const char* kSecret = "ya29.s3cret-token-value";

class ProtectedStorageTest : public Testing::StorageTest {
protected:
    std::filesystem::path Folder() const { return root / "user" / "protected"; }
    std::filesystem::path File() const { return Folder() / "secrets.json"; }
    // Looking for a fragment instead of the whole value also catches messages that quote the
    // secret in part.
    void ExpectSecretNeverReported() {
        for (const auto& error : errors)
            EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
};

// Restores the process's umask when the test ends.
struct ScopedUmask {
    // umask installs the new mask and returns the old one, so this single call both changes and
    // remembers it.
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    mode_t previous;
};

TEST_F(ProtectedStorageTest, TheFileIsCreatedReadableByItsUserOnly) {
    // Even with a umask that would open everything, the file and folder are closed from the start.
    ScopedUmask openUmask(0);
    ProtectedStorage storage(File(), Hook());
    ASSERT_TRUE(storage.Set("currentToken", kSecret)) << AllErrors();
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Mode(Folder()), 0700u);
    // The parent that had to be created on the way is closed as well, not just the innermost
    // folder.
    EXPECT_EQ(Mode(root / "user"), 0700u);
    ASSERT_TRUE(storage.Set("currentToken", "rotated"));
    EXPECT_EQ(Mode(File()), 0600u) << "replacing keeps the mode";
    EXPECT_TRUE(errors.empty()) << AllErrors();
}

TEST_F(ProtectedStorageTest, SecretsPersistUntilDeleted) {
    {
        ProtectedStorage storage(File(), Hook());
        EXPECT_FALSE(storage.Has("currentToken"));
        EXPECT_EQ(storage.Get("currentToken"), std::nullopt);
        ASSERT_TRUE(storage.Set("currentToken", kSecret));
        // An empty value is stored like any other, so Get must tell it apart from an absent key,
        // which gives nullopt.
        ASSERT_TRUE(storage.Set("other", ""));
    }
    {
        ProtectedStorage storage(File(), Hook());
        EXPECT_EQ(storage.Get("currentToken"), kSecret);
        EXPECT_EQ(storage.Get("other"), "") << "an empty secret is still present";
        EXPECT_TRUE(storage.Delete("currentToken"));
        // The second delete returns false because the key is already gone, and it reports no
        // error.
        EXPECT_FALSE(storage.Delete("currentToken"));
    }
    // A third object shows that the deletion reached the file and was not confined to memory.
    ProtectedStorage storage(File(), Hook());
    EXPECT_FALSE(storage.Has("currentToken"));
    EXPECT_EQ(storage.Keys(), std::vector<std::string>{"other"});
    EXPECT_TRUE(errors.empty()) << AllErrors();
}

TEST_F(ProtectedStorageTest, AFailedWriteChangesNothingAndNeverReportsTheValue) {
    {
        ProtectedStorage storage(File(), Hook());
        ASSERT_TRUE(storage.Set("currentToken", "old-token"));
    }
    // The callback stops every write of this storage partway, so the Set and the Delete below both
    // fail.
    AtomicWriteOptions crashing{[](WriteStage stage) { return stage == WriteStage::PartlyWritten; }};
    ProtectedStorage storage(File(), Hook(), crashing);
    EXPECT_FALSE(storage.Set("currentToken", kSecret));
    EXPECT_EQ(storage.Get("currentToken"), "old-token") << "memory agrees with the disk";
    // A deletion rewrites the file too; when that fails the key has to stay, or it would reappear
    // at the next start.
    EXPECT_FALSE(storage.Delete("currentToken"));
    EXPECT_TRUE(storage.Has("currentToken"));
    EXPECT_TRUE(Reported("could not store \"currentToken\"")) << AllErrors();
    EXPECT_EQ(ProtectedStorage(File(), Hook()).Get("currentToken"), "old-token");
    ExpectSecretNeverReported();
}

TEST_F(ProtectedStorageTest, ADamagedFileIsSetAsideWithoutEchoingIt) {
    std::filesystem::create_directories(Folder());
    // The first content is cut off in the middle of the secret, where a quoted parse error could
    // expose it. The second is valid JSON, but its value is a number and not a string.
    for (const std::string& content : {std::string("{\"currentToken\": \"") + kSecret, std::string("{\"n\": 1}")}) {
        WriteText(File(), content);
        // The mode is set explicitly because the planted file would otherwise take whatever the
        // umask allows.
        std::filesystem::permissions(File(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        errors.clear();
        ProtectedStorage storage(File(), Hook());
        EXPECT_TRUE(storage.Keys().empty());
        EXPECT_TRUE(Reported("is damaged")) << AllErrors();
        ExpectSecretNeverReported();
        auto aside = FilesStartingWith(Folder(), "secrets.json.corrupt-");
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(Mode(aside.back()), 0600u) << "the set-aside copy stays private";
        EXPECT_TRUE(storage.Set("currentToken", "fresh"));
        // Removing the set-aside files leaves the next round to find just its own.
        for (const auto& path : aside)
            std::filesystem::remove(path);
    }
}

TEST_F(ProtectedStorageTest, LooseModesAreTightenedAndLinksRefused) {
    {
        ProtectedStorage storage(File(), Hook());
        ASSERT_TRUE(storage.Set("currentToken", kSecret));
    }
    // This turns the file's 0600 into 0644, and the next call turns the folder's 0700 into 0705.
    std::filesystem::permissions(File(), std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(Folder(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    {
        ProtectedStorage storage(File(), Hook());
        EXPECT_EQ(storage.Get("currentToken"), kSecret);
        // The file is tightened as soon as it is opened, whereas the folder is checked only after
        // the write that follows.
        EXPECT_EQ(Mode(File()), 0600u);
        EXPECT_TRUE(Reported("was readable by others")) << AllErrors();
        ASSERT_TRUE(storage.Set("next", "value"));
        EXPECT_EQ(Mode(Folder()), 0700u) << "a write closes the folder again";
    }

    // A link in place of the file could point anywhere: refuse it and never write through it.
    std::filesystem::path elsewhere = root / "elsewhere.json";
    // The target holds valid JSON, so the refusal must come from the link and not from damaged
    // content.
    WriteText(elsewhere, "{}");
    std::filesystem::remove(File());
    std::filesystem::create_symlink(elsewhere, File());
    errors.clear();
    ProtectedStorage storage(File(), Hook());
    EXPECT_TRUE(Reported("not a regular file owned by this user")) << AllErrors();
    EXPECT_FALSE(storage.Set("currentToken", kSecret));
    EXPECT_EQ(ReadText(elsewhere), "{}");
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    ExpectSecretNeverReported();
}

TEST_F(ProtectedStorageTest, AFileOfAnotherUserIsRefused) {
    {
        ProtectedStorage storage(File(), Hook());
        ASSERT_TRUE(storage.Set("currentToken", "theirs"));
    }
    // Handing the file to another user needs root; elsewhere there is nothing to provoke.
    if (::chown(File().c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the file to another user";
    // Getting here means chown succeeded, usually because the test runs as root, which could read
    // the file regardless. The refusal therefore has to come from comparing the owner, not from a
    // failed open.
    ProtectedStorage storage(File(), Hook());
    EXPECT_FALSE(storage.Has("currentToken"));
    EXPECT_TRUE(Reported("not a regular file owned by this user")) << AllErrors();
    EXPECT_FALSE(storage.Set("currentToken", kSecret));
    EXPECT_NE(ReadText(File()).find("theirs"), std::string::npos) << "their file is left alone";
    ExpectSecretNeverReported();
}

}  // namespace
}  // namespace Korvel::Platform::Storage
