#pragma once

#include <optional>
#include <string>

namespace Korvel::Hushling::NetworkBackend {

// The payload of the token request: the API token every later request carries as its bearer token. A secret:
// never logged.
struct TokenModel {
    std::optional<std::string> Token;

    template <class V>
    void Members(V& v) {
        v("Token", Token);
    }
};

}  // namespace Korvel::Hushling::NetworkBackend
