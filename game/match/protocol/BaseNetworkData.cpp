/*
 * Supplies the parts shared by all messages: identity, default log text and naming.
 */
#include "game/match/protocol/BaseNetworkData.h"

namespace Korvel::Hushling::GameMode {

BaseNetworkData::BaseNetworkData(NewRecord) : ID(Utilities::Guid::NewGuid()), Time(Utilities::DateTime::Now()) {}

Engine::Task<> BaseNetworkData::ProcessData() {
    return Engine::Task<>::FromResult();
}

std::string BaseNetworkData::GetInfo() const {
    std::string info = "TYPE = ";
    info += ClassName();
    info += "\nID = " + ID.ToString() + "\nTime = " + Time.ToIso8601() + "\n";
    return info;
}

std::string BaseNetworkData::Serialize() const {
    std::string text;
    // Callers of Serialize see a failure only as empty text.
    return TrySerialize(text) ? text : std::string();
}

std::string_view BaseNetworkData::ClassName() const {
    std::string_view name = TypeName();
    // "Korvel.Hushling.GameMode.ClueActionData" gives "ClueActionData"; a name without a dot is
    // returned whole. The result is a view into TypeName()'s storage.
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace Korvel::Hushling::GameMode
