#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "game/core/utilities/DateTime.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/OrderedMap.h"
#include "game/core/utilities/SerializableStringEnum.h"
#include "game/core/utilities/StringExtension.h"
#include "game/core/utilities/json/JsonEnumNames.h"
#include "game/core/utilities/json/JsonParse.h"
#include "game/core/utilities/json/JsonRecord.h"
#include "game/core/utilities/json/JsonTypeName.h"
#include "platform/engine/Math.h"

// The three JSON codecs over one member declaration (see JsonRecord.h):
// - Dialect::Typed, the network form: every record object carries "$type" first ("Full.Type.Name, Module"),
//   collections are {"$type", "$values"}, maps are objects with "$type" and one member per entry. A reader accepts
//   only the record types it was asked for: the top-level "$type" must name the requested type (or one of the
//   listed derived types), every nested record must carry its declared type's "$type".
// - Dialect::GameData: plain JSON, names exactly as declared. Scalars convert as the designers' tools write them:
//   a number or boolean where a string is declared reads as its JSON text, a string holding a number where a number
//   is declared reads as that number (integers: blanks, a sign and digits; floats: also a fraction, an exponent
//   and "," between integer digits), and a boolean reads from "true"/"false" in any case or from a number (not 0).
// - Dialect::Backend: plain JSON, names matched without regard to case.
// In every dialect absent members keep their defaults, unknown members are ignored, and a member of the wrong
// type (or out of range) fails the whole read with an error naming where. A map with more entries than the
// limits allow fails the read too. A float reads from any number that rounds to a finite float, and every finite
// float is written as text that reads back to it exactly. Values: integers (range-checked),
// floats (finite, in range), bool, string, integer enumerations as numbers, string enumerations as their Value
// (an unknown Value reads as no member), Guid and DateTime as text, engine vectors as {"x","y"(,"z")(,"w")},
// std::vector, std::map/std::unordered_map/OrderedMap with string or integer keys, std::optional (null), nested
// records, and raw nlohmann values (plain dialects).
namespace Korvel::Hushling::Json {

enum class Dialect { Typed, GameData, Backend };

// What readers and writers throw inside; the facades below turn it into an error text.
struct CodecError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace Detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class K, class V>
struct IsMap<Utilities::OrderedMap<K, V>> : std::true_type {};
template <class T>
struct IsHolder : std::false_type {};
template <class T>
struct IsHolder<Korvel::Utilities::SerializableStringEnum<T>> : std::true_type {};
template <class T>
struct IsBasicJson : std::false_type {};
template <template <class, class, class...> class O, template <class, class...> class A, class S, class B, class I,
          class U, class F, template <class> class Al, template <class, class = void> class Ser, class Bin>
struct IsBasicJson<nlohmann::basic_json<O, A, S, B, I, U, F, Al, Ser, Bin>> : std::true_type {};

template <class T>
constexpr bool IsStringEnumPointer =
    std::is_pointer_v<T>&& Korvel::Utilities::StringEnumeration<std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
constexpr bool AlwaysFalse = false;

// At most this many characters of text from outside are quoted in an error.
inline std::string Quote(std::string_view text) {
    constexpr size_t kMax = 64;
    std::string quoted = "\"";
    for (char c : text.substr(0, kMax))
        quoted += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    if (text.size() > kMax)
        quoted += "...";
    return quoted + "\"";
}

// The float nearest `value` under round-to-nearest-even; nothing when that is no finite float (the largest
// double that still rounds to FLT_MAX lies half a float step above it).
inline std::optional<float> NearestFloat(double value) {
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // FLT_MAX + half its step: a tie, which goes to infinity
    if (!std::isfinite(value) || std::fabs(value) >= kRoundsToInfinity)
        return std::nullopt;
    if (std::fabs(value) > kMax)
        return value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// .NET's white space around a number in text.
inline std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A JSON value holding the integer that `text` spells (blanks, an optional sign, decimal digits); nothing for any
// other text or a value beyond 64 bits.
template <class Json>
std::optional<Json> IntegerFromText(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t magnitude = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (result.ec != std::errc())
        return std::nullopt;
    if (!negative)
        return Json(magnitude);
    constexpr uint64_t kMostNegative = uint64_t(1) << 63;
    if (magnitude > kMostNegative)
        return std::nullopt;
    return Json(magnitude == kMostNegative ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude));
}

// The number that `text` spells as a float (blanks, a sign, digits with "," between integer digits, a fraction,
// an exponent); nothing for any other text.
inline std::optional<double> FloatFromText(std::string_view text) {
    text = TrimBlanks(text);
    std::string plain;
    bool inInteger = true;
    bool digitBefore = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ',' && inInteger && digitBefore && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
            continue;
        if (c == '.' || c == 'e' || c == 'E')
            inInteger = false;
        digitBefore = c >= '0' && c <= '9';
        plain += c;
    }
    std::string_view number = plain;
    bool negative = !number.empty() && number.front() == '-';
    if (!number.empty() && (number.front() == '+' || negative))
        number.remove_prefix(1);
    if (number.empty() || !((number.front() >= '0' && number.front() <= '9') || number.front() == '.') ||
        !std::all_of(number.begin(), number.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        }))
        return std::nullopt;
    double value = 0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size())
        return std::nullopt;
    return negative ? -value : value;
}

