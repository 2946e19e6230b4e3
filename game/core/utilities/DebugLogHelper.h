#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/core/utilities/LogChannel.h"
#include "game/core/utilities/LogLevel.h"

namespace Korvel::Hushling::Utilities {

// The game's one entry point for diagnostics. A line passes when its channel's bits meet the accepted channels
// and its level's bits meet the accepted levels; it then goes to the engine log of the current runtime with the
// matching severity (Error, Warning, Info for Info and Verbose). The accepted sets belong to the current runtime
// and start as all levels (30) and all channels (14). Dropped lines cost two bit tests: build text before the call
// only when it is cheap. Never raises. Main thread only.
class DebugLogHelper {
public:
    static constexpr int32_t DefaultAcceptableLevel = 30;
    static constexpr int32_t DefaultAcceptableChannel = 14;
    static constexpr const LogLevel& DefaultLogLevelToLog = LogLevel::Info;
    static constexpr const LogChannel& DefaultLogChannelToLog = LogChannel::All;

    static void Log(std::string_view message);
    static void Log(std::string_view message, const LogLevel& level);
    static void Log(std::string_view message, const LogChannel& channel);
    static void Log(std::string_view message, const LogLevel& level, const LogChannel& channel);
    static void LogError(std::string_view message);
    static void LogError(std::string_view message, const LogChannel& channel);
    static void LogWarning(std::string_view message);
    static void LogWarning(std::string_view message, const LogChannel& channel);

    // Sets the accepted channels from comma-separated channel names (the environment configuration's
    // "log_channel"): "none" | the named bits; empty input gives "none" alone; input with no name left, or with a
    // name that is no channel, falls back to 14 with an error line. Reports itself on the engine log, unfiltered.
    static void SetAcceptableChannel(std::string_view input);
    // Sets the accepted levels to the OR of `levels` (30 when empty or when the OR is 0). Reports itself likewise.
    static void SetAcceptableLevel(std::span<const LogLevel* const> levels);

    static int32_t AcceptableLevel();
    static int32_t AcceptableChannel();
    // Back to the values at start (tests).
    static void ResetToDefaults();

    // "[className] method : detail", the form most of the game's lines take.
    static std::string Format(std::string_view className, std::string_view method, std::string_view detail);

    // Developer self-test: accepts "production,staging" and errors only, then logs eleven lines on various levels
    // and channels, of which exactly "Log Error on Staging" and "Log Error on Production" pass.
    static void Test();
};

// The wrappers a class keeps around the helper, on the class's own channel:
//     static constexpr ClassLogger kLog{"NetworkBackendManager", LogChannel::StagingAndDevelopment};
//     kLog.DebugLogError(kLog.Format("SendRequest", "no token"));
class ClassLogger {
public:
    constexpr ClassLogger(std::string_view className, const LogChannel& channel)
        : className(className), channel(&channel) {}

    void DebugLog(std::string_view message) const { DebugLogHelper::Log(message, *channel); }
    void DebugLogWarning(std::string_view message) const { DebugLogHelper::LogWarning(message, *channel); }
    void DebugLogError(std::string_view message) const { DebugLogHelper::LogError(message, *channel); }
    std::string Format(std::string_view method, std::string_view detail) const {
        return DebugLogHelper::Format(className, method, detail);
    }
    const LogChannel& Channel() const { return *channel; }

private:
    std::string_view className;
    const LogChannel* channel;
};

}  // namespace Korvel::Hushling::Utilities
