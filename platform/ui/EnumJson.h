#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

// JSON for an enumeration as its name. Unlike nlohmann's enum macro, an unknown name throws, so the field reader
// logs it (naming the object and field) and the field keeps its default.
#define HUSHLING_UI_ENUM_JSON(Enum, ...)                                                                     \
    inline void to_json(nlohmann::json& j, const Enum& e) {                                                 \
        static const std::pair<Enum, const char*> names[] = __VA_ARGS__;                                    \
        for (auto& [value, name] : names)                                                                   \
            if (value == e) {                                                                               \
                j = name;                                                                                   \
                return;                                                                                     \
            }                                                                                               \
        j = nullptr;                                                                                        \
    }                                                                                                       \
    inline void from_json(const nlohmann::json& j, Enum& e) {                                               \
        static const std::pair<Enum, const char*> names[] = __VA_ARGS__;                                    \
        if (j.is_string())                                                                                  \
            for (auto& [value, name] : names)                                                               \
                if (j.get_ref<const std::string&>() == name) {                                              \
                    e = value;                                                                              \
                    return;                                                                                 \
                }                                                                                           \
        throw nlohmann::json::type_error::create(302, "unknown " #Enum " '" + j.dump() + "'", &j);          \
    }
