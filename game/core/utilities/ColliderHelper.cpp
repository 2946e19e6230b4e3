/*
 * Keeps a list of objects for each watched tag, filled on entry and reduced on exit. Both paths
 * first match the object's tag against the watched ones, then update the list, then run the
 * callback, so the callback sees the list as it stands after the event.
 */
#include "game/core/utilities/ColliderHelper.h"

#include <algorithm>

#include "platform/engine/FieldVisitor.h"

namespace Korvel::Hushling::Utilities {

void ColliderHelper::Fields(Engine::FieldVisitor& v) {
    v("tags", tags);
}

bool ColliderHelper::TryGetTriggerList(std::string_view tag, ObjectList& list) const {
    const ObjectList* found = triggerMaps.Find(std::string(tag));
    // An exit can leave an empty list under its tag, so finding the tag is not enough. On false
    // the caller's list is untouched.
    if (found == nullptr || found->empty())
        return false;
    list = *found;
    return true;
}

void ColliderHelper::Clear() {
    triggerMaps = {};
}

const std::string* ColliderHelper::WatchedTag(const Engine::GameObject& object) const {
    auto it = std::find(tags.begin(), tags.end(), object.tag());
    // Points into tags, so it holds only until that vector changes; callers copy the string at
    // once.
    return it != tags.end() ? &*it : nullptr;
}

bool ColliderHelper::OnEnter(Engine::GameObject* object, std::string& tag,
                             const std::function<void(Engine::GameObject*)>& callback) {
    const std::string* watched = object != nullptr ? WatchedTag(*object) : nullptr;
    if (watched == nullptr)
        return false;
    tag = *watched;
    ObjectList& list = triggerMaps[tag];
    // By id: a dead entry must not stand for a live object.
    Engine::ObjectId id = object->Id();
    // An object reported twice is listed once, yet the callback runs both times.
    if (std::none_of(list.begin(), list.end(), [id](const auto& r) { return r.Id() == id; }))
        list.emplace_back(object);
    if (callback)
        callback(object);
    return true;
}

bool ColliderHelper::OnExit(Engine::GameObject* object, std::string& tag,
                            const std::function<void(Engine::GameObject*)>& callback) {
    const std::string* watched = object != nullptr ? WatchedTag(*object) : nullptr;
    if (watched == nullptr)
        return false;
    tag = *watched;
    if (ObjectList* list = triggerMaps.Find(tag)) {
        Engine::ObjectId id = object->Id();
        auto it = std::find_if(list->begin(), list->end(), [id](const auto& r) { return r.Id() == id; });
        if (it != list->end())
            list->erase(it);
    }
    // Runs even when the object was not listed, for example after Clear().
    if (callback)
        callback(object);
    return true;
}

}  // namespace Korvel::Hushling::Utilities
