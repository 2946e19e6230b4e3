#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "game/backend/userdata/CurrencyId.h"
#include "game/core/utilities/OrderedMap.h"

namespace Korvel::Hushling::NetworkBackend {

struct CurrencyOrder {
    bool operator()(const Currency::CurrencyId* a, const Currency::CurrencyId* b) const {
        return a->Value() < b->Value();
    }
};

// Balances by currency. Shared: the signed-in player's wallet is the very map its player answer made.
using CurrencyWallet = std::map<const Currency::CurrencyId*, int32_t, CurrencyOrder>;

// The "Wallet" member of an answer as read (currency id text -> balance) and its conversion, which makes the whole
// answer unreadable when the member is absent or null or names a currency this client does not know.
struct WalletField {
    std::optional<Utilities::OrderedMap<std::string, int32_t>> wallet;

    std::shared_ptr<CurrencyWallet> Convert() const {
        if (!wallet)
            throw std::runtime_error("the answer has no \"Wallet\"");
        auto converted = std::make_shared<CurrencyWallet>();
        for (const auto& [key, amount] : *wallet) {
            const auto* currency = Currency::CurrencyId::FromString(key);
            if (currency == nullptr)
                throw std::runtime_error("the wallet key \"" + key.substr(0, 64) + "\" is no currency");
            (*converted)[currency] = amount;
        }
        return converted;
    }
};

}  // namespace Korvel::Hushling::NetworkBackend
