// The storage files read from bytes: the same bytes as a preferences file and as a protected storage file. What a
// store loads is saved by a new store into a new file, and loading that file gives the same keys and values.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>

#include "platform/storage/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvel::Platform::Storage;
using Korvel::Fuzz::Check;

// A private folder in memory where there is one (every write flushes to the disk), emptied before every input and
// removed at the end of the run.
struct Scratch {
    fs::path folder;
    Scratch() {
        // The pattern is a std::string because mkdtemp replaces its X's in place; afterwards the
        // same string is the folder's path.
        std::string pattern = (fs::exists("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
                              "/hushling-fuzz-storage-XXXXXX";
        // Without a folder no input can be tested, so the run stops here instead of passing inputs
        // unchecked.
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
    }
    ~Scratch() {
        // The overload with an error code reports a failed removal there and does not throw for
        // it, as an exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const fs::path& Folder() {
    // Created at the first call and destroyed at normal exit, so the whole run shares one folder.
    static const Scratch scratch;
    return scratch.folder;
}

// Needed before each input: the copying stores open fixed file names, and a "copy.json" left by
// the last input would add its keys to the next comparison.
void Empty(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed explicitly so that the bytes are in the file before a store opens it; the permissions
    // are then set to the owner's alone, whatever the process's mask is.
    out.close();
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// Mutated files are refused often, so the stores' error messages are dropped; what matters is
// tested through Check.
const ErrorHook kQuiet = [](std::string_view) {};

using Value = std::variant<std::string, int, float>;

// Every value with its type, found through the typed getters: a default the store cannot hold tells absence.
std::map<std::string, Value> Contents(const Preferences& preferences) {
    std::map<std::string, Value> contents;
    for (const std::string& key : preferences.Keys()) {
        // A key that holds no integer gives back the two different defaults. A stored integer
        // comes back the same both times, even when it is INT_MIN or INT_MAX itself.
        if (preferences.GetInt(key, INT_MIN) == preferences.GetInt(key, INT_MAX))
            contents.emplace(key, preferences.GetInt(key));
        else if (!std::isnan(preferences.GetFloat(key, NAN)))
            contents.emplace(key, preferences.GetFloat(key));
        else
            contents.emplace(key, preferences.GetString(key));
    }
    return contents;
}

bool Same(const std::map<std::string, Value>& a, const std::map<std::string, Value>& b) {
    // With equal sizes, finding every key of a in b is enough to show that both have the same
    // keys.
    if (a.size() != b.size())
        return false;
    for (const auto& [key, value] : a) {
        auto other = b.find(key);
        // The variant's index is the type, so an integer 1 that comes back as a float 1 counts as
        // a difference.
        if (other == b.end() || other->second.index() != value.index())
            return false;
        if (const float* number = std::get_if<float>(&value)) {
            const float otherNumber = std::get<float>(other->second);
            // Zero and minus zero compare equal, so the sign is compared as well to notice a lost
            // minus.
            if (*number != otherNumber || std::signbit(*number) != std::signbit(otherNumber))
                return false;
        } else if (value != other->second) {
            return false;
        }
    }
    return true;
}

// Compares what the stores load and not the files' bytes, since accepted input may be laid out
// differently from what Save writes. Each block ends its store before the next one opens a file.
void PreferencesRoundTrip(const fs::path& folder, std::string_view bytes) {
    WriteBytes(folder / "prefs.json", bytes);
    std::map<std::string, Value> loaded;
    {
        Preferences first(folder / "prefs.json", kQuiet);
        loaded = Contents(first);
    }
    {
        Preferences copy(folder / "copy.json", kQuiet);
        for (const auto& [key, value] : loaded) {
            if (const auto* text = std::get_if<std::string>(&value))
                copy.SetString(key, *text);
            else if (const auto* number = std::get_if<int>(&value))
                copy.SetInt(key, *number);
            else
                copy.SetFloat(key, std::get<float>(value));
        }
        // Has to succeed before the block ends, because the store opened below reads only what is
        // in the file.
        Check(copy.Save(), "storage", "the preferences do not save: " + copy.LastError(), bytes);
    }
    Preferences again(folder / "copy.json", kQuiet);
    Check(Same(loaded, Contents(again)), "storage", "the saved preferences load as other values", bytes);
}

void ProtectedRoundTrip(const fs::path& folder, std::string_view bytes) {
    WriteBytes(folder / "secrets.json", bytes);
    std::map<std::string, std::string> loaded;
    {
        ProtectedStorage first(folder / "secrets.json", kQuiet);
        // A key that is listed but gives no value stays in the map under a marker text, so it
        // still counts in the comparison.
        for (const std::string& key : first.Keys())
            loaded.emplace(key, first.Get(key).value_or("\x01missing"));
    }
    {
        ProtectedStorage copy(folder / "secrets-copy.json", kQuiet);
        // Every Set is checked by itself, as there is no separate Save that could report the
        // failure.
        for (const auto& [key, value] : loaded)
            Check(copy.Set(key, value), "storage", "a protected value does not save", bytes);
    }
    ProtectedStorage again(folder / "secrets-copy.json", kQuiet);
    std::map<std::string, std::string> reloaded;
    for (const std::string& key : again.Keys())
        reloaded.emplace(key, again.Get(key).value_or("\x01missing"));
    Check(reloaded == loaded, "storage", "the saved protected values load as others", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& folder = Folder();
    // Once is enough for both round trips, as their file names differ.
    Empty(folder);
    const std::string_view bytes = Korvel::Fuzz::AsText(data, size);
    PreferencesRoundTrip(folder, bytes);
    ProtectedRoundTrip(folder, bytes);
    return 0;
}
