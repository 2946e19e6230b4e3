/*
 * Filters log lines by two bit masks, channel and level, and hands those that pass to the engine
 * log. The shorter logging calls fill in defaults and meet in the three-argument Log, which reads
 * the masks afresh for each line. The setters turn names or level objects into masks and store
 * them in the current runtime's state, so a change takes effect from the next line on.
 */
#include "game/core/utilities/DebugLogHelper.h"

#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Utilities {

namespace {
namespace EngineLog = Korvel::Engine::Log;

struct DebugLogState {
    int32_t acceptableLevel = DebugLogHelper::DefaultAcceptableLevel;
    int32_t acceptableChannel = DebugLogHelper::DefaultAcceptableChannel;
};

// Without a current runtime the defaults apply and nothing can change them.
DebugLogState* State() {
    auto* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &runtime->Extension<DebugLogState>() : nullptr;
}

// Returns a view into the caller's text without copying, so the result is valid only as long as
// that text is.
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Turns a comma-separated list into one mask. The result is either the bits of all the names or a
// fallback, never a partial set.
int32_t ConvertInputToChannel(std::string_view input) {
    if (input.empty())
        return LogChannel::None.Channel();
    // Empty pieces are dropped before trimming, so a piece of blanks stays and is no channel name.
    std::vector<std::string_view> names;
    size_t start = 0;
    // The bound includes the end, so a trailing comma leads to one last empty piece, which is
    // dropped. For "a,,b" the pieces start at 0, 2 and 3; the middle one has end == start and is
    // skipped, leaving "a" and "b".
    while (start <= input.size()) {
        size_t comma = input.find(',', start);
        size_t end = comma == std::string_view::npos ? input.size() : comma;
        if (end > start)
            names.push_back(Trim(input.substr(start, end - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // Reached by input made of commas alone, such as ",,".
    if (names.empty()) {
        EngineLog::Error("[DebugLogHelper] ConvertInputToChannel : input[" + std::string(input) + "] invalid");
        return DebugLogHelper::DefaultAcceptableChannel;
    }
    int32_t bits = LogChannel::None.Channel();
    for (auto name : names) {
        const LogChannel* channel = LogChannel::FromString(name);
        // One unknown name discards the bits gathered so far, so a misspelt entry widens the
        // filter to the default instead of silently losing a channel.
        if (channel == nullptr) {
            EngineLog::Error("[DebugLogHelper] ConvertInputToChannel : input[" + std::string(input) +
                             "] format not support");
            return DebugLogHelper::DefaultAcceptableChannel;
        }
        bits |= channel->Channel();
    }
    return bits;
}

// Used for the log text only. Null entries are skipped here as they are when the mask is built,
// and a space follows each value, the last one included.
std::string LevelValues(std::span<const LogLevel* const> levels) {
    std::string text;
    for (const LogLevel* level : levels) {
        if (level != nullptr)
            text += std::string(level->Value()) + " ";
    }
    return text;
}
}  // namespace

void DebugLogHelper::Log(std::string_view message) {
    Log(message, DefaultLogLevelToLog, DefaultLogChannelToLog);
}
void DebugLogHelper::Log(std::string_view message, const LogLevel& level) {
    Log(message, level, DefaultLogChannelToLog);
}
void DebugLogHelper::Log(std::string_view message, const LogChannel& channel) {
    Log(message, DefaultLogLevelToLog, channel);
}
void DebugLogHelper::LogError(std::string_view message) {
    Log(message, LogLevel::Error, DefaultLogChannelToLog);
}
void DebugLogHelper::LogError(std::string_view message, const LogChannel& channel) {
    Log(message, LogLevel::Error, channel);
}
void DebugLogHelper::LogWarning(std::string_view message) {
    Log(message, LogLevel::Warning, DefaultLogChannelToLog);
}
void DebugLogHelper::LogWarning(std::string_view message, const LogChannel& channel) {
    Log(message, LogLevel::Warning, channel);
}

void DebugLogHelper::Log(std::string_view message, const LogLevel& level, const LogChannel& channel) {
    // One shared bit is enough: a line on channel bits 6 passes a mask of 4, since 6 & 4 is 4,
    // while bits 2 give 0 and are dropped.
    if ((channel.Channel() & AcceptableChannel()) == 0)
        return;
    if ((level.Level() & AcceptableLevel()) == 0)
        return;
    // Severity is chosen by the object's address, not its bits, so callers must pass the shared
    // LogLevel constants. A copy or a combined level that passes the filter ends in the last
    // branch, which logs the level's name in place of the message.
    if (&level == &LogLevel::Error) {
        EngineLog::Error(message);
    } else if (&level == &LogLevel::Warning) {
        EngineLog::Warning(message);
    } else if (&level == &LogLevel::Info || &level == &LogLevel::Verbose) {
        EngineLog::Info(message);
    } else {
        EngineLog::Error(Format("DebugLogHelper", "Log", "Level[" + level.ToString() + "] not support to log"));
    }
}

void DebugLogHelper::SetAcceptableChannel(std::string_view input) {
    EngineLog::Info("[DebugLogHelper] SetAcceptableChannel : Set Acceptable Channel to " + std::string(input));
    int32_t bits = ConvertInputToChannel(input);
    if (auto* state = State())
        state->acceptableChannel = bits;
    // Reads the mask back instead of printing bits, so without a runtime the line reports the
    // default that stays in force.
    EngineLog::Info(Format("DebugLogHelper", "SetAcceptableChannel",
                           "Acceptable Channel = " + std::to_string(AcceptableChannel())));
}

void DebugLogHelper::SetAcceptableLevel(std::span<const LogLevel* const> levels) {
    EngineLog::Info("[DebugLogHelper] SetAcceptableLevel : Set Acceptable Level to " + LevelValues(levels));
    int32_t bits = 0;
    if (levels.empty()) {
        EngineLog::Error(Format("DebugLogHelper", "ConvertInputToLevel", "input[" + LevelValues(levels) + "] invalid"));
        bits = DefaultAcceptableLevel;
    } else {
        // Levels with bits 2 and 8 combine to 10.
        for (const LogLevel* level : levels) {
            if (level != nullptr)
                bits |= level->Level();
        }
        // A list holding only nulls ends here without an error line, unlike an empty list. Because
        // 0 is replaced, this setter cannot shut off all levels.
        if (bits == 0)
            bits = DefaultAcceptableLevel;
    }
    if (auto* state = State())
        state->acceptableLevel = bits;
    EngineLog::Info(
        Format("DebugLogHelper", "SetAcceptableLevel", "Acceptable Level = " + std::to_string(AcceptableLevel())));
}

int32_t DebugLogHelper::AcceptableLevel() {
    auto* state = State();
    return state != nullptr ? state->acceptableLevel : DefaultAcceptableLevel;
}

int32_t DebugLogHelper::AcceptableChannel() {
    auto* state = State();
    return state != nullptr ? state->acceptableChannel : DefaultAcceptableChannel;
}

void DebugLogHelper::ResetToDefaults() {
    if (auto* state = State())
        *state = DebugLogState{};
}

std::string DebugLogHelper::Format(std::string_view className, std::string_view method, std::string_view detail) {
    std::string text;
    // The 6 is the fixed text: one for "[", two for "] " and three for " : ". It only avoids
    // regrowth; the result does not depend on it.
    text.reserve(className.size() + method.size() + detail.size() + 6);
    text += '[';
    text += className;
    text += "] ";
    text += method;
    text += " : ";
    text += detail;
    return text;
}

// Leaves its narrowed masks in place for the current runtime; call ResetToDefaults afterwards to
// get the usual output back.
void DebugLogHelper::Test() {
    SetAcceptableChannel("production,staging");
    const LogLevel* errorOnly[] = {&LogLevel::Error};
    SetAcceptableLevel(errorOnly);
    Log("Log Default");
    LogError("Log Error on Development", LogChannel::Development);
    LogError("Log Error on Staging", LogChannel::Staging);
    LogError("Log Error on Production", LogChannel::Production);
    // From here on no line has the Error level, so the level test drops each one, even on
    // Production or All, where the channel test passes.
    LogWarning("Log Warning on Development", LogChannel::Development);
    Log("Log Verbose on Development", LogLevel::Verbose, LogChannel::Development);
    std::string channel = DefaultLogChannelToLog.ToString();
    std::string level = DefaultLogLevelToLog.ToString();
    Log("Log Info on Default Channel[" + channel + "]", LogLevel::Info);
    LogWarning("Log Warning on Default Channel[" + channel + "]");
    Log("Log Default Level[" + level + "] on Development", LogChannel::Development);
    Log("Log Default Level[" + level + "] on Production", LogChannel::Production);
    Log("Log Default Level[" + level + "] on All Channel", LogChannel::All);
}

}  // namespace Korvel::Hushling::Utilities
