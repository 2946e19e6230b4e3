/*
 * Time, randomness, logging and secret digests for the endpoints all come from one
 * BackendSettings. A clock set there replaces system time for seconds and milliseconds alike, and
 * a seed there makes the random sequence repeatable. Log calls the logger under a mutex, so lines
 * from several threads do not overlap.
 */
#include "services/backend/BackendContext.h"

#include <chrono>

#include "services/backend/Secrets.h"

namespace Korvel::Services::Backend {

int64_t UnixSeconds(const BackendSettings& settings) {
    if (settings.clock) {
        return settings.clock();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t BackendContext::NowSeconds() const {
    return UnixSeconds(settings);
}

int64_t BackendContext::NowMillis() const {
    if (settings.clock) {
        // The settings' clock counts whole seconds: 1700 becomes 1700000.
        return settings.clock() * 1000;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SeedRandom(BackendContext& context) {
    if (context.settings.randomSeed) {
        context.random.seed(*context.settings.randomSeed);
    } else {
        std::random_device device;
        // One draw fills the upper 32 bits of the seed, the other the lower.
        context.random.seed((static_cast<uint64_t>(device()) << 32) ^ device());
    }
}

void BackendContext::Log(BackendLogLevel level, std::string_view line) const {
    if (Logs(level)) {
        std::lock_guard lock(logMutex);
        settings.logger(level, line);
    }
}

void DigestSecrets(BackendContext& context) {
    context.credentialDigest = Secrets::Sha256(context.settings.credential);
    context.usernameDigest = Secrets::Sha256(context.settings.username);
    context.passwordDigest = Secrets::Sha256(context.settings.accessPassword);
}

}  // namespace Korvel::Services::Backend
