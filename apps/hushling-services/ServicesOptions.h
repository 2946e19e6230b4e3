#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/stack/ServiceStackSettings.h"

namespace Korvel::Services::Stack {

// The command line of hushling-services, parsed. `settings` is ready for a ServiceStack (its logger and access
// password are left for the caller to fill).
struct ServicesOptions {
    ServiceStackSettings settings;
    bool showHelp = false;
};

// Parses the arguments after the program name. Nullopt with `error` set on a bad flag or value.
std::optional<ServicesOptions> ParseServicesOptions(const std::vector<std::string>& args, std::string& error);

// The usage text, for --help and for errors.
std::string ServicesUsage(const std::string& program);

}  // namespace Korvel::Services::Stack
