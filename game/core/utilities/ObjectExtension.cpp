/*
 * Reads or writes one component field by name: a visitor made for the call goes through the
 * component's own Fields(), acts on the field whose name matches, and keeps the outcome that the
 * two functions return.
 */
#include "game/core/utilities/ObjectExtension.h"

namespace Korvel::ReflectionUtilities {

namespace {
class FieldAccess final : public Engine::FieldVisitor {
public:
    FieldAccess(std::string_view name, const nlohmann::json* toWrite) : name(name), toWrite(toWrite) {}
    std::optional<nlohmann::json> read;
    bool found = false;
    bool written = false;

protected:
    void Value(std::string_view fieldName, const ValueField& field) override {
        // The first value field of that name wins; a later one with the same name is passed over.
        if (fieldName != name || found)
            return;
        found = true;
        if (toWrite == nullptr) {
            read = field.write();
            return;
        }
        // The old value is taken first because a failing read may already have changed part of the
        // field.
        nlohmann::json previous = field.write();
        try {
            field.read(*toWrite);
            written = true;
        } catch (const std::exception&) {
            field.read(previous);  // a value of the wrong shape leaves the field as it was
        }
    }
    // Reference fields are ignored, so their names read as nullopt and write as false.
    void Reference(std::string_view, const ReferenceField&) override {}

private:
    std::string_view name;
    const nlohmann::json* toWrite;
};
}  // namespace

std::optional<nlohmann::json> ObjectExtension::ReadField(Engine::Component& component, std::string_view fieldName) {
    FieldAccess access(fieldName, nullptr);
    component.Fields(access);
    return access.read;
}

bool ObjectExtension::WriteField(Engine::Component& component, std::string_view fieldName,
                                 const nlohmann::json& value) {
    FieldAccess access(fieldName, &value);
    component.Fields(access);
    return access.written;
}

}  // namespace Korvel::ReflectionUtilities