inline const char* KindOf(nlohmann::json::value_t type) {
    switch (type) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::binary:
            return "binary data";
        case nlohmann::json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
    }
}
}  // namespace Detail

template <Dialect D, class Json>
class Writer {
public:
    template <class T>
    Json Write(const T& value) {
        if constexpr (Record<T>) {
            return WriteRecord(value);
        } else if constexpr (Detail::IsOptional<T>::value) {
            return value ? Write(*value) : Json(nullptr);
        } else if constexpr (Detail::IsVector<T>::value) {
            Json values = Json::array();
            for (const auto& element : value)
                values.push_back(Write(element));
            if constexpr (D != Dialect::Typed) {
                return values;
            } else {
                Json list = Json::object();
                list["$type"] = JsonTypeName<T>::Get();
                list["$values"] = std::move(values);
                return list;
            }
        } else if constexpr (Detail::IsMap<T>::value) {
            Json map = Json::object();
            if constexpr (D == Dialect::Typed)
                map["$type"] = JsonTypeName<T>::Get();
            auto& members = map.template get_ref<typename Json::object_t&>();
            for (const auto& [key, element] : value) {
                std::string name = KeyText(key);
                if (D == Dialect::Typed && name == "$type")
                    throw CodecError("a map key may not be \"$type\"");
                // A map's keys are unique, so an insertion-ordered object takes them without searching.
                if constexpr (Detail::kKeepsMemberOrder<Json>)
                    members.emplace_back(std::move(name), Write(element));
                else
                    members[std::move(name)] = Write(element);
            }
            return map;
        } else if constexpr (Detail::IsStringEnumPointer<T>) {
            return value != nullptr ? Json(std::string(value->Value())) : Json(nullptr);
        } else if constexpr (Detail::IsHolder<T>::value) {
            return value.StringValue() ? Json(*value.StringValue()) : Json(nullptr);
        } else if constexpr (std::is_same_v<T, Utilities::Guid>) {
            return Json(value.ToString());
        } else if constexpr (std::is_same_v<T, Utilities::DateTime>) {
            return Json(value.ToIso8601());
        } else if constexpr (std::is_same_v<T, Engine::Vector2>) {
            return Vector(T{}, {{"x", value.x}, {"y", value.y}});
        } else if constexpr (std::is_same_v<T, Engine::Vector3>) {
            return Vector(T{}, {{"x", value.x}, {"y", value.y}, {"z", value.z}});
        } else if constexpr (std::is_same_v<T, Engine::Quaternion>) {
            return Vector(T{}, {{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}});
        } else if constexpr (std::is_same_v<T, bool>) {
            return Json(value);
        } else if constexpr (std::is_integral_v<T>) {
            return Json(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            return Number(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return Json(value);
        } else if constexpr (std::is_enum_v<T>) {
            return Json(static_cast<std::underlying_type_t<T>>(value));
        } else if constexpr (Detail::IsBasicJson<T>::value) {
            static_assert(D != Dialect::Typed, "raw JSON members have no place in \"$type\" documents");
            return Json(value);
        } else {
            static_assert(Detail::AlwaysFalse<T>, "this member type has no JSON form");
        }
    }

private:
    struct MemberWriter {
        Writer& writer;
        Json& object;
        template <class M>
        void operator()(std::string_view name, const M& member) {
            object[std::string(name)] = writer.Write(member);
        }
    };

    template <class T>
    Json WriteRecord(const T& record) {
        Json object = Json::object();
        if constexpr (D == Dialect::Typed) {
            static_assert(TypedRecord<T>, "a record in a \"$type\" document needs a kTypeName");
            object["$type"] = TypeTag<T>();
        }
        MemberWriter visitor{*this, object};
        // Members() is declared once for reading and writing; writing does not change the record.
        const_cast<T&>(record).Members(visitor);
        return object;
    }

    template <class T>
    Json Vector(const T&, std::initializer_list<std::pair<const char*, float>> parts) {
        Json object = Json::object();
        if constexpr (D == Dialect::Typed)
            object["$type"] = JsonTypeName<T>::Get();
        for (auto& [name, part] : parts)
            object[name] = Number(part);
        return object;
    }

    template <class F>
    static Json Number(F value) {
        if (!std::isfinite(value))
            throw CodecError("a number is not finite");
        if constexpr (std::is_same_v<F, float>) {
            // The shortest text that reads back to the same float, so 0.1f is written 0.1. The reader rounds the
            // double it parses to the nearest float (FLT_MAX's shortest text, 3.4028235e+38, is a double above
            // FLT_MAX that rounds back to it); should a shortest text's double not round back, the float's exact
            // double is written instead.
            char buffer[32];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            double shortest = 0;
            std::from_chars(buffer, result.ptr, shortest);
            std::optional<float> back = Detail::NearestFloat(shortest);
            return Json(back && *back == value ? shortest : static_cast<double>(value));
        } else {
            return Json(static_cast<double>(value));
        }
    }

    template <class K>
    static std::string KeyText(const K& key) {
        if constexpr (std::is_convertible_v<const K&, std::string_view>)
            return std::string(std::string_view(key));
        else if constexpr (std::is_integral_v<K>)
            return std::to_string(key);
        else if constexpr (std::is_enum_v<K>)
            return std::to_string(static_cast<std::underlying_type_t<K>>(key));
        else
            static_assert(Detail::AlwaysFalse<K>, "map keys are strings or integers");
    }
};

template <Dialect D, class Json>
class Reader {
public:
    explicit Reader(const ParseLimits& limits = {}) : maxDepth(limits.maxDepth), maxMapEntries(limits.maxMapEntries) {}

    template <class T>
    void Read(const Json& json, T& out) {
        if (path.size() > maxDepth)
            Fail("the document nests too deeply");
        if constexpr (Record<T>) {
            if (json.is_null()) {
                out = T{};
                return;
            }
            Expect(json.is_object(), json, "an object");
            if constexpr (D == Dialect::Typed)
                CheckType(json, TypeTag<T>());
            ReadMembers(json, out);
            if constexpr (PostReadRecord<T>)
                RunPostRead(out);
        } else if constexpr (Detail::IsOptional<T>::value) {
            if (json.is_null()) {
                out.reset();
                return;
            }
            typename T::value_type value{};
            Read(json, value);
            out = std::move(value);
        } else if constexpr (Detail::IsVector<T>::value) {
            ReadList(json, out);
        } else if constexpr (Detail::IsMap<T>::value) {
            ReadMap(json, out);
        } else if constexpr (Detail::IsStringEnumPointer<T>) {
            using E = std::remove_cv_t<std::remove_pointer_t<T>>;
            if (json.is_null()) {
                out = nullptr;
                return;
            }
            Expect(json.is_string(), json, "a string");
            out = E::FromString(json.template get_ref<const std::string&>());
        } else if constexpr (Detail::IsHolder<T>::value) {
            if (json.is_null()) {
                out.SetStringValue(std::nullopt);
                return;
            }
            Expect(json.is_string(), json, "a string");
            out.SetStringValue(json.template get<std::string>());
        } else if constexpr (std::is_same_v<T, Utilities::Guid>) {
            Expect(json.is_string(), json, "a GUID string");
            auto guid = Utilities::Guid::Parse(json.template get_ref<const std::string&>());
            if (!guid)
                Fail(Detail::Quote(json.template get_ref<const std::string&>()) + " is no GUID");
            out = *guid;
        } else if constexpr (std::is_same_v<T, Utilities::DateTime>) {
            Expect(json.is_string(), json, "a date-time string");
            auto time = Utilities::DateTime::Parse(json.template get_ref<const std::string&>());
            if (!time)
                Fail(Detail::Quote(json.template get_ref<const std::string&>()) + " is no ISO 8601 date-time");
            out = *time;
        } else if constexpr (std::is_same_v<T, Engine::Vector2>) {
            ReadVector(json, {&out.x, &out.y});
        } else if constexpr (std::is_same_v<T, Engine::Vector3>) {
            ReadVector(json, {&out.x, &out.y, &out.z});
        } else if constexpr (std::is_same_v<T, Engine::Quaternion>) {
            ReadVector(json, {&out.x, &out.y, &out.z, &out.w});
        } else if constexpr (std::is_same_v<T, bool>) {
            out = Boolean(json);
        } else if constexpr (std::is_integral_v<T>) {
            out = Integer<T>(json);
        } else if constexpr (std::is_floating_point_v<T>) {
            out = Floating<T>(json);
        } else if constexpr (std::is_same_v<T, std::string>) {
            out = Text(json);
        } else if constexpr (NamedEnum<T> && D == Dialect::Backend) {
            out = NamedEnumeration<T>(json);
        } else if constexpr (std::is_enum_v<T>) {
            out = static_cast<T>(Integer<std::underlying_type_t<T>>(json));
        } else if constexpr (Detail::IsBasicJson<T>::value) {
            static_assert(D != Dialect::Typed, "raw JSON members have no place in \"$type\" documents");
            out = T(json);
        } else {
            static_assert(Detail::AlwaysFalse<T>, "this member type has no JSON form");
        }
    }

    // A record's members from an object whose "$type" (if any) the caller has already accepted.
    template <class T>
    void ReadMembers(const Json& object, T& out) {
        MemberReader visitor{*this, object};
        out.Members(visitor);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        std::string where = "$";
        for (const auto& part : path)
            where += part;
        throw CodecError(where + ": " + what);
    }

private:
    struct MemberReader {
        Reader& reader;
        const Json& object;
        template <class M>
        void operator()(std::string_view name, M& member) {
            const Json* value = reader.FindMember(object, name);
            if (value == nullptr)
                return;
            reader.path.emplace_back("." + std::string(name));
            reader.Read(*value, member);
            reader.path.pop_back();
        }
    };

    const Json* FindMember(const Json& object, std::string_view name) const {
        auto exact = object.find(std::string(name));
        if (exact != object.end())
            return &*exact;
        if constexpr (D == Dialect::Backend) {
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (Utilities::StringExtension::EqualsIgnoringAsciiCase(it.key(), name))
                    return &*it;
            }
        }
        return nullptr;
    }

    void Expect(bool holds, const Json& json, const char* expected) const {
        if (!holds)
            Fail(std::string("expected ") + expected + ", found " + Detail::KindOf(json.type()));
    }

    void CheckType(const Json& object, const std::string& expected) const {
        auto it = object.find("$type");
        if (it == object.end())
            Fail("missing \"$type\" (expected " + Detail::Quote(expected) + ")");
        if (!it->is_string())
            Fail("\"$type\" is not a string");
        const auto& named = it->template get_ref<const std::string&>();
        if (named != expected)
            Fail("unexpected \"$type\" " + Detail::Quote(named) + " (expected " + Detail::Quote(expected) + ")");
    }

    template <class T>
    void ReadList(const Json& json, T& out) {
        const Json* values = &json;
        if constexpr (D == Dialect::Typed) {
            if (json.is_object()) {
                auto type = json.find("$type");
                if (type != json.end() && !type->is_string())
                    Fail("\"$type\" is not a string");
                auto found = json.find("$values");
                if (found == json.end())
                    Fail("a list object without \"$values\"");
                values = &*found;
                path.emplace_back(".$values");
            }
        }
        if (json.is_null()) {
            out.clear();
            return;
        }
        Expect(values->is_array(), *values, "an array");
        T result;
        result.reserve(values->size());
        size_t index = 0;
        for (const auto& element : *values) {
            path.emplace_back("[" + std::to_string(index++) + "]");
            typename T::value_type item{};
            Read(element, item);
            result.push_back(std::move(item));
            path.pop_back();
        }
        if (values != &json)
            path.pop_back();
        out = std::move(result);
    }

    template <class T>
    void ReadMap(const Json& json, T& out) {
        if (json.is_null()) {
            out = T{};
            return;
        }
        Expect(json.is_object(), json, "an object");
        size_t entries = json.size();
        if (D == Dialect::Typed && json.contains("$type"))
            --entries;
        if (entries > maxMapEntries)
            Fail("the map holds " + std::to_string(entries) + " entries, more than the " +
                 std::to_string(maxMapEntries) + " allowed");
        T result;
        if constexpr (requires { result.Reserve(entries); })
            result.Reserve(entries);
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (D == Dialect::Typed && it.key() == "$type") {
                if (!it->is_string())
                    Fail("\"$type\" is not a string");
                continue;
            }
            path.emplace_back("[" + Detail::Quote(it.key()) + "]");
            typename T::mapped_type value{};
            Read(*it, value);
            InsertEntry(result, KeyFrom<typename T::key_type>(it.key()), std::move(value));
            path.pop_back();
        }
        out = std::move(result);
    }

