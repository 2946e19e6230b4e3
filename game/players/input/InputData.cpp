/*
 * Writes input records as JSON and reads them back as the class their text names. Writing goes
 * from Serialize through the virtual WriteJson, so a record held as an InputData still writes the
 * fields of its real class. Reading builds the object first and then asks its own IsWellFormed, so
 * a value that parses but is out of range gives no record.
 */
#include "game/players/input/InputData.h"

#include "game/core/utilities/JsonHelper.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::GameInput {

std::string InputData::GetInfo() const {
    std::string_view full = TypeName();
    size_t dot = full.rfind('.');
    // Cuts the namespaces off: "Korvel.Hushling.GameInput.CatchInputData" gives "CatchInputData".
    // A name without a dot is used whole.
    std::string_view name = dot == std::string_view::npos ? full : full.substr(dot + 1);
    return "TYPE = " + std::string(name) + "\nID = " + ID + "\n";
}

std::string InputData::Serialize() const {
    std::string text;
    if (!WriteJson(text))
        text.clear();
    return text;
}

// Members is a template and so cannot be virtual. Each class therefore overrides WriteJson to hand
// over *this under its own type; a class without an override would write only its parent's fields.
bool InputData::WriteJson(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}
bool MovementInputData::WriteJson(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}
bool ActionInputData::WriteJson(std::string& text) const {
    return Utilities::JsonHelper::TrySerialize(*this, text);
}

#define HUSHLING_ACTION_RECORD_WRITE(Name)                     \
    bool Name::WriteJson(std::string& text) const {            \
        return Utilities::JsonHelper::TrySerialize(*this, text); \
    }
HUSHLING_ACTION_RECORD_WRITE(TransInputData)
HUSHLING_ACTION_RECORD_WRITE(SelectInputData)
HUSHLING_ACTION_RECORD_WRITE(CatchInputData)
HUSHLING_ACTION_RECORD_WRITE(HitInputData)
HUSHLING_ACTION_RECORD_WRITE(DeadInputData)
HUSHLING_ACTION_RECORD_WRITE(RespawnInputData)
HUSHLING_ACTION_RECORD_WRITE(BoostInputData)
HUSHLING_ACTION_RECORD_WRITE(ReviveInputData)
#undef HUSHLING_ACTION_RECORD_WRITE

bool MovementInputData::IsWellFormed() const {
    // The test uses just the first and last enumerators, so 0 to 3 pass while -1 and 4 fail. A
    // value added after Crouch needs a new upper bound here.
    auto value = static_cast<std::int32_t>(Type);
    return value >= static_cast<std::int32_t>(MovementInputType::Idle) &&
           value <= static_cast<std::int32_t>(MovementInputType::Crouch);
}

bool ActionInputData::IsWellFormed() const {
    auto value = static_cast<std::int32_t>(Type);
    return value >= static_cast<std::int32_t>(ActionInputType::Ready) &&
           value <= static_cast<std::int32_t>(ActionInputType::Revive);
}

std::unique_ptr<InputData> InputData::TryRead(std::string_view text, std::string& error) {
    std::unique_ptr<InputData> record;
    // The first InputData is the base to return, the rest are the classes that may be made. A new
    // record class must join this list to be readable.
    bool read = Json::TypedJson::TryReadAny<InputData, InputData, MovementInputData, ActionInputData, TransInputData,
                                            SelectInputData, CatchInputData, HitInputData, DeadInputData,
                                            RespawnInputData, BoostInputData, ReviveInputData>(text, record, error);
    if (!read)
        return nullptr;
    if (!record->IsWellFormed()) {
        std::string_view full = record->TypeName();
        // A MovementInputData with Type 7 reports "$: a value of the MovementInputData is out of
        // its range".
        error = "$: a value of the " + std::string(full.substr(full.rfind('.') + 1)) + " is out of its range";
        return nullptr;
    }
    return record;
}

void InputData::ReportRefused(std::string_view type, const std::string& error) {
    Engine::Log::Error("Exception when TryDeserialize(). Type: " + std::string(type) + ". Message: " + error);
}

}  // namespace Korvel::Hushling::GameInput
