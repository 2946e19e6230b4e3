/*
 * Checks that Preferences keeps typed values in a JSON file and loses neither the old file nor
 * pending changes when something goes wrong. Most tests write through one object in an inner
 * block, let its destructor save, and open a second object on the same path to see what reached
 * the disk. Changes mark the object dirty, a successful save clears that, and a failed one leaves
 * it set. Damaged content is moved aside and replaced, while a path that is not a regular file is
 * left alone and blocks saving.
 */
#include "platform/storage/Preferences.h"

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "tests/storage/StorageTestSupport.h"

namespace Korvel::Platform::Storage {
namespace {

class PreferencesTest : public Testing::StorageTest {
protected:
    // No fixture code creates the "prefs" folder, so a first save has to make it, and tests that
    // plant a file create it themselves.
    std::filesystem::path File() const { return root / "prefs" / "preferences.json"; }
};

TEST_F(PreferencesTest, ValuesKeepTheirTypesAcrossASaveAndReload) {
    {
        Preferences prefs(File(), Hook());
        EXPECT_FALSE(prefs.HasKey("language"));
        EXPECT_EQ(prefs.GetString("language", "EN"), "EN");
        EXPECT_EQ(prefs.GetInt("fps", 30), 30);
        EXPECT_FLOAT_EQ(prefs.GetFloat("bgmVolume", 0.8f), 0.8f);

        prefs.SetString("language", "TH");
        prefs.SetString("name", "ฮัชลิง \"quoted\"\n");
        prefs.SetInt("fps", 60);
        // The lowest int is the edge of the accepted range; a later test shows that one below it
        // is skipped on loading.
        prefs.SetInt("lowest", std::numeric_limits<int>::min());
        prefs.SetFloat("bgmVolume", 0.8f);
        prefs.SetFloat("whole", 3.0f);
        // This is the smallest normal float, where a text form with too few digits would come back
        // as a different value.
        prefs.SetFloat("tiny", 1.17549435e-38f);
        prefs.SetString("", "empty key");
        EXPECT_TRUE(prefs.IsDirty());
        ASSERT_TRUE(prefs.Save()) << prefs.LastError();
        EXPECT_FALSE(prefs.IsDirty());
    }
    // A second object has nothing in memory from the first, so the values below come from the
    // file.
    Preferences prefs(File(), Hook());
    EXPECT_EQ(prefs.GetString("language"), "TH");
    EXPECT_EQ(prefs.GetString("name"), "ฮัชลิง \"quoted\"\n");
    EXPECT_EQ(prefs.GetInt("fps"), 60);
    EXPECT_EQ(prefs.GetInt("lowest"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetFloat("bgmVolume"), 0.8f) << "floats come back bit for bit";
    EXPECT_EQ(prefs.GetFloat("whole"), 3.0f);
    EXPECT_EQ(prefs.GetFloat("tiny"), 1.17549435e-38f);
    EXPECT_EQ(prefs.GetString(""), "empty key");
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_TRUE(errors.empty()) << AllErrors();

    // Another type than the stored one reads as the default; a 3.0 float is still no int.
    EXPECT_EQ(prefs.GetString("fps", "none"), "none");
    EXPECT_EQ(prefs.GetInt("whole", -1), -1);
    EXPECT_EQ(prefs.GetFloat("fps", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetInt("language", -1), -1);

    // Setting another type replaces the value and its type.
    prefs.SetInt("language", 7);
    EXPECT_EQ(prefs.GetString("language", "gone"), "gone");
    EXPECT_EQ(prefs.GetInt("language"), 7);

    // The file is plain, readable JSON with short floats.
    std::string text = ReadText(File());
    EXPECT_NE(text.find("\"bgmVolume\": 0.8"), std::string::npos) << text;
    // The ".0" has to be written, since it is what tells a whole float from an int on reload; with
    // a bare 3 the type would be lost.
    EXPECT_NE(text.find("\"whole\": 3.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"fps\": 60"), std::string::npos) << text;
}

TEST_F(PreferencesTest, DeletesAndPendingChangesFollowTheSavePolicy) {
    {
        Preferences prefs(File(), Hook());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetInt("c", 3);
        // No explicit Save: the destructor saves what changed.
    }
    {
        // Finding all three keys here proves that the destructor of the previous object saved
        // them.
        Preferences prefs(File(), Hook());
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "b", "c"}));
        prefs.DeleteKey("b");
        // Deleting a key that is not there is harmless and reports no error, as the check at the
        // end of the test confirms.
        prefs.DeleteKey("missing");
        EXPECT_FALSE(prefs.HasKey("b"));
        ASSERT_TRUE(prefs.Save());

        prefs.SetInt("a", 100);
        // The file still holds a = 1 from the last save, so the pending 100 is lost and nothing
        // remains to be written.
        prefs.Reload();
        EXPECT_EQ(prefs.GetInt("a"), 1) << "Reload drops unsaved changes";
        EXPECT_FALSE(prefs.IsDirty());
    }
    {
        Preferences prefs(File(), Hook());
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "c"}));
        // Emptying the store counts as a change too: the destructor saves it, and the next object
        // finds no keys.
        prefs.DeleteAll();
    }
    Preferences prefs(File(), Hook());
    EXPECT_TRUE(prefs.Keys().empty());
    EXPECT_TRUE(errors.empty()) << AllErrors();
}

