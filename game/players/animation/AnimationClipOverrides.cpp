/*
 * Both searches walk the pairs from front to back and skip null controller clips; no pair is ever
 * added, so a name the controller lacks stays out and duplicates after the first match are not
 * reached.
 */
#include "game/players/animation/AnimationClipOverrides.h"

namespace Korvel::Hushling::Animation {

bool AnimationClipOverrides::Set(std::string_view name, ClipRef clip) {
    for (auto& [source, replacement] : pairs) {
        if (source && source->name == name) {
            replacement = std::move(clip);
            return true;
        }
    }
    return false;
}

AnimationClipOverrides::ClipRef AnimationClipOverrides::Get(std::string_view name) const {
    for (const auto& [source, replacement] : pairs)
        if (source && source->name == name)
            return replacement;
    return nullptr;
}

}  // namespace Korvel::Hushling::Animation
