/*
 * Holds the singleton code that needs no type parameter: it exposes the restart flag as an editor
 * field and prefixes reports with the type name, as in "[AudioHub] Instance destroyed".
 */
#include "game/core/utilities/MonoSingleton.h"

#include "platform/engine/FieldVisitor.h"

namespace Korvel::Utilities {

void MonoSingletonBase::Fields(Engine::FieldVisitor& visitor) {
    visitor("DestroyOnGameRestart", DestroyOnGameRestart);
}

void MonoSingletonBase::Report(const std::string& typeName, const char* text, Log::LogLevel level) {
    Log::KVLogger::Log("[" + typeName + "] " + text, level);
}

}  // namespace Korvel::Utilities
