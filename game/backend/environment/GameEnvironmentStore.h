#pragma once

#include <optional>
#include <string>

namespace Korvel::Hushling::GameEnvironment {

// The store links of the two mobile stores (snake_case JSON through the game-data codec).
struct GameEnvironmentStore {
    std::optional<std::string> StoreiOS;
    std::optional<std::string> StoreAndroid;

    template <class V>
    void Members(V& v) {
        v("store_ios", StoreiOS);
        v("store_android", StoreAndroid);
    }
};

}  // namespace Korvel::Hushling::GameEnvironment
