#pragma once

#include "platform/http/HttpClient.h"

namespace Korvel::Engine {
class Runtime;
class LogSink;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Http {

// Pumps one HttpClient from a Runtime's frame: while the pump lives, every Runtime::Step calls the client's Poll()
// in FramePhase::Network, so completion callbacks run on the main thread, inside the frame, with that runtime
// current, before the frame's fixed steps and updates. The client itself stays engine-free; this is the adapter.
//
// Lifetime: the runtime and the client must outlive the pump; destroying the pump removes its frame callback
// (requests still pending stay pending until someone polls the client again). A completion callback may destroy
// the pump (the runtime tolerates removal during its phase) but, as always, not the client.
// Main thread only.
class HttpPump {
public:
    HttpPump(Engine::Runtime& runtime, HttpClient& client);
    ~HttpPump();
    HttpPump(const HttpPump&) = delete;
    HttpPump& operator=(const HttpPump&) = delete;

    HttpClient& Client() { return client; }

private:
    Engine::Runtime& runtime;
    HttpClient& client;
    int token = 0;
};

// A client logger that writes to a runtime's log sink (thread-safe, so any thread may poll). The lines are the
// client's own, which already redact secrets. The sink must outlive every client given this logger.
HttpClient::Logger MakeRuntimeHttpLogger(Engine::LogSink& sink);

}  // namespace Korvel::Platform::Http
