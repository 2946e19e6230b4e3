#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Utilities {

// JSON with embedded type names (the "$type" dialect of Json::TypedJson), in try form: failures write one error
// line to the engine log and return false; nothing is thrown. Used for room and player properties.
class JsonHelper {
public:
    // On failure writes "Exception when TrySerialize(). Message: " + the reason and empties `json`.
    template <class T>
    static bool TrySerialize(const T& value, std::string& json) {
        std::string error;
        if (Json::TypedJson::TryWrite(value, json, error))
            return true;
        Engine::Log::Error("Exception when TrySerialize(). Message: " + error);
        json.clear();
        return false;
    }

    // Reads a T whose "$type" must be T's own; nested records must carry their declared types. On failure writes
    // "Exception when TryDeserialize(). Type: " + T's full name + ". Message: " + the reason, and resets `value`.
    template <class T>
    static bool TryDeserialize(std::string_view json, T& value) {
        std::string error;
        if (Json::TypedJson::TryRead(json, value, error))
            return true;
        ReportRead(NameOf<T>(), error);
        value = T{};
        return false;
    }

    // Reads one of the `Allowed` types (all deriving from Base), chosen by the document's "$type".
    template <class Base, class... Allowed>
    static bool TryDeserialize(std::string_view json, std::unique_ptr<Base>& value) {
        std::string error;
        if (Json::TypedJson::TryReadAny<Base, Allowed...>(json, value, error))
            return true;
        ReportRead(NameOf<Base>(), error);
        value.reset();
        return false;
    }

private:
    template <class T>
    static std::string NameOf() {
        if constexpr (Json::TypedRecord<T>)
            return std::string(T::kTypeName);
        else
            return Korvel::Utilities::FullTypeName<T>();
    }
    static void ReportRead(const std::string& typeName, const std::string& error) {
        Engine::Log::Error("Exception when TryDeserialize(). Type: " + typeName + ". Message: " + error);
    }
};

}  // namespace Korvel::Hushling::Utilities
