#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpRequestId.h"
#include "platform/http/HttpResponse.h"

namespace Korvel::Platform::Http {

// An HTTP client driven by its owner: nothing happens between calls. The owner calls Poll() once per frame on the
// thread that owns the client (the main thread in the game); Poll performs the pending transfer work without
// blocking and runs the completion callbacks of the requests that finished, on the calling thread, in the order
// they finished. No callback ever runs inside Send or Abort, or on another thread. The client starts no thread.
//
// Ownership: the client owns every request it was given, from Send until the request's completion callback has
// returned or the request was aborted. Destroying the client aborts whatever is still pending (no callbacks).
// A completion callback may call Send and Abort on the same client, but must not destroy it.
//
// Not thread-safe: every call on one client must come from one thread.
class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;
    enum class LogLevel { Info, Warning, Error };
    // Receives one line per finished request (method, address and outcome; secrets redacted, see DescribeForLog)
    // and the errors of callbacks that threw. Called on the polling thread.
    using Logger = std::function<void(LogLevel, std::string_view)>;

    HttpClient();
    explicit HttpClient(Logger logger);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request; its transfer starts on the next Poll. `onComplete` (may be empty) runs exactly once,
    // from a later Poll, unless the request is aborted first. A request that cannot even start (bad address,
    // bad header) completes on the next Poll with HttpOutcome::Exception.
    HttpRequestId Send(HttpRequest request, Completion onComplete);

    // Stops a pending request at once; its completion callback never runs. Returns false (and does nothing) for
    // an id that is not pending: already completed, already aborted, or never issued.
    bool Abort(HttpRequestId id);
    // Aborts every pending request; no callbacks.
    void AbortAll();

    // True from Send until the completion callback starts or the request is aborted.
    bool IsPending(HttpRequestId id) const;
    size_t PendingCount() const;

    // Does the transfer work that is ready and runs the completions of finished requests. Never blocks.
    // Returns the number of requests completed by this call.
    int Poll();

    // Blocks until some transfer has something to do or `maxWait` passes, without running callbacks. For
    // headless programs and tests that would otherwise spin on Poll; the game's frame loop never calls it.
    void WaitForActivity(std::chrono::milliseconds maxWait);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Korvel::Platform::Http
