#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/storage/Preferences.h"

namespace Korvel::Hushling::Settings {

// The local preferences of the current runtime (one preference file per simulated process), with the engine's
// static calls. The file is "<persistent data>/preferences.json" unless a test or the app points it elsewhere
// first (UseFile). Values are saved at once on every change, so a crash loses nothing already set.
class PlayerPrefs {
public:
    static void UseFile(const std::filesystem::path& file);
    // The same with write options (a test simulates a crash during a save through them).
    static void UseFile(const std::filesystem::path& file, Platform::Storage::AtomicWriteOptions writeOptions);
    static Platform::Storage::Preferences& Store();

    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
};

}  // namespace Korvel::Hushling::Settings
