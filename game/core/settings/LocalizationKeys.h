/*
 * Holds the localization keys that code refers to by name, as compile-time string views nested by
 * the screen area they belong to, and gathers them in one array that can be looped over. The views
 * refer to string literals, so they stay valid for the whole run.
 */
#pragma once

#include <array>
#include <string_view>

namespace Korvel::Hushling::Localization {

// Keys that program logic names; every one is in the built-in document.
namespace LocalizationKeys {
namespace MainMenu {
namespace Button {
inline constexpr std::string_view VIP_DAYS_LEFT = "mainmenu-screen/vip-active";
}
namespace Setting {
namespace Account {
inline constexpr std::string_view ID = "settings-screen/id";
}
namespace Language {
inline constexpr std::string_view EN = "settings-screen/language-selection/en";
inline constexpr std::string_view TH = "settings-screen/language-selection/th";
inline constexpr std::string_view KR = "settings-screen/language-selection/kr";
inline constexpr std::string_view CN = "settings-screen/language-selection/cn";
inline constexpr std::string_view JP = "settings-screen/language-selection/jp";
}  // namespace Language
}  // namespace Setting
}  // namespace MainMenu

// A new key has to be added here as well, and the size raised with it: too many entries do not
// compile, while too large a size leaves empty views at the end.
inline constexpr std::array<std::string_view, 7> kAll{
    MainMenu::Button::VIP_DAYS_LEFT,    MainMenu::Setting::Account::ID,     MainMenu::Setting::Language::EN,
    MainMenu::Setting::Language::TH,    MainMenu::Setting::Language::KR,    MainMenu::Setting::Language::CN,
    MainMenu::Setting::Language::JP};
}  // namespace LocalizationKeys

}  // namespace Korvel::Hushling::Localization
