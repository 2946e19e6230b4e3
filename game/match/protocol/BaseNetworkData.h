#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "game/core/utilities/DateTime.h"
#include "game/core/utilities/Guid.h"
#include "platform/engine/Task.h"

namespace Korvel::Hushling::GameMode {

// Asks a record for sending to take a fresh identity: a new random ID and the local time of making.
struct NewRecord {};

// The base of every message the game sends between the players' clients. A message carries an ID and the time it
// was made, and its JSON text names its own type ("$type" first), so the receiver rebuilds the right record from
// a property value or an event payload; readers only ever accept the types they name (see Deserialize).
//
// Made by the default constructor (empty ID, zero time) a record is ready to be read into; made with NewRecord
// it is ready to be sent. Records are values: copyable, main-thread only like everything that handles them.
class BaseNetworkData {
public:
    BaseNetworkData() = default;
    explicit BaseNetworkData(NewRecord);
    virtual ~BaseNetworkData() = default;
    BaseNetworkData(const BaseNetworkData&) = default;
    BaseNetworkData& operator=(const BaseNetworkData&) = default;

    Utilities::Guid ID;
    Utilities::DateTime Time;

    // The apply step of messages that carry their own; the base does nothing and completes at once.
    virtual Engine::Task<> ProcessData();
    // A readable description for logs: "TYPE = <class>\nID = ...\nTime = ...\n" and the record's own lines.
    virtual std::string GetInfo() const;
    // The full type name written as "$type" ("Korvel.Hushling.GameMode.ChangeGameplayStateActionData").
    virtual std::string_view TypeName() const = 0;
    // The record's JSON text; false (with the reason logged) for a record that has no JSON form (a float that is
    // not finite, a text that is not UTF-8), which leaves `text` empty.
    virtual bool TrySerialize(std::string& text) const = 0;
    // The text, or empty when TrySerialize fails.
    std::string Serialize() const;

    // The class name alone (the last part of TypeName()).
    std::string_view ClassName() const;

    template <class V>
    void Members(V& v) {
        v("ID", ID);
        v("Time", Time);
    }
};

}  // namespace Korvel::Hushling::GameMode
