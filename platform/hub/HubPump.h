#pragma once

#include "platform/hub/HubNetwork.h"

namespace Korvel::Engine {
class Runtime;
class LogSink;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Hub {

// Pumps one HubNetwork from a Runtime's frame: while the pump lives, every Runtime::Step polls the network in
// FramePhase::Network, so hub notifications and messages reach their handlers on the main thread, inside the
// frame, in arrival order. The runtime and the network must outlive the pump. Main thread only.
class HubPump {
public:
    HubPump(Engine::Runtime& runtime, HubNetwork& network);
    ~HubPump();
    HubPump(const HubPump&) = delete;
    HubPump& operator=(const HubPump&) = delete;

private:
    Engine::Runtime& runtime;
    int token = 0;
};

// A hub logger that writes to a runtime's log sink. The sink must outlive every network given this logger.
HubLogger MakeRuntimeHubLogger(Engine::LogSink& sink);

}  // namespace Korvel::Platform::Hub
