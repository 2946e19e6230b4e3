#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Platform::Assets {

// The shape every address and catalogued path must have before it is looked up or joined to the data folder:
// relative, '/'-separated, no empty, "." or ".." segments, no backslash, colon or control character, at most
// 512 bytes. Addresses that arrive from data or peers go through this before anything else; being well formed
// is not enough to be loaded: the catalogue must also list the address.
namespace AddressRules {
// nullopt when acceptable, else the reason (which quotes the address, cut to a printable prefix).
std::optional<std::string> Check(std::string_view address);
inline bool IsAcceptable(std::string_view address) {
    return !Check(address).has_value();
}
}  // namespace AddressRules

}  // namespace Korvel::Platform::Assets
