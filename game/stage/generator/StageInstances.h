#pragma once

#include <type_traits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::Stage {

// For a set-up cut short while an instance was being made: the instance, when it lands, is destroyed at once, so
// nothing of a disposed set-up appears in the stage.
template <class T>
void DestroyWhenLanded(const Engine::Task<Engine::Ref<T>>& making) {
    if (!making.IsValid())
        return;
    making.OnCompleted([making] {
        if (making.IsFaulted())
            return;
        if (T* landed = making.Result().Get()) {
            if constexpr (std::is_same_v<T, Engine::GameObject>)
                Engine::Object::Destroy(landed);
            else
                Engine::Object::Destroy(landed->gameObject());
        }
    });
}

}  // namespace Korvel::Hushling::Stage
