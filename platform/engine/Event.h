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

namespace Korvel::Engine {

namespace Detail {
void ReportHandlerError(const char* what);
bool IsTargetAlive(const Object* object, ObjectId id);
}  // namespace Detail

// A multicast event owned by its emitter. Handlers are subscribed and unsubscribed by identity (an object and a
// member function, or an explicit key), so Unsubscribe after Subscribe restores the list; Connect returns a
// token that releases itself. Invoke runs over a snapshot, skips handlers removed or whose engine object was
// destroyed during the emit, and logs what a handler throws instead of letting it escape. Main thread only.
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
                entry->liveObject = object;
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
            if (entry->removed)
                continue;
            if (entry->liveObject != nullptr && !Detail::IsTargetAlive(entry->liveObject, entry->liveId))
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
            if (!e->removed)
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
        const Object* liveObject = nullptr;
        ObjectId liveId{};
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
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!(*it)->removed && (*it)->key == key) {
                (*it)->removed = true;
                return;
            }
        }
    }
    void Compact() {
        std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return e->removed; });
    }

    std::vector<std::shared_ptr<Entry>> entries;
};

}  // namespace Korvel::Engine
