#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace Korvel::Utilities {

// Readable names of C++ types for log lines and object names: "Korvel.Hushling.Sound.SoundController" (full, with
// points for namespaces, the form the game's messages use) and "SoundController" (simple). Template arguments are
// kept as the compiler spells them.
std::string FullTypeName(const std::type_info& type);
std::string SimpleTypeName(const std::type_info& type);

template <class T>
std::string FullTypeName() {
    return FullTypeName(typeid(T));
}
template <class T>
std::string SimpleTypeName() {
    return SimpleTypeName(typeid(T));
}

}  // namespace Korvel::Utilities
