#pragma once

#include <concepts>
#include <string>
#include <string_view>

// The one declaration of a record's members that every JSON codec reads. Light on purpose: records include this,
// not the JSON library.
//
//     struct MarkerData {
//         static constexpr std::string_view kTypeName = "Korvel.Hushling.Clue.MarkerData";  // "$type" records only
//         Guid ID;
//         Engine::Vector3 Position;
//         std::string TargetId;
//         template <class V>
//         void Members(V& v) { v("ID", ID); v("Position", Position); v("TargetId", TargetId); }
//     };
//
// Names are the wire names (network records: the field names; game data: the snake_case names; backend models:
// the backend's names). A derived record calls its base's Members first. A record's "$type" text is its
// kTypeName, a comma, a blank and its module: kTypeModule when it declares one, else "HushlingGame".
namespace Korvel::Hushling::Json {

// Visits nothing; only used to recognise records.
struct MemberProbe {
    template <class M>
    void operator()(std::string_view, M&) {}
};

template <class T>
concept Record = requires(T& record, MemberProbe& probe) {
    record.Members(probe);
};

template <class T>
concept TypedRecord = Record<T> && requires {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
};

template <class T>
constexpr std::string_view TypeModule() {
    if constexpr (requires { T::kTypeModule; })
        return T::kTypeModule;
    else
        return "HushlingGame";
}

// "Full.Type.Name, Module".
template <TypedRecord T>
std::string TypeTag() {
    std::string tag(T::kTypeName);
    tag += ", ";
    tag += TypeModule<T>();
    return tag;
}

}  // namespace Korvel::Hushling::Json
