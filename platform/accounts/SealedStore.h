#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Platform::Storage {
class ProtectedStorage;
}

namespace Korvel::Platform::Accounts {

// Secrets by key, sealed before they reach protected storage: each value is encrypted with AES-256-GCM under a
// per-install key (32 random bytes in a key file of mode 0600, made on first use), with the key's name as
// associated data, so the file never holds a secret in clear and a value moved to another key or edited does not
// open. A value that does not open (edited, or the key file lost) reads as absent. Values are never logged.
// Main thread only.
class SealedStore {
public:
    SealedStore(std::shared_ptr<Storage::ProtectedStorage> storage, std::filesystem::path keyFile);
    ~SealedStore();
    SealedStore(const SealedStore&) = delete;
    SealedStore& operator=(const SealedStore&) = delete;

    std::optional<std::string> Get(std::string_view key) const;
    bool Has(std::string_view key) const { return Get(key).has_value(); }
    // False when the value could not be sealed or written; the old value stays.
    bool Set(std::string_view key, std::string_view value);
    bool Delete(std::string_view key);
    std::vector<std::string> Keys() const;

    Storage::ProtectedStorage& Storage() const { return *storage; }

private:
    bool LoadKey();

    std::shared_ptr<Storage::ProtectedStorage> storage;
    std::filesystem::path keyFile;
    std::string key;  // 32 bytes; empty when no key could be read or made
};

}  // namespace Korvel::Platform::Accounts