    template <class M, class K, class V>
    static void InsertEntry(M& map, K key, V value) {
        if constexpr (requires { map.Set(key, std::move(value)); })
            map.Set(key, std::move(value));
        else
            map[std::move(key)] = std::move(value);
    }

    template <class K>
    K KeyFrom(const std::string& text) const {
        if constexpr (std::is_same_v<K, std::string>) {
            return text;
        } else if constexpr (std::is_integral_v<K>) {
            K key{};
            auto result = std::from_chars(text.data(), text.data() + text.size(), key);
            if (result.ec == std::errc() && result.ptr == text.data() + text.size())
                return key;
            if constexpr (kLenient) {
                if (std::optional<Json> number = Detail::IntegerFromText<Json>(text))
                    return Integer<K>(*number);
            }
            Fail("the key " + Detail::Quote(text) + " is no integer in range");
        } else if constexpr (NamedEnum<K>) {
            auto key = EnumFromText<K>(text);
            if (!key)
                Fail("the key " + Detail::Quote(text) + " names no member");
            return *key;
        } else {
            static_assert(Detail::AlwaysFalse<K>, "map keys are strings or integers");
        }
    }

    void ReadVector(const Json& json, std::initializer_list<float*> parts) {
        static constexpr const char* kNames[] = {"x", "y", "z", "w"};
        if (json.is_array() && D != Dialect::Typed) {
            if (json.size() != parts.size())
                Fail("expected an array of " + std::to_string(parts.size()) + " numbers");
            size_t i = 0;
            for (float* part : parts) {
                path.emplace_back("[" + std::to_string(i) + "]");
                *part = Floating<float>(json[i++]);
                path.pop_back();
            }
            return;
        }
        Expect(json.is_object(), json, "an object");
        size_t i = 0;
        for (float* part : parts) {
            const char* name = kNames[i++];
            auto it = json.find(name);
            if (it == json.end())
                continue;
            path.emplace_back(std::string(".") + name);
            *part = Floating<float>(*it);
            path.pop_back();
        }
    }

