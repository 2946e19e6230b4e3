/*
 * Forwards each message to the installed services, then keeps it in the instance's ring of latest
 * lines. The instance is found through a slot on the current runtime, so without a runtime or an
 * installed instance logging does nothing.
 */
#include "game/core/utilities/log/KVLogger.h"

#include "platform/engine/Runtime.h"

namespace Korvel::Utilities::Log {

namespace {
struct KVLoggerSlot {
    std::shared_ptr<KVLoggerInstance> instance;
};

KVLoggerSlot* Slot() {
    auto* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &runtime->Extension<KVLoggerSlot>() : nullptr;
}
}  // namespace

void KVLogger::Log(std::string_view message, LogLevel level, int channel) {
    // This shared pointer keeps the instance alive even if a service replaces it during the loop.
    auto instance = Instance();
    if (!instance)
        return;
    // A snapshot: a service may install or remove services while it logs.
    auto services = instance->serviceProviders;
    for (auto& service : services) {
        if (service)
            service->Log(message, level, channel);
    }
    // Stored after the services ran, so a line that a service logs from within its own Log lands
    // in the ring before this one.
    instance->logs.Enqueue(LogData{std::string(message), level, channel});
}

void KVLogger::Log(const std::exception& error, LogLevel level, int channel) {
    if (!Instance())
        return;
    // Built only once an instance is known to exist.
    std::string text = error.what();
    text += "\n";
    Log(text, level, channel);
}

std::shared_ptr<KVLoggerInstance> KVLogger::Instance() {
    auto* slot = Slot();
    return slot != nullptr ? slot->instance : nullptr;
}

void KVLogger::SetInstance(std::shared_ptr<KVLoggerInstance> instance) {
    if (auto* slot = Slot())
        slot->instance = std::move(instance);
}

}  // namespace Korvel::Utilities::Log
