#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/utilities/OrderedMap.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Utilities {

// Bookkeeping of the objects inside a trigger, by tag: only objects whose tag is one of `tags` are kept, each at
// most once in its tag's list. An object destroyed while inside gets no exit and stays in its list as a Ref that
// tests false until Clear(); callers test each entry.
class ColliderHelper : public Engine::Component {
public:
    using ObjectList = std::vector<Engine::Ref<Engine::GameObject>>;

    // An editor field: the object tags to watch.
    std::vector<std::string> tags;

    // True only when objects of that tag are inside (a non-empty list), which `list` then receives.
    bool TryGetTriggerList(std::string_view tag, ObjectList& list) const;
    void Clear();

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    // A watched object entering: listed under `tag` (once) and passed to `callback`. False for unwatched tags.
    bool OnEnter(Engine::GameObject* object, std::string& tag, const std::function<void(Engine::GameObject*)>& callback);
    void OnStay() {}
    // A watched object leaving: taken off its tag's list when there, and passed to `callback`.
    bool OnExit(Engine::GameObject* object, std::string& tag, const std::function<void(Engine::GameObject*)>& callback);

private:
    // The first watched tag the object carries, or nullptr.
    const std::string* WatchedTag(const Engine::GameObject& object) const;

    OrderedMap<std::string, ObjectList> triggerMaps;
};

}  // namespace Korvel::Hushling::Utilities
