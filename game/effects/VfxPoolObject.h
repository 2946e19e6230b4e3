#pragma once

#include "game/core/assets/pooling/PoolObject.h"
#include "game/core/utilities/TransformExtension.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Effects {

// `VfxPoolObject<T>` is the pooled effect over `PoolObject<T>`; `VfxPoolObject<>` (the <void> form, as with
// PoolObject) is the one effect type that loaders load and rent and that effect callbacks receive. Every effect
// kind derives `VfxPoolObject<>`.
template <class T = void>
class VfxPoolObject;

// A pooled effect: placed by whoever rented it, it plays itself (InternalPlay), waits until it has started and
// then until it is no longer alive, then stops: a rented copy leaves its parent for the scene root and goes back
// into its pool. An effect that never starts waits in the first wait until something stops it. The play routine
// runs on the effect itself, so it also ends when the effect is deactivated or destroyed. Main thread only.
template <class T>
class VfxPoolObject : public Pooling::PoolObject<T> {
public:
    // Re-parents the effect keeping its world position.
    void SetParent(Engine::Transform* parent) { this->transform().SetParent(parent, true); }
    // The LOCAL position.
    void SetPosition(const Engine::Vector3& position) { this->transform().SetLocalPosition(position); }
    // On the effect's object and every object below it.
    void SetLayer(int layer) { Utilities::TransformExtension::SetLayer(&this->transform(), layer, true); }

    // Starts the play routine (an inactive effect cannot host it and plays nothing).
    void Play() { playRoutine = this->StartCoroutine(PlayRoutine()); }
    // Ends the play routine, stops the effect and, when it is a rented copy, detaches it and returns it.
    void Stop() {
        if (playRoutine) {
            Engine::RoutineHandle running = playRoutine;
            playRoutine = {};
            this->StopCoroutine(running);
        }
        InternalStop();
        if (this->IsRented()) {
            this->transform().SetParent(nullptr, true);
            this->Return();
        }
    }
    bool IsPlayRoutineRunning() const { return static_cast<bool>(playRoutine); }

    virtual bool IsPlaying() const = 0;
    virtual bool IsAlive() const = 0;

protected:
    virtual void InternalPlay() = 0;
    virtual void InternalStop() = 0;

private:
    Engine::Routine PlayRoutine() {
        InternalPlay();
        Engine::WaitUntil started{[this] { return IsPlaying(); }};
        co_await started;
        Engine::WaitUntil over{[this] { return !IsAlive(); }};
        co_await over;
        // The routine is ending: forgetting it first keeps Stop from stopping the routine that runs it.
        playRoutine = {};
        Stop();
    }

    Engine::RoutineHandle playRoutine;
};

template <>
class VfxPoolObject<void> : public VfxPoolObject<VfxPoolObject<void>> {};

}  // namespace Korvel::Hushling::Effects
