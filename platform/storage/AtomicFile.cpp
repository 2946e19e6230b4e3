/*
 * Replaces files through a flushed temporary and a rename, and supplies the steps around that:
 * making private folders, clearing leftovers of interrupted writes, setting damaged files aside
 * and reading within a size limit. The writer and the cleaner share one naming pattern, the
 * target's name, kTemporaryInfix and six characters, so a change to one must be made in the other.
 * No state is kept between calls; everything lives in the file system.
 */
#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

namespace Korvel::Platform::Storage {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp.";

std::string ErrnoText(int code) {
    return std::system_category().message(code);
}

// Writes all of [data, data + size), retrying short writes and interruptions.
bool WriteAll(int fd, const char* data, size_t size, int& errorCode) {
    // An empty range succeeds without a system call, which happens for the first half of a content
    // of 0 or 1 bytes.
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            errorCode = errno;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable. Failure here is not reported: the new content is in place either way.
void SyncFolder(const std::filesystem::path& folder) {
    // A target given as a bare file name has an empty parent path, which means the working
    // directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, std::string& error,
                         const AtomicWriteOptions& options) {
    auto crash = [&](WriteStage stage) { return options.crashAt && options.crashAt(stage); };

    std::string pattern = file.string();
    pattern += kTemporaryInfix;
    pattern += "XXXXXX";
    // mkostemp overwrites the six X characters in place with the name it chose, so it needs a
    // writable, null-terminated buffer. The temporaryPath pointer below stays valid because this
    // vector is not changed again.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    // mkstemp creates the file with mode 0600 and O_EXCL, so no one else can open it in between.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file beside " + file.string() + ": " + ErrnoText(errno);
        return false;
    }
    const char* temporaryPath = temporary.data();
    // For failures while fd is still open. Callers pass errno as an argument, so it is read before
    // close and unlink here can overwrite it.
    auto fail = [&](std::string what, int code) {
        ::close(fd);
        ::unlink(temporaryPath);
        error = std::move(what) + " " + file.string() + ": " + ErrnoText(code);
        return false;
    };
    auto simulatedCrash = [&]() {
        ::close(fd);
        error = "simulated crash while writing " + file.string();
        return false;
    };

    int code = 0;
    // Writing in two parts gives PartlyWritten a real half-written file: 5 bytes are split into 2
    // and then 3.
    size_t half = content.size() / 2;
    if (!WriteAll(fd, content.data(), half, code))
        return fail("cannot write", code);
    if (crash(WriteStage::PartlyWritten))
        return simulatedCrash();
    if (!WriteAll(fd, content.data() + half, content.size() - half, code))
        return fail("cannot write", code);
    if (crash(WriteStage::Written))
        return simulatedCrash();
    // The data must reach the disk before the rename. In the other order a power loss could leave
    // the target's name pointing at a file whose content was never stored.
    if (::fsync(fd) != 0)
        return fail("cannot flush", errno);
    if (crash(WriteStage::Synced))
        return simulatedCrash();
    // The fail helper is not used from here on because it would close the descriptor a second
    // time, and that number may by then belong to a file opened by another thread.
    if (::close(fd) != 0) {
        int closeCode = errno;
        ::unlink(temporaryPath);
        error = "cannot close " + file.string() + ": " + ErrnoText(closeCode);
        return false;
    }
    if (::rename(temporaryPath, file.c_str()) != 0) {
        int renameCode = errno;
        ::unlink(temporaryPath);
        error = "cannot replace " + file.string() + ": " + ErrnoText(renameCode);
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

bool CreatePrivateFolders(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec))
        return true;
    // Parents are made first, since mkdir creates one level only. The comparison stops the
    // recursion at a root, whose parent path is itself.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (!CreatePrivateFolders(folder.parent_path(), error))
            return false;
    }
    // mkdir's mode is final (the umask can only remove bits), so the folder is never open to others.
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    int code = errno;
    // Another process may have created the folder since the check above, which is as good as
    // creating it here. A trailing slash also ends up here: for "a/b/" the parent path is "a/b",
    // so the recursion has already made the folder.
    if (code == EEXIST && std::filesystem::is_directory(folder, ec))
        return true;
    error = "cannot create the folder " + folder.string() + ": " + ErrnoText(code);
    return false;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::string prefix = file.filename().string();
    prefix += kTemporaryInfix;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The exact length keeps other files out. For "notes.json" the prefix "notes.json.tmp."
        // has 15 characters, so only names of 21 that start with it are removed. One failed
        // removal does not stop the scan.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file, bool keepOriginal,
                                              std::string& error) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string base = file.string() + ".corrupt-" + stamp;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        std::error_code ec;
        // The stamp counts whole seconds, so a second call within the same second finds the name
        // taken and moves on to "-1", then "-2". A name whose existence cannot be determined is
        // skipped as well.
        if (std::filesystem::exists(target, ec) || ec)
            continue;
        if (keepOriginal) {
            std::filesystem::copy_file(file, target, ec);
        } else {
            std::filesystem::rename(file, target, ec);
        }
        if (ec) {
            error = "cannot set " + file.string() + " aside as " + target.string() + ": " + ec.message();
            return std::nullopt;
        }
        return target;
    }
    error = "cannot find a free name to set " + file.string() + " aside";
    return std::nullopt;
}

ReadResult ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
    ReadResult result;
    // O_NONBLOCK: a FIFO planted in place of the file must not hang the caller (regular files ignore it).
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int code = errno;
        // ENOTDIR means that a parent in the path is itself a file, so the wanted file cannot
        // exist. Other errors keep the default status, Failed.
        if (code == ENOENT || code == ENOTDIR) {
            result.status = ReadStatus::Missing;
        } else {
            result.error = "cannot open " + file.string() + ": " + ErrnoText(code);
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = file.string() + " is not a regular file";
        return result;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        result.error = file.string() + " is too large (" + std::to_string(info.st_size) + " bytes)";
        return result;
    }
    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[16384];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int code = errno;
            ::close(fd);
            result.error = "cannot read " + file.string() + ": " + ErrnoText(code);
            return result;
        }
        if (count == 0)
            break;
        // The size from fstat is only a first check, as the file can grow while it is being read.
        // This one bounds what is held in memory; exactly maxBytes is still accepted.
        if (text.size() + static_cast<size_t>(count) > maxBytes) {
            ::close(fd);
            result.error = file.string() + " is too large";
            return result;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    result.status = ReadStatus::Ok;
    result.text = std::move(text);
    return result;
}

}  // namespace Korvel::Platform::Storage
