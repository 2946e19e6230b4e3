#pragma once

#include "platform/engine/Math.h"

namespace Korvel::Platform::Render {

// Screen rays are the engine's rays, so a camera's ray goes straight into a physics cast or a plane test.
using Ray = ::Korvel::Engine::Ray;

}  // namespace Korvel::Platform::Render
