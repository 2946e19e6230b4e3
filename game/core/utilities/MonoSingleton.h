#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Utilities {

// The non-generic side of MonoSingleton<T>: what the restart helper (GameRestart) sees of every scene singleton.
class MonoSingletonBase : public Engine::Component {
public:
    // Whether a game restart destroys this singleton (through Destroy) or keeps it. An editor field.
    bool DestroyOnGameRestart = true;

    // Tears the singleton down: forgets it and destroys its scene object (deferred to the end of the frame).
    virtual void Destroy() = 0;
    // Keeps Object::Destroy(object) callable unqualified from derived components.
    using Engine::Object::Destroy;

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    MonoSingletonBase() = default;
    // The shared reports, through the library log facade (silent unless a logger is installed).
    static void Report(const std::string& typeName, const char* text, Log::LogLevel level);
};

// A scene component of which the current runtime keeps one known instance, found or made on first use:
// `class AudioHub : public MonoSingleton<AudioHub>`; T must be default-constructible. The known instance and the
// quitting flag belong to the runtime (two runtimes in one process have two of each), never to a C++ static.
// A T that overrides Awake or OnDestroy must call MonoSingleton<T>'s. Main thread only.
template <class T>
class MonoSingleton : public MonoSingletonBase {
public:
    // The known instance; nullptr once the known instance was destroyed (the application is shutting down) until
    // a new T is created. With no known instance it takes the first live, active T of the loaded scenes (warning
    // when there are several), else makes an object named after T carrying a new T. Throws std::logic_error
    // without a current runtime (a programming error).
    static T* Instance() {
        Engine::Runtime& runtime = CurrentRuntime();
        State& state = StateOf(runtime);
        if (state.isQuitting)
            return nullptr;
        if (T* known = state.instance.Get())
            return known;
        auto found = runtime.FindObjectsOfType<T>();
        if (!found.empty()) {
            if (found.size() > 1)
                Report(SimpleTypeName<T>(), "More than 1 singleton detected", Log::LogLevel::Warning);
            state.instance.Reset(found.front());
            return found.front();
        }
        Report(SimpleTypeName<T>(), "Instantiate new instance", Log::LogLevel::Info);
        T* made = Engine::GameObject::Create(SimpleTypeName<T>())->template AddComponent<T>();
        state.instance.Reset(made);
        return made;
    }

    // An instance is known and alive. False without a current runtime.
    static bool HasInstance() {
        Engine::Runtime* runtime = Engine::Runtime::Current();
        return runtime != nullptr && static_cast<bool>(StateOf(*runtime).instance);
    }

    void Destroy() override {
        if (Engine::Runtime* runtime = GetRuntime())
            StateOf(*runtime).instance.Reset();
        Engine::Object::Destroy(gameObject());
    }
    using MonoSingletonBase::Destroy;

protected:
    MonoSingleton() { static_assert(std::is_base_of_v<MonoSingleton<T>, T>, "MonoSingleton<T> is the base of T"); }

    // A second live instance while one is known destroys its own object. Every instance keeps its object across
    // scene loads and clears the quitting flag.
    void Awake() override {
        State& state = StateOf(*GetRuntime());
        T* known = state.instance.Get();
        if (known != nullptr && known != this) {
            Report(SimpleTypeName<T>(), "Instance already existed, new instance will be destroyed",
                   Log::LogLevel::Warning);
            Engine::Object::Destroy(gameObject());
        }
        Engine::Object::DontDestroyOnLoad(gameObject());
        state.isQuitting = false;
    }

    // Destroying the known instance (other than through Destroy, which forgets it first) sets the quitting flag,
    // so that Instance makes no replacement while the application shuts down.
    void OnDestroy() override {
        Report(SimpleTypeName<T>(), "Instance destroyed", Log::LogLevel::Info);
        State& state = StateOf(*GetRuntime());
        // By id: the handle no longer resolves once the destroy began.
        if (state.instance.Id() == Id())
            state.isQuitting = true;
    }

private:
    struct State {
        Engine::Ref<T> instance;
        bool isQuitting = false;
    };

    static Engine::Runtime& CurrentRuntime() {
        Engine::Runtime* runtime = Engine::Runtime::Current();
        if (runtime == nullptr)
            throw std::logic_error("MonoSingleton needs a current runtime");
        return *runtime;
    }
    static State& StateOf(Engine::Runtime& runtime) { return runtime.template Extension<State>(); }
};

}  // namespace Korvel::Utilities
