/*
 * Declares the remote-configuration types by name, for headers that need only pointers or
 * references.
 */
#pragma once

namespace Korvel::Platform::RemoteConfig {
class IRemoteConfigClient;
class IInternetProbe;
class LocalRemoteConfigClient;
class HttpInternetProbe;
class FakeRemoteConfigClient;
class FakeInternetProbe;
struct ConfigInfo;
}  // namespace Korvel::Platform::RemoteConfig
