/*
 * Measures a countdown against the clock instead of summing frame times, so long or skipped frames
 * add no drift. SetTimer and enabling both go through Evaluate, which decides whether Update has
 * work.
 */
#include "game/core/utilities/CountdownTimer.h"

#include <charconv>

#include "platform/engine/Time.h"

namespace Korvel::Hushling::Utilities {

float CountdownTimer::currentTime() {
    return Engine::Time::time();
}

void CountdownTimer::SetTimer(float start, float length) {
    startTime = start;
    duration = length;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, length);
    gameObject()->SetName(Korvel::Utilities::SimpleTypeName(typeid(*this)) + ":" + std::string(text, written.ptr));
    Evaluate();
}

void CountdownTimer::Evaluate() {
    if (Remaining() > 0) {
        isTimerRunning = true;
        return;
    }
    isTimerRunning = false;
    TimeUp.Invoke();
}

void CountdownTimer::Update() {
    if (!isTimerRunning)
        return;
    float remaining = Remaining();
    if (remaining > 0) {
        TimeUpdated.Invoke(remaining);
        return;
    }
    // Cleared before the event, so a TimeUp handler may call SetTimer and its new run stays on.
    isTimerRunning = false;
    TimeUp.Invoke();
}

}  // namespace Korvel::Hushling::Utilities
