/*
 * Turns log levels into short names and routes each message either to the installed function or to
 * stderr.
 */
#include "platform/rooms/wire/RoomLog.h"

#include <cstdio>

namespace Korvel::Platform::Rooms {

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void WriteLog(const LogFunction& log, LogLevel level, std::string_view message) {
    if (log) {
        log(level, message);
        return;
    }
    if (level == LogLevel::Debug) {
        return;
    }
    // The precision bounds the read because a string_view need not end in a null byte.
    std::fprintf(stderr, "[rooms %s] %.*s\n", ToString(level), static_cast<int>(message.size()), message.data());
}

}  // namespace Korvel::Platform::Rooms