    template <class I>
    I Integer(const Json& json) const {
        if (json.is_number_unsigned()) {
            auto value = json.template get<uint64_t>();
            if (value > static_cast<uint64_t>(std::numeric_limits<I>::max()))
                Fail("the number " + std::to_string(value) + " is out of range");
            return static_cast<I>(value);
        }
        if (json.is_number_integer()) {
            auto value = json.template get<int64_t>();
            if constexpr (std::is_unsigned_v<I>) {
                if (value < 0)
                    Fail("the number " + std::to_string(value) + " is out of range");
                if (static_cast<uint64_t>(value) > static_cast<uint64_t>(std::numeric_limits<I>::max()))
                    Fail("the number " + std::to_string(value) + " is out of range");
            } else {
                if (value < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                    value > static_cast<int64_t>(std::numeric_limits<I>::max()))
                    Fail("the number " + std::to_string(value) + " is out of range");
            }
            return static_cast<I>(value);
        }
        if (json.is_number_float()) {
            double value = json.template get<double>();
            // Whole numbers written with a fraction or an exponent; the bounds are exact powers of two.
            constexpr double kHigh = 2.0 * static_cast<double>(I(1) << (std::numeric_limits<I>::digits - 1));
            constexpr double kLow = std::is_signed_v<I> ? -kHigh : 0.0;
            if (!std::isfinite(value) || std::trunc(value) != value || value < kLow || value >= kHigh)
                Fail("the number " + json.dump() + " is no integer in range");
            return static_cast<I>(value);
        }
        if constexpr (kLenient) {
            if (json.is_string()) {
                const auto& text = json.template get_ref<const std::string&>();
                std::optional<Json> number = Detail::IntegerFromText<Json>(text);
                Expect(number.has_value(), json, "an integer");
                return Integer<I>(*number);
            }
        }
        Expect(false, json, "an integer");
        return I{};
    }

