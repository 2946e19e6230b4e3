#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/JsonMath.h"
#include "platform/engine/Ref.h"

namespace Korvel::Engine {

// A component declares its editor fields once:
//     void Fields(FieldVisitor& v) override { v("speed", speed); v("target", target); }
// Plain values go through JSON (anything nlohmann can read and write). References to objects of the same scene
// or template are Ref<GameObject>, Ref<SomeComponent> or std::vector of those; in data they are paths.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    struct ValueField {
        std::function<void(const nlohmann::json&)> read;  // throws on a value of the wrong shape
        std::function<nlohmann::json()> write;
    };
    struct ReferenceField {
        bool list = false;
        // Single: the target, or nullptr. List: every target.
        std::function<std::vector<Object*>()> get;
        // Resolves one object found by path; false when it does not carry what the field wants.
        std::function<bool(GameObject*)> add;
        std::function<void()> clear;
    };

    template <class T>
    void operator()(std::string_view name, T& value) {
        if constexpr (IsRef<T>::value) {
            Reference(name, MakeReference(value));
        } else if constexpr (IsRefList<T>::value) {
            Reference(name, MakeReferenceList(value));
        } else {
            Value(name, ValueField{[&value](const nlohmann::json& j) { value = j.get<T>(); },
                                   [&value]() { return nlohmann::json(value); }});
        }
    }

protected:
    virtual void Value(std::string_view name, const ValueField& field) = 0;
    virtual void Reference(std::string_view name, const ReferenceField& field) = 0;

private:
    template <class T>
    struct IsRef : std::false_type {};
    template <class U>
    struct IsRef<Ref<U>> : std::true_type {};
    template <class T>
    struct IsRefList : std::false_type {};
    template <class U>
    struct IsRefList<std::vector<Ref<U>>> : std::true_type {};

    template <class U>
    static U* Pick(GameObject* go) {
        if (go == nullptr)
            return nullptr;
        if constexpr (std::is_same_v<U, GameObject>) {
            return go;
        } else {
            return go->GetComponent<U>();
        }
    }

    template <class U>
    static ReferenceField MakeReference(Ref<U>& ref) {
        ReferenceField f;
        f.get = [&ref]() {
            std::vector<Object*> out;
            if (U* target = ref.Get())
                out.push_back(target);
            return out;
        };
        f.add = [&ref](GameObject* go) {
            U* target = Pick<U>(go);
            ref.Reset(target);
            return target != nullptr;
        };
        f.clear = [&ref]() { ref.Reset(); };
        return f;
    }

    template <class U>
    static ReferenceField MakeReferenceList(std::vector<Ref<U>>& refs) {
        ReferenceField f;
        f.list = true;
        f.get = [&refs]() {
            std::vector<Object*> out;
            for (auto& r : refs)
                out.push_back(r.Get());
            return out;
        };
        f.add = [&refs](GameObject* go) {
            U* target = Pick<U>(go);
            refs.emplace_back(target);
            return target != nullptr || go == nullptr;
        };
        f.clear = [&refs]() { refs.clear(); };
        return f;
    }
};

}  // namespace Korvel::Engine
