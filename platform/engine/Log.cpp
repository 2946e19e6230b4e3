/*
 * Sends log lines to stderr and to registered listeners through LogSink, and gathers them in
 * memory with LogCapture. The Log functions use the current runtime's sink, or plain stderr when
 * there is none. A LogCapture is a listener for as long as it lives and guards its lines with its
 * own mutex, separate from the sink's.
 */
#include "platform/engine/Log.h"

#include <cstdio>

#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

const char* ToString(LogSeverity severity) {
    switch (severity) {
        case LogSeverity::Info:
            return "info";
        case LogSeverity::Warning:
            return "warning";
        case LogSeverity::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

void LogSink::Write(LogSeverity severity, std::string_view message) {
    std::vector<Listener> snapshot;
    bool doEcho;
    {
        // The lock covers only the copying. Listeners run after it is released, so one that adds
        // or removes a listener does not deadlock; such a change counts from the next write.
        std::lock_guard lock(mutex);
        doEcho = echo;
        snapshot.reserve(listeners.size());
        for (auto& [token, listener] : listeners)
            snapshot.push_back(listener);
    }
    if (doEcho) {
        // A string_view need not end in a zero byte, so the length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", ToString(severity), static_cast<int>(message.size()), message.data());
    }
    LogEntry entry{severity, std::string(message)};
    for (auto& listener : snapshot)
        listener(entry);
}

void LogSink::SetEcho(bool value) {
    std::lock_guard lock(mutex);
    echo = value;
}

int LogSink::AddListener(Listener listener) {
    std::lock_guard lock(mutex);
    // Tokens count up and are not handed out again after a removal.
    int token = nextToken++;
    listeners.emplace_back(token, std::move(listener));
    return token;
}

void LogSink::RemoveListener(int token) {
    std::lock_guard lock(mutex);
    std::erase_if(listeners, [token](const auto& entry) { return entry.first == token; });
}

LogCapture::LogCapture(LogSink& s, bool silence) : sink(s), previousEcho(s.Echo()) {
    // Listening starts before the echo stops, so a line from another thread in between is not
    // missed by both.
    token = sink.AddListener([this](const LogEntry& entry) {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    });
    if (silence)
        sink.SetEcho(false);
}

LogCapture::~LogCapture() {
    sink.RemoveListener(token);
    // Nested captures restore correctly when destroyed in reverse order.
    sink.SetEcho(previousEcho);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex);
    return entries;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex);
    // An empty text matches any line, but not an empty capture.
    for (auto& e : entries)
        if (e.message.find(text) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::Contains(LogSeverity severity, std::string_view text) const {
    std::lock_guard lock(mutex);
    for (auto& e : entries)
        if (e.severity == severity && e.message.find(text) != std::string::npos)
            return true;
    return false;
}

size_t LogCapture::Count(LogSeverity severity) const {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (auto& e : entries)
        if (e.severity == severity)
            ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

namespace Log {
void Write(LogSeverity severity, std::string_view message) {
    if (Runtime* runtime = Runtime::Current()) {
        runtime->Logs().Write(severity, message);
    } else {
        std::fprintf(stderr, "[%s] %.*s\n", ToString(severity), static_cast<int>(message.size()), message.data());
    }
}
void Info(std::string_view message) {
    Write(LogSeverity::Info, message);
}
void Warning(std::string_view message) {
    Write(LogSeverity::Warning, message);
}
void Error(std::string_view message) {
    Write(LogSeverity::Error, message);
}
}  // namespace Log

}  // namespace Korvel::Engine