    template <class F>
    F Floating(const Json& json) const {
        double value = 0;
        if (kLenient && json.is_string()) {
            const auto& text = json.template get_ref<const std::string&>();
            std::optional<double> number = Detail::FloatFromText(text);
            Expect(number.has_value(), json, "a number");
            value = *number;
        } else {
            Expect(json.is_number(), json, "a number");
            value = json.template get<double>();
        }
        if constexpr (std::is_same_v<F, float>) {
            std::optional<float> nearest = Detail::NearestFloat(value);
            if (!nearest)
                Fail("the number " + Json(value).dump() + " is out of range");
            return *nearest;
        } else {
            if (!std::isfinite(value))
                Fail("the number " + Json(value).dump() + " is out of range");
            return static_cast<F>(value);
        }
    }

    bool Boolean(const Json& json) const {
        if constexpr (kLenient) {
            if (json.is_string()) {
                std::string_view text = Detail::TrimBlanks(json.template get_ref<const std::string&>());
                if (Utilities::StringExtension::EqualsIgnoringAsciiCase(text, "true"))
                    return true;
                if (Utilities::StringExtension::EqualsIgnoringAsciiCase(text, "false"))
                    return false;
                Expect(false, json, "a boolean");
            }
            if (json.is_number())
                return json.template get<double>() != 0.0;
        }
        Expect(json.is_boolean(), json, "a boolean");
        return json.template get<bool>();
    }

