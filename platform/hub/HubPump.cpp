/*
 * Ties hub polling to the engine's frame and routes hub log lines into the engine's log.
 */
#include "platform/hub/HubPump.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Platform::Hub {

HubPump::HubPump(Engine::Runtime& runtime, HubNetwork& network) : runtime(runtime) {
    // No limit is passed, so each call takes everything queued at that moment.
    token = runtime.AddPhaseCallback(Engine::FramePhase::Network, [&network] { network.Poll(); });
}

HubPump::~HubPump() {
    // The callback holds a reference to the network, so it must not stay registered after the
    // pump.
    runtime.RemovePhaseCallback(token);
}

HubLogger MakeRuntimeHubLogger(Engine::LogSink& sink) {
    return [&sink](HubLogLevel level, std::string_view line) {
        Engine::LogSeverity severity = Engine::LogSeverity::Info;
        if (level == HubLogLevel::Warning) {
            severity = Engine::LogSeverity::Warning;
        } else if (level == HubLogLevel::Error) {
            severity = Engine::LogSeverity::Error;
        }
        sink.Write(severity, line);
    };
}

}  // namespace Korvel::Platform::Hub
