#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Engine {

enum class LogSeverity { Info, Warning, Error };

const char* ToString(LogSeverity severity);

struct LogEntry {
    LogSeverity severity;
    std::string message;
};

// Where a runtime's log lines go. Writes are thread-safe (network threads may log), but listeners are called on
// the writing thread: listeners must be cheap and must not call back into the runtime.
class LogSink {
public:
    using Listener = std::function<void(const LogEntry&)>;

    void Write(LogSeverity severity, std::string_view message);

    // Echo to stderr (the default). Tests that capture usually switch it off to keep the output readable.
    void SetEcho(bool echo);
    bool Echo() const { return echo; }

    // Returns a token for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int token);

private:
    std::mutex mutex;
    bool echo = true;
    int nextToken = 1;
    std::vector<std::pair<int, Listener>> listeners;
};

// Collects every line written to a sink while it lives; the test's view of the log.
class LogCapture {
public:
    explicit LogCapture(LogSink& sink, bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // True when some line of that severity (or any severity) contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(LogSeverity severity, std::string_view text) const;
    size_t Count(LogSeverity severity) const;
    void Clear();

private:
    LogSink& sink;
    int token;
    bool previousEcho;
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

// Writes to the current runtime's sink (stderr when no runtime is current).
namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogSeverity severity, std::string_view message);
}  // namespace Log

}  // namespace Korvel::Engine
