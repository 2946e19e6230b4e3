#pragma once

#include <functional>
#include <string_view>

namespace Korvel::Platform::Rooms {

enum class LogLevel { Debug, Info, Warning, Error };

const char* ToString(LogLevel level);

// Where the room client and server write their log lines. The owner installs it (the engine adapter forwards to
// the runtime's log sink); an empty function writes to stderr. May be called from the client's keep-alive thread,
// so it must be thread-safe. Never given secrets: the layer logs no property values or event contents.
using LogFunction = std::function<void(LogLevel, std::string_view)>;

// Writes through log, or to stderr when log is empty. Debug lines are dropped when log is empty.
void WriteLog(const LogFunction& log, LogLevel level, std::string_view message);

}  // namespace Korvel::Platform::Rooms
