#pragma once

#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Korvel::Hushling::Json {

// Bounds on documents from outside (peers, downloads, the backend). The parser itself keeps no stack of ours, but
// readers recurse per level, so depth is bounded before parsing. Readers refuse a map (a record's table member)
// with more than maxMapEntries entries: a peer's table is bounded by what the game can hold.
struct ParseLimits {
    size_t maxDepth = 64;
    size_t maxLength = 8u << 20;  // bytes
    size_t maxMapEntries = std::numeric_limits<size_t>::max();
};

// Checks the text's nesting depth and length without parsing it; the reason when a limit is exceeded.
std::optional<std::string> CheckLimits(std::string_view text, const ParseLimits& limits = {});

namespace Detail {

template <class T>
struct IsOrderedMap : std::false_type {};
template <class K, class V, class L, class A>
struct IsOrderedMap<nlohmann::ordered_map<K, V, L, A>> : std::true_type {};
template <class Json>
constexpr bool kKeepsMemberOrder = IsOrderedMap<typename Json::object_t>::value;

// Builds the document as the library's own parser does (a repeated key keeps its first place and takes the last
// value), but finds the members of an insertion-ordered object through a hash index rather than the library's
// linear search, so an object of n members costs O(n) instead of O(n^2). Objects too small to gain keep the
// linear search.
template <class Json>
class DomBuilder {
public:
    using string_t = typename Json::string_t;

    explicit DomBuilder(Json& root) : root(root) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool value) { return Value(value); }
    bool number_integer(typename Json::number_integer_t value) { return Value(value); }
    bool number_unsigned(typename Json::number_unsigned_t value) { return Value(value); }
    bool number_float(typename Json::number_float_t value, const string_t&) { return Value(value); }
    bool string(string_t& value) { return Value(std::move(value)); }
    bool binary(typename Json::binary_t& value) { return Value(std::move(value)); }
    bool start_object(size_t) {
        stack.push_back(Frame{Place(Json(nlohmann::json::value_t::object)), {}});
        return true;
    }
    bool key(string_t& name) {
        Frame& frame = stack.back();
        auto& object = frame.value->template get_ref<typename Json::object_t&>();
        if constexpr (kKeepsMemberOrder<Json>) {
            // The vector underneath: ordered_map's own operator[] and emplace search by key.
            auto& members = static_cast<typename Json::object_t::Container&>(object);
            constexpr size_t kIndexFrom = 16;
            if (frame.index.empty() && members.size() >= kIndexFrom) {
                for (size_t i = 0; i < members.size(); ++i)
                    frame.index.emplace(members[i].first, i);
            }
            std::optional<size_t> found;
            if (!frame.index.empty()) {
                if (auto it = frame.index.find(name); it != frame.index.end())
                    found = it->second;
            } else {
                for (size_t i = 0; i < members.size() && !found; ++i)
                    if (members[i].first == name)
                        found = i;
            }
            if (found) {
                member = &members[*found].second;
            } else {
                if (!frame.index.empty())
                    frame.index.emplace(name, members.size());
                members.emplace_back(std::move(name), nullptr);
                member = &members.back().second;
            }
        } else {
            member = &object[std::move(name)];
        }
        return true;
    }
    bool end_object() {
        stack.pop_back();
        return true;
    }
    bool start_array(size_t) {
        stack.push_back(Frame{Place(Json(nlohmann::json::value_t::array)), {}});
        return true;
    }
    bool end_array() {
        stack.pop_back();
        return true;
    }
    template <class Exception>
    bool parse_error(size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    struct Frame {
        Json* value;
        std::unordered_map<string_t, size_t> index;  // member name -> position, once the object is large
    };

    template <class T>
    bool Value(T&& value) {
        Place(Json(std::forward<T>(value)));
        return true;
    }
    // Where a new value goes: the root, the end of the open array, or the member just named. Pointers stay valid
    // because a container grows only after its last element is complete.
    Json* Place(Json&& value) {
        if (stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json* parent = stack.back().value;
        if (parent->is_array()) {
            auto& elements = parent->template get_ref<typename Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *member = std::move(value);
        return member;
    }

    Json& root;
    std::vector<Frame> stack;
    Json* member = nullptr;
};

}  // namespace Detail

// Parses `text` into `out` (replaced only on success). False with the reason in `error` for text that is too
// long, too deep, or no JSON (truncated, trailing text, invalid UTF-8, numbers beyond the double range).
template <class Json>
bool TryParse(std::string_view text, Json& out, std::string& error, const ParseLimits& limits = {}) {
    if (auto refused = CheckLimits(text, limits)) {
        error = *refused;
        return false;
    }
    try {
        Json parsed;
        Detail::DomBuilder<Json> builder(parsed);
        Json::sax_parse(text.begin(), text.end(), &builder);
        out = std::move(parsed);
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace Korvel::Hushling::Json
