/*
 * Turns each frame's elapsed time into a slice of mixed samples and pushes it to SDL's queue, from
 * which the device plays. Opening settles the rate and channel count that later mixing uses, and a
 * fractional frame count carries over between slices so that rounding does not drift.
 */
#include "platform/window/SdlAudioOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/audio/VoiceMixer.h"

namespace Korvel::Platform::Window {

std::shared_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string& error) {
    // Keeps SDL from catching SIGINT and SIGTERM itself; the hint counts only if set before SDL
    // starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio did not start: ") + SDL_GetError();
        return nullptr;
    }
    // SDL's stand-in drivers play to nowhere (or to a file): only when asked for by name do they count.
    const std::string driver = SDL_GetCurrentAudioDriver() != nullptr ? SDL_GetCurrentAudioDriver() : "";
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if ((driver == "dummy" || driver == "disk") && (asked == nullptr || driver != asked)) {
        error = "no audio device (SDL found only its '" + driver + "' driver)";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request; SDL converts format and channel count itself, so
    // mixing in float stays valid.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::shared_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    out->device = id;
    out->rate = have.freq;
    out->channels = have.channels;
    // SDL opens devices paused.
    SDL_PauseAudioDevice(id, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioOutput::Render(double seconds, std::span<const Audio::VoiceMix> voices) {
    // Written as a negation so that NaN is refused too.
    if (device == 0 || !(seconds > 0))
        return;
    // At 48000 Hz, 0.0101 s is 484.8 frames: 484 are mixed now, and 0.8 makes the next equal slice
    // 485.
    carry += seconds * rate;
    size_t frames = static_cast<size_t>(carry);
    carry -= static_cast<double>(frames);
    if (frames == 0)
        return;
    scratch.assign(frames * static_cast<size_t>(channels), 0.0f);
    Audio::MixVoices(voices, rate, channels, scratch);
    for (float& s : scratch)
        s = std::clamp(s, -1.0f, 1.0f);
    const Uint32 bytes = static_cast<Uint32>(scratch.size() * sizeof(float));
    // At 48000 Hz stereo the limit is 12000 frames * 2 * 4 = 96000 bytes.
    const Uint32 limit = static_cast<Uint32>(rate / 4) * static_cast<Uint32>(channels) * sizeof(float);
    if (SDL_GetQueuedAudioSize(device) + bytes > limit)
        return;
    SDL_QueueAudio(device, scratch.data(), bytes);
}

void SdlAudioOutput::Drain(double timeoutSeconds) {
    Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(timeoutSeconds * 1000);
    while (device != 0 && SDL_GetQueuedAudioSize(device) > 0 && SDL_GetTicks64() < until)
        SDL_Delay(5);
}

}  // namespace Korvel::Platform::Window
