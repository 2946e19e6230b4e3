#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/backend/network/SignalRListener.h"
#include "game/backend/network/requests/BackendEndpointRequest.h"

namespace Korvel::Generic::NetworkBackend {

// A backend request whose real result arrives later as a hub message of `eventName`. Sending it attaches a
// listener; the listener stays only after a successful HTTP answer, and the first hub message of the event ends
// the wait: the listener is detached, then the hub callback gets (data not empty, client id, data). A cancelled
// request, or one whose HTTP answer failed or says IsSuccess false, never gets the hub callback. Destroying the
// request detaches its listener. Main thread only.
class SignalRStringRequestBase : public Hushling::NetworkBackend::EndpointRequestCore {
public:
    using SignalRCallback = std::function<void(bool success, const std::string& clientId, const std::string& data)>;

    ~SignalRStringRequestBase() override;

    void ReportResponseResult(bool success, const BaseResponseModel* answer) override;
    void RequestToBackend() override;
    void CancelTheRequest() override;
    virtual void OnSignalRCallbackReceived(bool success, const std::string& clientId, const std::string& data);

    bool IsListeningSignalR();
    void AttachListener();
    void DetachListener();
    const std::string& EventName() const { return eventName; }

protected:
    SignalRStringRequestBase(const Hushling::NetworkBackend::EndpointSpec& spec, Fields fields, std::string eventName,
                             SignalRCallback signalRCallback);

private:
    std::string eventName;
    SignalRCallback signalRCallback;
    std::shared_ptr<SignalRListenerString> listener;
    // Set while the listener may call back; the listener holds the request weakly through it.
    std::shared_ptr<std::weak_ptr<SignalRStringRequestBase>> self;
};

}  // namespace Korvel::Generic::NetworkBackend

namespace Korvel::Hushling::NetworkBackend {

// GET <base>/api/Room/queue?PlayerId=..&MapId=..: the HTTP answer's Data is the number of players queued ahead;
// the room id comes as the hub's "MATCH_MAKING" message.
class QueueMatchBackendRequest final : public Generic::NetworkBackend::SignalRStringRequestBase {
public:
    using Answer = Generic::NetworkBackend::EventResponseModel<int>;
    using Callback = std::function<void(bool success, const Answer* answer)>;

    QueueMatchBackendRequest(const std::string& playerId, const std::string& mapId, Callback callback,
                             SignalRCallback signalRCallback);

    bool TryCreateResponse(const Platform::Http::HttpResponse& response,
                           std::unique_ptr<Generic::NetworkBackend::BaseResponseModel>& answer) override;
};

}  // namespace Korvel::Hushling::NetworkBackend
