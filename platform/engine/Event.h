#pragma once

#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/engine/Ref.h"

namespace Korvel::Engine {

namespace Detail {
void ReportHandlerError(const char* what);
}  // namespace Detail

// A multicast event owned by its emitter. Handlers are subscribed and unsubscribed by identity (an object and a
// member function, or an explicit key), so Unsubscribe after Subscribe restores the list; Connect returns a
// token that releases itself. Invoke runs over a snapshot, skips handlers removed during the emit, and logs what a
// handler throws instead of letting it escape. A member function of an engine object is called only while that
// object lives: the subscription keeps the target's id and runtime and asks the runtime, never the target, so a
// destroyed (even freed) target is skipped and its subscription dropped. Such an event must not be invoked after
// the target's runtime is gone. Main thread only.
template <class... Args>
class Event {
    struct EntryBase {
        bool removed = false;
    };

public:
    using Handler = std::function<void(Args...)>;

    class Connection {
    public:
        Connection() = default;
        Connection(Connection&& other) noexcept : entry(std::move(other.entry)) {}
        Connection& operator=(Connection&& other) noexcept {
            Release();
            entry = std::move(other.entry);
            return *this;
        }
        ~Connection() { Release(); }
        void Release() {
            if (auto e = entry.lock())
                e->removed = true;
            entry.reset();
        }
        bool Connected() const {
            auto e = entry.lock();
            return e && !e->removed;
        }

    private:
        friend class Event;
        std::weak_ptr<EntryBase> entry;
    };

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <class T>
    void Subscribe(T* target, void (T::*method)(Args...)) {
        auto entry = std::make_shared<Entry>();
        entry->key = MakeKey(target, method);
        entry->handler = [target, method](Args... args) { (target->*method)(args...); };
        if constexpr (std::is_base_of_v<Object, T>) {
            const Object* object = target;
            if (object->Id()) {
                entry->liveRuntime = object->GetRuntime();
                entry->liveId = object->Id();
            }
        }
        Add(std::move(entry));
    }

    template <class T>
    void Unsubscribe(T* target, void (T::*method)(Args...)) {
        RemoveLast(MakeKey(target, method));
    }

    // Subscribe a callable under an explicit identity (usually the subscriber's this).
    void Subscribe(const void* key, Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->key = Key{key, {}};
        entry->handler = std::move(handler);
        Add(std::move(entry));
    }
    void Unsubscribe(const void* key) { RemoveLast(Key{key, {}}); }

    [[nodiscard]] Connection Connect(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->handler = std::move(handler);
        Connection connection;
        connection.entry = std::static_pointer_cast<EntryBase>(entry);
        Add(std::move(entry));
        return connection;
    }

    void Invoke(Args... args) {
        Compact();
        auto snapshot = entries;
        for (auto& entry : snapshot) {
            if (entry->removed || entry->IsDead())
                continue;
            try {
                entry->handler(args...);
            } catch (const std::exception& e) {
                Detail::ReportHandlerError(e.what());
            } catch (...) {
                Detail::ReportHandlerError("unknown error");
            }
        }
    }

    void Clear() {
        for (auto& e : entries)
            e->removed = true;
        entries.clear();
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : entries)
            if (!e->removed && !e->IsDead())
                ++n;
        return n;
    }
    bool Empty() const { return Count() == 0; }

private:
    struct Key {
        const void* target = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry : EntryBase {
        Key key;
        Handler handler;
        // Set for member functions of engine objects.
        const Runtime* liveRuntime = nullptr;
        ObjectId liveId{};
        bool IsDead() const { return liveId && !IsObjectAlive(liveRuntime, liveId); }
    };

    template <class T, class M>
    static Key MakeKey(T* target, M method) {
        static_assert(sizeof(M) <= 2 * sizeof(void*));
        Key key;
        key.target = static_cast<const void*>(target);
        std::memcpy(key.method.data(), &method, sizeof(M));
        return key;
    }

    void Add(std::shared_ptr<Entry> entry) {
        Compact();
        entries.push_back(std::move(entry));
    }
    void RemoveLast(const Key& key) {
        Compact();  // a dead target's address may belong to a new subscriber now
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!(*it)->removed && (*it)->key == key) {
                (*it)->removed = true;
                return;
            }
        }
    }
    void Compact() {
        std::erase_if(entries, [](const std::shared_ptr<Entry>& e) {
            if (e->IsDead())
                e->removed = true;
            return e->removed;
        });
    }

    std::vector<std::shared_ptr<Entry>> entries;
};

}  // namespace Korvel::Engine
