#pragma once

// Forward declarations of the audio layer, for headers that only name its types.
namespace Korvel::Platform::Audio {

class AudioClip;
struct WavFormat;
enum class RolloffMode;
class RolloffCurve;
class AudioMixer;
class AudioMixerGroup;
enum class VoiceState;
class Voice;
class AudioSource;
class AudioListener;
class AudioOutput;
struct VoiceMix;
class AudioEngine;

}  // namespace Korvel::Platform::Audio
