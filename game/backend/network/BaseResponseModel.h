#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Generic::NetworkBackend {

// What every backend answer model carries: the client id, read and written.
class IResponseModel {
public:
    virtual ~IResponseModel() = default;
    virtual int GetClientId() const = 0;
    virtual void SetClientId(int value) = 0;
};

// The envelope every backend answer is: the outcome of the request and, in EventResponseModel<T>, the endpoint's
// payload under "Data". Read with the backend codec (names matched without regard to case, unknown members
// ignored, absent members keep the values below). Strings the backend may send as null are optional. Callers read
// IsSuccess, Error, ErrorCode and the payload; the rest is carried, not interpreted.
class BaseResponseModel : public IResponseModel {
public:
    int ClientId = 0;
    std::optional<std::string> Action;
    int64_t ServerTime = 0;
    nlohmann::ordered_json Result;  // any JSON value
    std::vector<std::string> SupportedClients;
    // The backend processed the request.
    bool IsSuccess = false;
    std::optional<std::string> Error;
    // A seven-digit error code when the backend refused; "1000007": this client version is no longer supported.
    std::optional<std::string> ErrorCode;

    int GetClientId() const override { return ClientId; }
    void SetClientId(int value) override { ClientId = value; }

    template <class V>
    void Members(V& v) {
        v("ClientId", ClientId);
        v("action", Action);
        v("server_time", ServerTime);
        v("result", Result);
        v("supported_clients", SupportedClients);
        v("IsSuccess", IsSuccess);
        v("Error", Error);
        v("ErrorCode", ErrorCode);
    }
};

// The typed envelope every request reads. Data is none when the answer has no payload (absent or null).
template <class T>
class EventResponseModel : public BaseResponseModel {
public:
    std::optional<std::string> Name;
    std::optional<T> Data;

    template <class V>
    void Members(V& v) {
        BaseResponseModel::Members(v);
        v("Name", Name);
        v("Data", Data);
    }
};

// An envelope with a greeting; no request answers with it.
class WelcomeResponseModel : public BaseResponseModel {
public:
    std::optional<std::string> ActionName;
    std::optional<std::string> Welcome;

    template <class V>
    void Members(V& v) {
        BaseResponseModel::Members(v);
        v("ActionName", ActionName);
        v("welcome", Welcome);
    }
};

}  // namespace Korvel::Generic::NetworkBackend
