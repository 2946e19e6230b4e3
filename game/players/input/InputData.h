/*
 * Defines the records that carry player input, from a bare player id up through movement and
 * action records to one class for each action. Every class repeats the same set: a type name, a
 * Clone, a WriteJson and a Members visit that starts with its parent's fields. The set has to be
 * complete in each class, because the virtual functions work on the object's real class while
 * Members works on the static one. Code that receives text calls Deserialize with the class it
 * expects and gets an owned record or null.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/core/utilities/Guid.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::GameInput {

// Keep the numbers without gaps and in order: the range check on reading compares with Idle and
// Crouch only.
enum class MovementInputType : std::int32_t { Idle = 0, Walk = 1, Sprint = 2, Crouch = 3 };
// Ready is a state of the action state machine; no record carries it.
enum class ActionInputType : std::int32_t {
    Ready = 0,
    Trans = 1,
    Select = 2,
    Catch = 3,
    Hit = 4,
    Dead = 5,
    Respawn = 6,
    Boost = 7,
    // The upper end of the range check for a plain ActionInputData, so a value added after it must
    // move that bound.
    Revive = 8
};

// What a player does in a match, for one player id. Records travel as JSON with "$type" first; the reader only
// ever makes one of the eleven record classes below. Values, main thread only.
class InputData {
public:
    // Static, so templates such as Deserialize can name a class without an object; TypeName gives
    // the same text for the object at hand.
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameInput.InputData";

    InputData() = default;
    explicit InputData(std::string id) : ID(std::move(id)) {}
    // Virtual because records of derived classes are owned and deleted through InputData pointers.
    virtual ~InputData() = default;
    // Declaring the copies leaves this class without a move, so moving a record still copies its
    // ID. Assigning through an InputData reference copies the ID alone, not the derived fields;
    // Clone copies the whole record.
    InputData(const InputData&) = default;
    InputData& operator=(const InputData&) = default;

    std::string ID;

    virtual std::string_view TypeName() const { return kTypeName; }
    // "TYPE = <class>\nID = <ID>\n".
    std::string GetInfo() const;
    // The record's JSON text; empty (the reason logged) when it has none (a direction that is not finite).
    std::string Serialize() const;
    // Whether the values read from a peer lie within their enumerations.
    virtual bool IsWellFormed() const { return true; }
    // Each derived class must override this with its own name. With an inherited version the copy
    // would be cut down to the parent's fields and would report the parent's type.
    virtual std::unique_ptr<InputData> Clone() const { return std::make_unique<InputData>(*this); }

    // One of the eleven records, chosen by the text's "$type"; nothing (the reason in `error`) for a text that is
    // no JSON, names another type, or holds a value outside its enumeration.
    static std::unique_ptr<InputData> TryRead(std::string_view text, std::string& error);
    // The record read, kept only when it is a T (or derives from it); failures are logged.
    template <class T>
    static std::unique_ptr<T> Deserialize(std::string_view text) {
        std::string error;
        std::unique_ptr<InputData> any = TryRead(text, error);
        if (any != nullptr) {
            // A parent class may be asked for: Deserialize<ActionInputData> accepts the text of a
            // HitInputData and returns that full object. Deserialize<MovementInputData> refuses
            // it.
            if (auto* typed = dynamic_cast<T*>(any.get())) {
                // Ownership is given up only after the cast has succeeded, so exactly one pointer
                // owns the record; after a failed cast, any still holds the record and frees it.
                any.release();
                return std::unique_ptr<T>(typed);
            }
            error = "the text is a " + std::string(any->TypeName());
        }
        // Both failures end here. The type logged is the one asked for, and the message says why
        // the text could not be read or which class it held instead.
        ReportRefused(T::kTypeName, error);
        return nullptr;
    }

    template <class V>
    void Members(V& v) {
        // The quoted name is the field's key in the JSON, so renaming it breaks the exchange with
        // peers that use the old key.
        v("ID", ID);
    }

protected:
    // Reached through Serialize, which clears the text after a failure; an override only needs to
    // return false.
    virtual bool WriteJson(std::string& text) const;

private:
    static void ReportRefused(std::string_view type, const std::string& error);
};

class MovementInputData : public InputData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameInput.MovementInputData";

    MovementInputData() = default;
    MovementInputData(std::string id, MovementInputType type, const Engine::Vector3& direction)
        : InputData(std::move(id)), Type(type), Direction(direction) {}

    MovementInputType Type = MovementInputType::Idle;
    // The stick: horizontal axis in x, 0 in y, vertical axis in z; not normalised.
    Engine::Vector3 Direction;

    // These four change the type and leave Direction as it is, so a walking record switched to
    // Idle keeps its stick values, unlike an Idle record made by the input controller. Queued
    // records are const, so switching one takes a copy.
    void SwitchTypeToIdle() { Type = MovementInputType::Idle; }
    void SwitchTypeToWalk() { Type = MovementInputType::Walk; }
    void SwitchTypeToSprint() { Type = MovementInputType::Sprint; }
    void SwitchTypeToCrouch() { Type = MovementInputType::Crouch; }

    std::string_view TypeName() const override { return kTypeName; }
    bool IsWellFormed() const override;
    std::unique_ptr<InputData> Clone() const override { return std::make_unique<MovementInputData>(*this); }

    template <class V>
    void Members(V& v) {
        // The parent's fields go first, giving the order ID, Type, Direction. Leaving this call
        // out would lose the player id.
        InputData::Members(v);
        v("Type", Type);
        v("Direction", Direction);
    }

protected:
    bool WriteJson(std::string& text) const override;
};

class ActionInputData : public InputData {
public:
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameInput.ActionInputData";

    ActionInputData() = default;
    ActionInputData(std::string id, ActionInputType type) : InputData(std::move(id)), Type(type) {}

    ActionInputType Type = ActionInputType::Ready;
    // No constructor takes it, so it stays false unless the holder of a non-const record sets it
    // or the JSON brings it.
    bool IsForceOverrideData = false;

    std::string_view TypeName() const override { return kTypeName; }
    bool IsWellFormed() const override;
    std::unique_ptr<InputData> Clone() const override { return std::make_unique<ActionInputData>(*this); }

    template <class V>
    void Members(V& v) {
        InputData::Members(v);
        v("Type", Type);
        v("IsForceOverrideData", IsForceOverrideData);
    }

protected:
    bool WriteJson(std::string& text) const override;
};

// The action record classes: each is made with its own Type and checks on reading that it carries it.
#define HUSHLING_ACTION_RECORD_COMMON(Name, ActionType)                                                    \
public:                                                                                                    \
    static constexpr std::string_view kTypeName = "Korvel.Hushling.GameInput." #Name;                      \
    Name() : ActionInputData(std::string(), ActionInputType::ActionType) {}                                \
    std::string_view TypeName() const override { return kTypeName; }                                       \
    bool IsWellFormed() const override { return Type == ActionInputType::ActionType; }                     \
    std::unique_ptr<InputData> Clone() const override { return std::make_unique<Name>(*this); }            \
                                                                                                           \
protected:                                                                                                 \
    bool WriteJson(std::string& text) const override;                                                      \
                                                                                                           \
public:

class TransInputData final : public ActionInputData {
    // Supplies the default constructor, which makes an empty ID with the Trans type for fields to
    // be filled in later. Its check replaces the parent's range with an exact match: a
    // TransInputData whose Type reads as 2 is refused, though 2 is a valid action. It ends in a
    // public section, so the members after it are public.
    HUSHLING_ACTION_RECORD_COMMON(TransInputData, Trans)
    TransInputData(std::string id, bool isHidingObject, bool isStartDelay)
        : ActionInputData(std::move(id), ActionInputType::Trans),
          IsHidingObject(isHidingObject),
          IsStartDelay(isStartDelay) {}
    bool IsHidingObject = false;
    bool IsStartDelay = false;
    template <class V>
    void Members(V& v) {
        // Runs through two levels of parents, so the order is ID, Type, IsForceOverrideData and
        // then the two flags.
        ActionInputData::Members(v);
        v("IsHidingObject", IsHidingObject);
        v("IsStartDelay", IsStartDelay);
    }
};

class SelectInputData final : public ActionInputData {
    HUSHLING_ACTION_RECORD_COMMON(SelectInputData, Select)
    SelectInputData(std::string id, std::string hidingObjectId, bool isAutoSelect)
        : ActionInputData(std::move(id), ActionInputType::Select),
          HidingObjectId(std::move(hidingObjectId)),
          IsAutoSelect(isAutoSelect) {}
    // Kept as given: the check on reading looks at Type alone, so an empty or unknown object id
    // still makes a well-formed record.
    std::string HidingObjectId;
    bool IsAutoSelect = false;
    template <class V>
    void Members(V& v) {
        ActionInputData::Members(v);
        v("HidingObjectId", HidingObjectId);
        v("IsAutoSelect", IsAutoSelect);
    }
};

// Adds no field of its own, so the record says who tried to catch but not whom.
class CatchInputData final : public ActionInputData {
    HUSHLING_ACTION_RECORD_COMMON(CatchInputData, Catch)
    explicit CatchInputData(std::string id) : ActionInputData(std::move(id), ActionInputType::Catch) {}
    template <class V>
    void Members(V& v) {
        ActionInputData::Members(v);
    }
};

class HitInputData final : public ActionInputData {
    HUSHLING_ACTION_RECORD_COMMON(HitInputData, Hit)
    HitInputData(std::string id, std::string killerId)
        : ActionInputData(std::move(id), ActionInputType::Hit), KillerId(std::move(killerId)) {}
    // The other player in the event; ID stays the player the record belongs to and is queued
    // under.
    std::string KillerId;
    template <class V>
    void Members(V& v) {
        ActionInputData::Members(v);
        v("KillerId", KillerId);
    }
};

// Carries the same fields as HitInputData but is a separate class, so a cast tells the two apart
// and Deserialize<HitInputData> refuses its text.
class DeadInputData final : public ActionInputData {
    HUSHLING_ACTION_RECORD_COMMON(DeadInputData, Dead)
    DeadInputData(std::string id, std::string killerId)
        : ActionInputData(std::move(id), ActionInputType::Dead), KillerId(std::move(killerId)) {}
    std::string KillerId;
    template <class V>
    void Members(V& v) {
        ActionInputData::Members(v);
        v("KillerId", KillerId);
    }
};

class RespawnInputData final : public ActionInputData {
    HUSHLING_ACTION_RECORD_COMMON(RespawnInputData, Respawn)
    explicit RespawnInputData(std::string id) : ActionInputData(std::move(id), ActionInputType::Respawn) {}
    template <class V>
    void Members(V& v) {
        // Nothing to add to the common action fields; a field added to this class must be visited
        // here, or it is neither written nor read.
        ActionInputData::Members(v);
    }
};

class BoostInputData final : public ActionInputData {
    HUSHLING_ACTION_RECORD_COMMON(BoostInputData, Boost)
    BoostInputData(std::string id, std::string boosterId, const Utilities::Guid& actionId)
        : ActionInputData(std::move(id), ActionInputType::Boost), BoosterId(std::move(boosterId)), ActionId(actionId) {}
    std::string BoosterId;
    // Chosen by the caller and passed through unchanged; the record does not make an id itself.
    Utilities::Guid ActionId;
    template <class V>
    void Members(V& v) {
        ActionInputData::Members(v);
        v("BoosterId", BoosterId);
        v("ActionId", ActionId);
    }
};

class ReviveInputData final : public ActionInputData {
    // The exact check leaves 8 as the only Type accepted for this class.
    HUSHLING_ACTION_RECORD_COMMON(ReviveInputData, Revive)
    explicit ReviveInputData(std::string id) : ActionInputData(std::move(id), ActionInputType::Revive) {}
    template <class V>
    void Members(V& v) {
        ActionInputData::Members(v);
    }
};

#undef HUSHLING_ACTION_RECORD_COMMON

}  // namespace Korvel::Hushling::GameInput
