#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "game/match/protocol/BaseNetworkData.h"

namespace Korvel::Hushling::GameMode {

// The base of every match-protocol record: the values of the match's room and player properties and the payloads
// of its events (see GameModeConfig for the keys and codes).
class BaseGameModeActionData : public BaseNetworkData {
public:
    using BaseNetworkData::BaseNetworkData;

    // Whether the record satisfies a check named by `parameters` (the loading barrier passes its step); true by
    // default.
    virtual bool IsValid(std::span<const std::int32_t> parameters) const;
    // Whether the values read from a peer lie within their types (enumerations, steps); a record that is not is
    // refused by the readers below. True by default.
    virtual bool IsWellFormed() const { return true; }

    // One of the eight match-protocol records, chosen by the text's "$type"; nothing for a text that is no JSON,
    // names another type (top level or nested) or does not fit the type. Failures are logged.
    static std::unique_ptr<BaseGameModeActionData> Deserialize(std::string_view text);
    // The same read, silent: the reason goes to `error`.
    static std::unique_ptr<BaseGameModeActionData> TryRead(std::string_view text, std::string& error);

    // The same read, kept only when the record is a T (or derives from it); otherwise nothing, logged.
    template <class T>
    static std::unique_ptr<T> DeserializeAs(std::string_view text) {
        std::unique_ptr<BaseGameModeActionData> any = Deserialize(text);
        if (any == nullptr)
            return nullptr;
        if (auto* typed = dynamic_cast<T*>(any.get())) {
            any.release();
            return std::unique_ptr<T>(typed);
        }
        ReportWrongType(*any, T::kTypeName);
        return nullptr;
    }

private:
    static void ReportWrongType(const BaseGameModeActionData& record, std::string_view expected);
};

}  // namespace Korvel::Hushling::GameMode