    // Game data: numbers and booleans read as their JSON text.
    std::string Text(const Json& json) const {
        if constexpr (kLenient) {
            if (json.is_number() || json.is_boolean())
                return json.dump();
        }
        Expect(json.is_string(), json, "a string");
        return json.template get<std::string>();
    }

    static constexpr bool kLenient = D == Dialect::GameData;

    // Backend enumerations arrive as a number or as a member's name (letter case aside); other names are refused.
    template <class E>
    E NamedEnumeration(const Json& json) const {
        if (json.is_string()) {
            const auto& text = json.template get_ref<const std::string&>();
            if (auto named = EnumFromName<E>(text))
                return *named;
            Fail(Detail::Quote(text) + " names no member");
        }
        // A number is taken as it is, member or not: the backend may know members this client does not.
        return static_cast<E>(Integer<std::underlying_type_t<E>>(json));
    }

    template <class T>
    void RunPostRead(T& out) const {
        try {
            out.OnDeserialized();
        } catch (const CodecError&) {
            throw;
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    }

    size_t maxDepth;
    size_t maxMapEntries;
    std::vector<std::string> path;
};

// The facade of one dialect: text or JSON values in, records out, errors as text (never thrown).
template <Dialect D>
struct Codec {
    using Json = nlohmann::ordered_json;