TEST_F(PreferencesTest, RefusesFloatsThatJsonCannotHold) {
    Preferences prefs(File(), Hook());
    prefs.SetFloat("volume", 0.5f);
    // JSON has no notation for NaN or infinity. A refused set leaves the stored 0.5 in place
    // instead of clearing the key or falling back to a default.
    prefs.SetFloat("volume", std::numeric_limits<float>::quiet_NaN());
    prefs.SetFloat("volume", std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetFloat("volume"), 0.5f);
    EXPECT_TRUE(Reported("non-finite float for \"volume\""));
}

// A crash at any point of a save leaves the previous file whole, and the next start loads it.
class PreferencesCrashTest : public PreferencesTest, public ::testing::WithParamInterface<WriteStage> {};

// The crash is simulated by a callback that is asked at each stage of a write and returns true at
// the stage under test. The first block makes a good save without it, and the last object reopens
// the file without it, as a new start would.
TEST_P(PreferencesCrashTest, APreviousSaveSurvivesACrashMidWrite) {
    {
        Preferences prefs(File(), Hook());
        prefs.SetString("language", "TH");
        prefs.SetFloat("sfxVolume", 0.25f);
        ASSERT_TRUE(prefs.Save());
    }
    // The comparison is on the raw text, so even a harmless-looking rewrite of the old file would
    // be noticed.
    std::string before = ReadText(File());
    {
        WriteStage crashStage = GetParam();
        AtomicWriteOptions crashing{[crashStage](WriteStage stage) { return stage == crashStage; }};
        Preferences prefs(File(), Hook(), crashing);
        prefs.SetString("language", "EN");
        prefs.SetString("long", std::string(10000, 'x'));
        EXPECT_FALSE(prefs.Save());
        EXPECT_TRUE(prefs.IsDirty()) << "the change is still pending";
        EXPECT_TRUE(Reported("simulated crash")) << AllErrors();
        EXPECT_EQ(ReadText(File()), before);
        // Just one save has been attempted so far, hence one file; the destructor makes another
        // attempt after this check.
        EXPECT_EQ(FilesStartingWith(File().parent_path(), "preferences.json.tmp.").size(), 1u)
            << "the crash leaves its temporary file, as a real one would";
        errors.clear();
        // The "process" dies here: the destructor's save crashes again at the same point.
    }
    // Loading has two duties here: read the old values and remove the temporary files, without
    // treating the intact main file as corrupt.
    Preferences prefs(File(), Hook());
    EXPECT_EQ(prefs.GetString("language"), "TH");
    EXPECT_EQ(prefs.GetFloat("sfxVolume"), 0.25f);
    EXPECT_FALSE(prefs.HasKey("long"));
    EXPECT_TRUE(FilesStartingWith(File().parent_path(), "preferences.json.tmp.").empty())
        << "loading clears what crashed writes left";
    EXPECT_TRUE(FilesStartingWith(File().parent_path(), "preferences.json.corrupt").empty());
}

// The old file must survive at all three stages, so replacing it has to come after the last of
// them.
INSTANTIATE_TEST_SUITE_P(EveryStage, PreferencesCrashTest,
                         ::testing::Values(WriteStage::PartlyWritten, WriteStage::Written, WriteStage::Synced));

TEST_F(PreferencesTest, ALeftoverTruncatedTemporaryIsIgnored) {
    {
        Preferences prefs(File(), Hook());
        prefs.SetInt("fps", 60);
    }
    // The name matches the pattern of a real temporary file, and its cut-off text would suggest 3
    // rather than 60 if it were ever picked up.
    WriteText(File().parent_path() / "preferences.json.tmp.Ab12Cd", "{\"fps\": 3");
    Preferences prefs(File(), Hook());
    EXPECT_EQ(prefs.GetInt("fps"), 60);
    EXPECT_TRUE(errors.empty()) << AllErrors();
    EXPECT_TRUE(FilesStartingWith(File().parent_path(), "preferences.json.tmp.").empty());
}

