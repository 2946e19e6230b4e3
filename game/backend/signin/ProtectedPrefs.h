#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Korvel::Platform::Accounts {
class SealedStore;
}

namespace Korvel::Hushling::Authentication {

// The protected storage of the current runtime (one file per simulated process, "<persistent data>/protected/
// secrets.json", readable by its user alone), every value sealed with the install's key ("install.key" beside it):
// sign-in secrets such as "currentToken" and the hosted service's session live here, never among the
// preferences. Values are never logged; failures name the key only.
class ProtectedPrefs {
public:
    static std::shared_ptr<Platform::Accounts::SealedStore> Store();
    static std::string GetString(std::string_view key);
    static bool HasKey(std::string_view key);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
};

}  // namespace Korvel::Hushling::Authentication
