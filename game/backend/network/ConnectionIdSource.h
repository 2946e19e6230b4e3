#pragma once

#include <functional>
#include <string>

namespace Korvel::Generic::NetworkBackend {

// Where the requests that identify the client get the push hub's connection id. GetConnectionId calls `listener`
// once, on the main thread, when an id is known (at once when it already is); a listener is keyed by its `owner`,
// and CancelGetConnectionId withdraws the owner's listener so it is never called. A new GetConnectionId of the
// same owner replaces its listener. The push-hub client implements it and hands it to the manager.
class IConnectionIdSource {
public:
    using Listener = std::function<void(const std::string& connectionId)>;

    virtual ~IConnectionIdSource() = default;
    virtual void GetConnectionId(const void* owner, Listener listener) = 0;
    virtual void CancelGetConnectionId(const void* owner) = 0;
};

}  // namespace Korvel::Generic::NetworkBackend
