#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/utilities/LogChannel.h"

namespace Korvel::Hushling::GameEnvironment {

// Where the local service stack listens when nothing else is configured: the embedded default of the game. The
// backend serves plain HTTP on the loopback address only, and the push hub shares its port.
namespace LocalDeployment {
inline constexpr std::string_view kHost = "127.0.0.1";
inline constexpr std::string_view kBackendPort = "44345";
inline constexpr std::string_view kHubName = "LiveHub";
inline constexpr std::string_view kLocalizationUrl = "http://127.0.0.1:44345/files/localization.json";
}  // namespace LocalDeployment

// The environment record of one app version, as the remote configuration delivers it (snake_case JSON through the
// game-data codec). A record starts with the defaults below; members present in the JSON overwrite them, absent
// ones keep them, unknown ones are ignored. Optional strings are the members that hold no text until the JSON
// gives one ("api": null reads as none). Readers never change a record they were given.
struct GameEnvironmentConfig {
    bool IsVersionSupported = false;
    bool IsBypassMaintenance = false;
    // Scheme of both derived addresses: "https://" when true.
    bool IsSSL = false;
    std::optional<std::string> TCP;      // read, unused
    std::optional<std::string> TCPPort;  // read, unused
    // The backend API's host and port (text); the local stack by default.
    std::optional<std::string> API{std::string(LocalDeployment::kHost)};
    std::optional<std::string> APIPort{std::string(LocalDeployment::kBackendPort)};
    // The push hub's host, port (text) and path.
    std::optional<std::string> SignalR{std::string(LocalDeployment::kHost)};
    std::optional<std::string> SignalRPort{std::string(LocalDeployment::kBackendPort)};
    std::optional<std::string> SignalRHubName{std::string(LocalDeployment::kHubName)};
    std::string LocalizationVersion = "1.0.0.0";
    std::string LocalizationUrl{LocalDeployment::kLocalizationUrl};
    std::optional<std::string> GameDataVersion;
    std::optional<std::string> GameDataUrl;
    // Backend requests: whole-request and connect time-outs in seconds, retries of a GET.
    int RequestTimeOutSec = 60;
    int ConnectionTimeOutSec = 20;
    int MaxRetriesGetRequest = 1;
    // A master server's literal IP address, or "dev", "staging" or "production".
    std::string PhotonEnvironmentServer = "dev";
    int PhotonEnvironmentPort = 5055;
    // Absent: the room-service client keeps its own default.
    std::optional<int> PhotonDisconnectTimeout;
    int PhotonKeepAliveInBackground = 60;  // seconds
    float GameDataSize = 1.0f;             // read, unused
    float GameLocalizationSize = 0.7f;     // read, unused
    // Comma-separated log channel names for DebugLogHelper::SetAcceptableChannel.
    std::optional<std::string> LogChannelAllowed;

    // The channel on which the address builders report.
    static const Utilities::LogChannel& SystemLogChannel() { return Utilities::LogChannel::StagingAndDevelopment; }

    // scheme + API + ":" + APIPort, no trailing slash; nullopt (and an error line) when either is missing or empty.
    std::optional<std::string> GetBackendAPIUri() const;
    // scheme + SignalR + ":" + SignalRPort + "/" + SignalRHubName; nullopt (and an error line) when one is missing
    // or empty.
    std::optional<std::string> GetSignalRHubUri() const;

    // A supported record for a local stack whose backend listens on 127.0.0.1:`backendPort` (the stack started
    // in-process, tests, tools).
    static GameEnvironmentConfig ForLocalStack(uint16_t backendPort);

    template <class V>
    void Members(V& v) {
        v("is_version_supported", IsVersionSupported);
        v("is_bypass_maintenance", IsBypassMaintenance);
        v("is_ssl", IsSSL);
        v("tcp", TCP);
        v("tcp_port", TCPPort);
        v("api", API);
        v("api_port", APIPort);
        v("signalr", SignalR);
        v("signalr_port", SignalRPort);
        v("signalr_hub_name", SignalRHubName);
        v("localization_version", LocalizationVersion);
        v("localization_url", LocalizationUrl);
        v("game_data_version", GameDataVersion);
        v("game_data_url", GameDataUrl);
        v("request_time_out_sec", RequestTimeOutSec);
        v("connection_time_out_sec", ConnectionTimeOutSec);
        v("max_retries_get_request", MaxRetriesGetRequest);
        v("photon_environment_server", PhotonEnvironmentServer);
        v("photon_environment_port", PhotonEnvironmentPort);
        v("photon_disconnect_timeout", PhotonDisconnectTimeout);
        v("photon_keep_alive_bg_sec", PhotonKeepAliveInBackground);
        v("game_data_size", GameDataSize);
        v("game_localization_size", GameLocalizationSize);
        v("log_channel", LogChannelAllowed);
    }
};

}  // namespace Korvel::Hushling::GameEnvironment
