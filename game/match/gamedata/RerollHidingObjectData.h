#pragma once

#include <cstdint>

#include "game/backend/userdata/CurrencyId.h"

namespace Korvel::Hushling::GameData {

// The price of one reroll of the hiding-object choices (values of "reroll_cost", keyed by the reroll number).
struct RerollHidingObjectData {
    int32_t RollNumber = 0;
    int32_t Cost = 0;
    const Currency::CurrencyId* PurchaseCurrencyID = nullptr;  // nullptr when the document names no known currency

    template <class V>
    void Members(V& v) {
        v("roll_number", RollNumber);
        v("cost", Cost);
        v("purchase_currency", PurchaseCurrencyID);
    }
};

}  // namespace Korvel::Hushling::GameData
