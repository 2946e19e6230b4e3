#pragma once

#include <string>

#include "game/core/utilities/TypeName.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Utilities {

// A per-frame countdown on the engine's time since start (float seconds). SetTimer(start, duration) starts it;
// every frame while running it raises TimeUpdated(remaining) while time remains, else stops and raises TimeUp
// once. Enabling the component evaluates it at once too: a fresh timer (duration 0) is already elapsed when it is
// created, so creators subscribe after Create and before SetTimer. Dispose stops it without TimeUp.
class CountdownTimer : public Engine::Component {
public:
    Engine::Event<> TimeUp;
    Engine::Event<float> TimeUpdated;

    // A new object named after T under `parent` (null: the scene root), carrying a new T.
    template <class T>
    static T* Create(Engine::Transform* parent) {
        auto* object = Engine::GameObject::Create(Korvel::Utilities::SimpleTypeName<T>(), parent);
        return object->template AddComponent<T>();
    }

    // Stores both, renames the object "TypeName:duration", then evaluates: running while time remains, else
    // stopped with TimeUp raised during this call.
    void SetTimer(float startTime, float duration);
    void Dispose() { isTimerRunning = false; }

    bool IsTimerRunning() const { return isTimerRunning; }
    float StartTime() const { return startTime; }
    float Duration() const { return duration; }
    float Remaining() { return duration - (currentTime() - startTime); }

protected:
    // The timer's clock in seconds.
    virtual float currentTime();
    void OnEnable() override { Evaluate(); }
    void Update() override;

private:
    void Evaluate();

    bool isTimerRunning = false;
    float startTime = 0;
    float duration = 0;
};

}  // namespace Korvel::Hushling::Utilities
