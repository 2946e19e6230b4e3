/*
 * Gives each storage test a scratch folder of its own under the system temp directory and keeps
 * error texts for later checks. SetUp makes `root` before the test body runs, the test builds its
 * files below it, and TearDown deletes the tree. Messages sent to the callable from Hook() gather
 * in `errors`, which Reported() and AllErrors() read.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/StorageErrors.h"

namespace Korvel::Platform::Storage::Testing {

// A fresh folder per test, removed afterwards, and a hook that collects reported errors.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "hushling-storage-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so `root` can only be
        // taken from the buffer after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // Tests may have closed folders to provoke failures; open them again so they can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // is_directory follows links, so the symlink test keeps a link's target outside the
            // tree from being changed. The folder must be opened here, before increment tries to
            // enter it.
            if (it->is_directory(ec) && !it->is_symlink(ec)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
            }
        }
        std::filesystem::remove_all(root, ec);
    }

    ErrorHook Hook() {
        // The callable holds `this`, so it must not be called once the fixture is gone. The viewed
        // text is copied into a string.
        return [this](std::string_view message) { errors.emplace_back(message); };
    }
    bool Reported(std::string_view text) const {
        for (const auto& error : errors) {
            if (error.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::string AllErrors() const {
        std::string all;
        for (const auto& error : errors)
            all += error + "\n";
        return all;
    }

    static void WriteText(const std::filesystem::path& path, std::string_view text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string ReadText(const std::filesystem::path& path) {
        // A file that cannot be opened reads as an empty string, the same as an empty file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    // Files in `folder` whose names start with `prefix`.
    static std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& folder,
                                                                std::string_view prefix) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // Starting rfind at 0 lets it match only at the beginning of the name.
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(entry.path());
        }
        return found;
    }
    static unsigned Mode(const std::filesystem::path& path) {
        return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
    }

    std::filesystem::path root;
    std::vector<std::string> errors;
};

}  // namespace Korvel::Platform::Storage::Testing
