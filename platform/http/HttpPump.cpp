#include "platform/http/HttpPump.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Http {

HttpPump::HttpPump(Engine::Runtime& runtime, HttpClient& client) : runtime(runtime), client(client) {
    // The callback names the client, not the pump: a completion that destroys the pump leaves it valid.
    token = runtime.AddPhaseCallback(Engine::FramePhase::Network, [&client] { client.Poll(); });
}

HttpPump::~HttpPump() {
    runtime.RemovePhaseCallback(token);
}

HttpClient::Logger MakeRuntimeHttpLogger(Engine::LogSink& sink) {
    return [&sink](HttpClient::LogLevel level, std::string_view line) {
        Engine::LogSeverity severity = Engine::LogSeverity::Info;
        if (level == HttpClient::LogLevel::Warning) {
            severity = Engine::LogSeverity::Warning;
        } else if (level == HttpClient::LogLevel::Error) {
            severity = Engine::LogSeverity::Error;
        }
        sink.Write(severity, line);
    };
}

}  // namespace Korvel::Platform::Http
