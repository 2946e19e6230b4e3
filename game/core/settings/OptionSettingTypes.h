#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace Korvel::Hushling::Settings {

enum class GraphicSetting : int { None = 0, Low = 1, Medium = 2, High = 3 };
enum class ResolutionSetting : int { None = 0, Low = 1, Medium = 2, High = 3 };
// The value is the target frame rate itself.
enum class FrameRateSetting : int { None = 0, Low = 30, High = 60 };

// The language codes the options offer.
struct LanguageConstance {
    static constexpr std::string_view EN = "EN";
    static constexpr std::string_view TH = "TH";
};

// One volume channel's option.
struct SoundSettings {
    bool IsEnable = true;
    float Volume = 0.8f;
};

// The enumeration members by name and value, for the game data's defaults and for range checks.
template <class E>
struct SettingMembers;
template <>
struct SettingMembers<GraphicSetting> {
    static constexpr std::pair<std::string_view, int> kMembers[] = {{"None", 0}, {"Low", 1}, {"Medium", 2}, {"High", 3}};
};
template <>
struct SettingMembers<ResolutionSetting> {
    static constexpr std::pair<std::string_view, int> kMembers[] = {{"None", 0}, {"Low", 1}, {"Medium", 2}, {"High", 3}};
};
template <>
struct SettingMembers<FrameRateSetting> {
    static constexpr std::pair<std::string_view, int> kMembers[] = {{"None", 0}, {"Low", 30}, {"High", 60}};
};

// True when `value` is a member other than None.
template <class E>
constexpr bool IsSettingMember(int value) {
    for (const auto& [name, member] : SettingMembers<E>::kMembers)
        if (member == value && member != 0)
            return true;
    return false;
}

// A game-data default: a member name in any letter case, or a number (surrounding spaces allowed). The number
// must name a member; nullopt for anything else.
template <class E>
std::optional<E> ParseSetting(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    for (const auto& [name, member] : SettingMembers<E>::kMembers) {
        if (name.size() != text.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            char a = name[i], b = text[i];
            if (b >= 'A' && b <= 'Z')
                b = static_cast<char>(b - 'A' + 'a');
            if (a >= 'A' && a <= 'Z')
                a = static_cast<char>(a - 'A' + 'a');
            same = a == b;
        }
        if (same)
            return static_cast<E>(member);
    }
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || value > 1000000)
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    for (const auto& [name, member] : SettingMembers<E>::kMembers)
        if (member == value)
            return static_cast<E>(member);
    return std::nullopt;
}

}  // namespace Korvel::Hushling::Settings