TEST_F(PreferencesTest, ACorruptFileLoadsEmptyAndIsKeptAside) {
    // The cases are a cut-off object, valid JSON that is not an object, an empty file and binary
    // data. The binary string needs its length of 4, because its leading NUL would otherwise make
    // it a second empty case.
    const std::string cases[] = {"{\"fps\": 60", "[1, 2, 3]", "", "\"just text\"", std::string("\x00\xff\xfe{", 4)};
    for (const auto& content : cases) {
        SCOPED_TRACE(testing::PrintToString(content));
        // Each round starts from an empty folder, so the single set-aside file counted below
        // belongs to this round's content.
        std::filesystem::remove_all(File().parent_path());
        std::filesystem::create_directories(File().parent_path());
        WriteText(File(), content);
        errors.clear();
        {
            Preferences prefs(File(), Hook());
            EXPECT_TRUE(prefs.Keys().empty());
            // One error has to carry both the path and the outcome, since exactly one is allowed.
            ASSERT_EQ(errors.size(), 1u) << AllErrors();
            EXPECT_TRUE(Reported(File().string())) << AllErrors();
            EXPECT_TRUE(Reported("starting empty")) << AllErrors();
            // The change is saved when the block ends, which also shows that saving is permitted
            // once the damaged file has been moved aside.
            prefs.SetInt("fps", 30);
        }
        auto aside = FilesStartingWith(File().parent_path(), "preferences.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), content) << "the damaged file is kept as it was";
        EXPECT_EQ(Preferences(File(), Hook()).GetInt("fps"), 30) << "and a fresh file replaces it";
    }
}

TEST_F(PreferencesTest, EntriesOfOtherTypesAreSkippedAndTheRestKept) {
    std::filesystem::create_directories(File().parent_path());
    // Three of the nine entries are usable. The other six include numbers out of range: 1e300
    // exceeds a float, 4294967296 is 2^32, and -2147483649 is one below the lowest int.
    const std::string original =
        R"({"fps": 60, "flag": true, "nothing": null, "list": [1], "huge": 1e300, "big": 4294967296,
            "negative": -2147483649, "language": "TH", "volume": 0.5})";
    WriteText(File(), original);
    {
        Preferences prefs(File(), Hook());
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"fps", "language", "volume"}));
        EXPECT_TRUE(Reported("has 6 entries")) << AllErrors();
        EXPECT_TRUE(Reported("\"flag\" (boolean)")) << AllErrors();
        // The object is dirty straight after loading, with no setter called, so its destructor
        // writes the reduced file that is parsed below.
        EXPECT_TRUE(prefs.IsDirty()) << "the readable entries are written back";
    }
    auto aside = FilesStartingWith(File().parent_path(), "preferences.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), original);
    auto saved = nlohmann::json::parse(ReadText(File()));
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"fps": 60, "language": "TH", "volume": 0.5})"));
}

TEST_F(PreferencesTest, AFileThatCannotBeReadIsNeverOverwritten) {
    // Things that are not files where the file should be: unreadable as a file whoever runs the test, and a FIFO
    // that would block a plain open for reading.
    std::filesystem::create_directories(File().parent_path());
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        // The folder from the first round is not empty, so a plain remove would fail before the
        // FIFO can be made.
        std::filesystem::remove_all(File());
        if (fifo) {
            ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
        } else {
            std::filesystem::create_directories(File() / "inside");
        }
        errors.clear();
        Preferences prefs(File(), Hook());
        EXPECT_TRUE(Reported("not a regular file")) << AllErrors();
        prefs.SetInt("fps", 30);
        // The failed load is remembered: saving is refused although the new value in memory is
        // perfectly writable.
        EXPECT_FALSE(prefs.Save());
        EXPECT_TRUE(Reported("not saving over")) << AllErrors();
        EXPECT_EQ(std::filesystem::is_fifo(File()), fifo);
        EXPECT_EQ(std::filesystem::is_directory(File()), !fifo);
    }
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheChangesPending) {
    // A regular file takes the place of the parent folder, so creating that folder fails whatever
    // permissions the test runs with.
    WriteText(root / "prefs", "a file where the folder should be");
    Preferences prefs(File(), Hook());
    prefs.SetInt("fps", 30);
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_EQ(prefs.GetInt("fps"), 30);
    EXPECT_FALSE(prefs.LastError().empty());
    EXPECT_TRUE(Reported("cannot create the folder")) << AllErrors();
}

}  // namespace
}  // namespace Korvel::Platform::Storage
