#pragma once

#include <functional>
#include <string>

namespace Korvel::Hushling::Localization {

// One parameter of a localized text: its value, whether that value is itself a key to translate first, and an
// optional step applied to the (translated) text before it is inserted.
struct ParameterDetails {
    std::string ParamValue;
    bool IsLocalizationKey = false;
    std::function<std::string(const std::string&)> PostProcessCallback;
};

}  // namespace Korvel::Hushling::Localization
