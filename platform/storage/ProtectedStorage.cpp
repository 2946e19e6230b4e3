/*
 * Holds string values by key in memory and rewrites the whole JSON file on each change. Set and
 * Delete build a changed copy of the map, pass it to Write, and adopt it only when Write succeeds,
 * so a failed write needs no rollback. Load runs once, from the constructor, and checks the file's
 * type, owner and mode before reading its content. When it refuses a file it sets writeBlocked,
 * which nothing clears, so later writes fail for the life of the object.
 */
#include "platform/storage/ProtectedStorage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace Korvel::Platform::Storage {

ProtectedStorage::ProtectedStorage(std::filesystem::path file, ErrorHook onError, AtomicWriteOptions writeOptions)
    : file(std::move(file)), onError(std::move(onError)), writeOptions(std::move(writeOptions)) {
    Load();
}

std::optional<std::string> ProtectedStorage::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

bool ProtectedStorage::Has(std::string_view key) const {
    return values.find(key) != values.end();
}

std::vector<std::string> ProtectedStorage::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values)
        keys.push_back(key);
    return keys;
}

bool ProtectedStorage::Set(std::string_view key, std::string_view value) {
    auto next = values;
    next.insert_or_assign(std::string(key), std::string(value));
    if (!Write(next)) {
        // Write has already reported the cause; this second report adds the key, not the value.
        Fail("ProtectedStorage: could not store \"" + std::string(key) + "\"");
        return false;
    }
    values = std::move(next);
    return true;
}

bool ProtectedStorage::Delete(std::string_view key) {
    auto it = values.find(key);
    // A missing key returns false silently, while a failed write returns false after a report.
    if (it == values.end())
        return false;
    auto next = values;
    // Erased by key because `it` points into values, not into the copy.
    next.erase(std::string(key));
    if (!Write(next)) {
        Fail("ProtectedStorage: could not delete \"" + std::string(key) + "\"");
        return false;
    }
    values = std::move(next);
    return true;
}

bool ProtectedStorage::Write(const std::map<std::string, std::string, std::less<>>& next) {
    if (writeBlocked) {
        Fail("ProtectedStorage: not writing over " + file.string() + ", which was refused at load");
        return false;
    }
    std::string error;
    if (!CreatePrivateFolders(file.parent_path(), error)) {
        Fail("ProtectedStorage: " + error);
        return false;
    }
    // The folder may have been made by someone else, or loosened since; secrets need it closed.
    struct stat folderInfo {};
    // A bare file name lives in the current directory; stat would fail on its empty parent path.
    std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // 077 selects the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and is
    // kept. Only a folder owned by this user is changed.
    if (::stat(folder.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & 077) != 0 &&
        folderInfo.st_uid == ::geteuid()) {
        ::chmod(folder.c_str(), 0700);
    }
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : next)
        document[key] = value;
    std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!WriteFileAtomically(file, text, error, writeOptions)) {
        Fail("ProtectedStorage: " + error);
        return false;
    }
    return true;
}

void ProtectedStorage::Load() {
    RemoveStaleTemporaries(file);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this path is seen as a link and fails
    // the regular file test below.
    if (::lstat(file.c_str(), &info) != 0)
        return;  // no file yet: empty
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        writeBlocked = true;
        Fail("ProtectedStorage: refused " + file.string() + ": not a regular file owned by this user");
        return;
    }
    if ((info.st_mode & 077) != 0) {
        // After a successful chmod loading goes on with the file's content; only a failed one
        // blocks the store.
        if (::chmod(file.c_str(), 0600) == 0) {
            Fail("ProtectedStorage: " + file.string() + " was readable by others; its mode is now 0600");
        } else {
            writeBlocked = true;
            Fail("ProtectedStorage: refused " + file.string() + ": readable by others and cannot be tightened");
            return;
        }
    }
    ReadResult read = ReadWholeFile(file);
    if (read.status != ReadStatus::Ok) {
        // A file that vanished since lstat is just missing, so the store is empty but writable. A
        // failed read blocks writing, because the content may still be good.
        writeBlocked = read.status == ReadStatus::Failed;
        if (writeBlocked)
            Fail("ProtectedStorage: " + read.error);
        return;
    }
    nlohmann::json document = nlohmann::json::parse(read.text, nullptr, /*allow_exceptions=*/false);
    bool valid = !document.is_discarded() && document.is_object();
    if (valid) {
        // One value that is not a string condemns the whole file. This is settled before the map
        // is filled, so a damaged file leaves no partial entries behind.
        for (auto& [key, value] : document.items())
            valid = valid && value.is_string();
    }
    if (!valid) {
        // Never echo the content: it may hold secrets.
        std::string error;
        auto aside = SetAside(file, false, error);
        if (aside) {
            Fail("ProtectedStorage: " + file.string() + " is damaged; moved it to " + aside->string() +
                 " and starting empty");
        } else {
            writeBlocked = true;
            Fail("ProtectedStorage: " + file.string() + " is damaged; " + error + "; not writing over it");
        }
        return;
    }
    for (auto& [key, value] : document.items())
        values.emplace(key, value.get<std::string>());
}

void ProtectedStorage::Fail(std::string message) {
    Report(onError, message);
}

}  // namespace Korvel::Platform::Storage
