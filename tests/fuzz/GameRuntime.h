#pragma once

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Fuzz {

// One silent runtime, current for the whole run: the game's readers log through it (a refused input is the common
// case, and echoing every refusal would cost more than the read).
inline Engine::Runtime& GameRuntime() {
    static Engine::Runtime runtime(nullptr, Engine::RuntimeOptions{.echoLog = false});
    static Engine::Runtime::Scope scope(runtime);
    return runtime;
}

}  // namespace Korvel::Fuzz
