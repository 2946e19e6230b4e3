#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/utilities/log/OverwritableCircularArray.h"

namespace Korvel::Utilities::Log {

// The library's own levels, distinct from the game's LogLevel string enumeration.
enum class LogLevel { Verbose = 10, Info = 20, Warning = 30, Error = 40 };

struct LogData {
    std::string Message;
    LogLevel Level = LogLevel::Info;
    int LogChannel = -1;
};

class IKVLoggerService {
public:
    virtual ~IKVLoggerService() = default;
    virtual void Log(std::string_view message, LogLevel level, int channel) = 0;
};

// What stands behind the facade when a logger is installed: its services, called in order, and the latest lines.
class KVLoggerInstance {
public:
    explicit KVLoggerInstance(uint32_t capacity = 256) : logs(capacity) {}

    std::vector<std::shared_ptr<IKVLoggerService>> serviceProviders;
    OverwritableCircularArray<LogData> logs;
};

// The library's logging facade, used by the registry, the singletons and the pools for their internal messages.
// The game installs no instance, so by default every call returns without effect; tests install one to observe
// the library's reports. The instance belongs to the current runtime. Main thread only.
class KVLogger {
public:
    // Library callers pass channel -1 (all bits).
    static void Log(std::string_view message, LogLevel level, int channel = -1);
    // Logs the error's text, a line feed and what the error carries as its trace.
    static void Log(const std::exception& error, LogLevel level, int channel = -1);

    static std::shared_ptr<KVLoggerInstance> Instance();
    static void SetInstance(std::shared_ptr<KVLoggerInstance> instance);
};

}  // namespace Korvel::Utilities::Log
