#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Ui {

// A widget's run-time listener list (click, value changed). Listeners run in the order added over a snapshot
// taken when the dispatch starts: one removed during the dispatch still runs this time, one added waits for the
// next. A listener bound to an engine object is skipped once that object is destroyed (its id is read, never its
// memory). What a listener throws is logged and the others still run. Main thread only.
template <class... Args>
class UiEvent {
public:
    using Handler = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent&) = delete;
    UiEvent& operator=(const UiEvent&) = delete;

    // Returns a token for RemoveListener.
    int AddListener(Handler handler) { return Add(nullptr, {}, std::move(handler)); }
    // Bound to `owner`: removable by owner, and skipped once owner is destroyed.
    int AddListener(const Engine::Object* owner, Handler handler) {
        Engine::ObjectId id = owner != nullptr ? owner->Id() : Engine::ObjectId{};
        return Add(owner, id, std::move(handler), owner != nullptr ? owner->GetRuntime() : nullptr);
    }
    void RemoveListener(int token) {
        std::erase_if(listeners, [&](const Listener& l) { return l.token == token; });
    }
    // Removes every listener bound to `owner`.
    void RemoveListeners(const Engine::Object* owner) {
        std::erase_if(listeners, [&](const Listener& l) { return l.owner == owner; });
    }
    void RemoveAllListeners() { listeners.clear(); }
    size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args) {
        std::erase_if(listeners, [](const Listener& l) { return l.Dead(); });
        auto snapshot = listeners;
        for (auto& l : snapshot) {
            if (l.Dead())
                continue;
            try {
                l.handler(args...);
            } catch (const std::exception& e) {
                Engine::Log::Error(std::string("A UI listener failed: ") + e.what());
            } catch (...) {
                Engine::Log::Error("A UI listener failed with an unknown error");
            }
        }
    }

private:
    struct Listener {
        int token = 0;
        const void* owner = nullptr;
        Engine::ObjectId id{};
        const Engine::Runtime* runtime = nullptr;
        Handler handler;
        bool Dead() const { return id && !Engine::IsObjectAlive(runtime, id); }
    };
    int Add(const void* owner, Engine::ObjectId id, Handler handler, const Engine::Runtime* runtime = nullptr) {
        listeners.push_back({nextToken, owner, id, runtime, std::move(handler)});
        return nextToken++;
    }

    std::vector<Listener> listeners;
    int nextToken = 1;
};

}  // namespace Korvel::Platform::Ui