    template <class T>
    static bool TryWrite(const T& value, Json& out, std::string& error) {
        try {
            out = Writer<D, Json>().Write(value);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    template <class T>
    static bool TryWrite(const T& value, std::string& text, std::string& error) {
        Json json;
        if (!TryWrite(value, json, error))
            return false;
        try {
            text = json.dump();
            return true;
        } catch (const std::exception& e) {  // a string that is not UTF-8
            error = e.what();
            return false;
        }
    }

    // `out` is replaced only when the whole read succeeds. In "$type" documents a null at the top is no record
    // (only a std::optional reads from it).
    template <class T, class AnyJson>
    static bool TryRead(const AnyJson& json, T& out, std::string& error, const ParseLimits& limits = {}) {
        try {
            if constexpr (D == Dialect::Typed && !Detail::IsOptional<T>::value) {
                if (json.is_null())
                    throw CodecError("$: the document is null");
            }
            T value{};
            Reader<D, AnyJson>(limits).Read(json, value);
            out = std::move(value);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    template <class T>
    static bool TryRead(std::string_view text, T& out, std::string& error, const ParseLimits& limits = {}) {
        Json json;
        if (!TryParse(text, json, error, limits))
            return false;
        return TryRead(json, out, error, limits);
    }

    // "$type" documents whose top-level type is chosen by the document among `Allowed` (each deriving from
    // Base, Base itself included only when listed). Anything else is refused and nothing is made.
    template <class Base, class... Allowed>
    static bool TryReadAny(const Json& json, std::unique_ptr<Base>& out, std::string& error,
                           const ParseLimits& limits = {}) {
        static_assert(D == Dialect::Typed, "only \"$type\" documents choose their own type");
        static_assert((std::is_base_of_v<Base, Allowed> && ...), "allowed types derive from the base");
        static_assert(sizeof...(Allowed) > 0, "name the allowed types");
        try {
            if (!json.is_object())
                throw CodecError(std::string("$: expected an object, found ") + Detail::KindOf(json.type()));
            auto type = json.find("$type");
            if (type == json.end() || !type->is_string())
                throw CodecError("$: missing \"$type\"");
            const auto& named = type->template get_ref<const std::string&>();
            std::unique_ptr<Base> made;
            bool matched =
                ((named == TypeTag<Allowed>() ? (made = ReadOne<Allowed>(json, limits), true) : false) || ...);
            if (!matched)
                throw CodecError("$: \"$type\" " + Detail::Quote(named) + " is not one of the expected types");
            out = std::move(made);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    template <class Base, class... Allowed>
    static bool TryReadAny(std::string_view text, std::unique_ptr<Base>& out, std::string& error,
                           const ParseLimits& limits = {}) {
        Json json;
        if (!TryParse(text, json, error, limits))
            return false;
        return TryReadAny<Base, Allowed...>(json, out, error, limits);
    }

private:
    template <class T>
    static std::unique_ptr<T> ReadOne(const Json& json, const ParseLimits& limits) {
        auto made = std::make_unique<T>();
        Reader<D, Json>(limits).ReadMembers(json, *made);
        return made;
    }
};

using TypedJson = Codec<Dialect::Typed>;
using GameDataJson = Codec<Dialect::GameData>;
using BackendJson = Codec<Dialect::Backend>;

}  // namespace Korvel::Hushling::Json
