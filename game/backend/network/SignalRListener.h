#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"

namespace Korvel::Generic::NetworkBackend {

class NetworkBackendManager;

// The hub events the game listens to.
struct SignalREventNames {
    static constexpr std::string_view MATCH_MAKING = "MATCH_MAKING";
};

// Something that wants the hub messages of one event. Listeners are shared objects (std::make_shared); the
// controller holds those registered until they are removed. Main thread only.
class SignalRListenerBase : public std::enable_shared_from_this<SignalRListenerBase> {
public:
    using ReceivedCallback = std::function<void(const std::string& clientId, const std::string& data)>;

    explicit SignalRListenerBase(std::string eventName);
    virtual ~SignalRListenerBase() = default;
    SignalRListenerBase(const SignalRListenerBase&) = delete;
    SignalRListenerBase& operator=(const SignalRListenerBase&) = delete;

    // The payload type's name.
    virtual std::string Type() const = 0;
    // One hub message of the event.
    virtual void OnEventReceivedCallback(const std::string& clientId, const std::string& data) = 0;

    const std::string& EventName() const { return eventName; }
    // A fresh callback bound to this listener (held weakly: a dead listener is never called).
    ReceivedCallback GetOnReceivedEventCallbackAction();
    // Adds and removes this listener at the manager's hub controller.
    void StartListening();
    void StopListening();

protected:
    NetworkBackendManager* Manager();

private:
    Engine::Ref<NetworkBackendManager> manager;
    std::string eventName;
};

template <class T>
class SignalRListener : public SignalRListenerBase {
public:
    using Callback = std::function<void(bool success, const std::string& clientId, const T& value)>;

    SignalRListener(std::string eventName, Callback callback)
        : SignalRListenerBase(std::move(eventName)), callback(std::move(callback)) {}

    std::string Type() const override { return ::Korvel::Utilities::FullTypeName<T>(); }

    // Converts the data and calls back; a failed conversion still calls back, with false.
    void OnEventReceivedCallback(const std::string& clientId, const std::string& data) override {
        T value{};
        const bool converted = TryConvertInputData(data, value);
        if (callback) {
            callback(converted, clientId, value);
        }
    }

protected:
    virtual bool TryConvertInputData(const std::string& data, T& value) = 0;

    // The shared JSON conversion for payloads that are records.
    static bool TryDeserializeJson(const std::string& jsonString, T& value) {
        std::string error;
        nlohmann::ordered_json document;
        if (Hushling::Json::TryParse(jsonString, document, error) &&
            Hushling::Json::BackendJson::TryRead(document, value, error)) {
            return true;
        }
        value = T{};
        Engine::Log::Error("SignalRListener: fail to TryDeserializeObject of type: " +
                           ::Korvel::Utilities::FullTypeName<T>() + " Exception: " + error +
                           "using jsonString: " + jsonString);
        return false;
    }

private:
    Callback callback;
};

// The data as plain text; an empty text is a failed conversion.
class SignalRListenerString final : public SignalRListener<std::string> {
public:
    using SignalRListener<std::string>::SignalRListener;

protected:
    bool TryConvertInputData(const std::string& data, std::string& value) override {
        value = data;
        return !data.empty();
    }
};

}  // namespace Korvel::Generic::NetworkBackend
