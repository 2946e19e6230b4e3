/*
 * Resamples the clip stretch of each voice and adds it to an output buffer. PlayedClipSeconds
 * recovers how much clip time a slice covered from its two head positions, MixVoices turns that
 * into a number of output frames and a step in clip frames, and MixOne runs the sample loop.
 * Nothing is kept between calls: every slice starts again from the positions in its VoiceMix.
 */
#include "platform/audio/VoiceMixer.h"

#include <cmath>
#include <cstdint>

#include "platform/audio/AudioClip.h"

namespace Korvel::Platform::Audio {

double PlayedClipSeconds(const VoiceMix& v) {
    if (v.clip == nullptr)
        return 0.0;
    const double length = v.clip->length();
    if (v.pitch >= 0) {
        // From the start to the clip's end, then from 0 to the new head: in a 2 s clip, 1.8 to 0.3
        // is 0.2 + 0.3 = 0.5 s.
        if (v.wrapped)
            return (length - v.from) + v.to;
        // Without a wrap, a head behind its start means the voice ran off the end and stopped (its head reset).
        return v.to >= v.from ? v.to - v.from : length - v.from;
    }
    // The mirror case, down to 0 and on from the end: 0.3 to 1.8 in a 2 s clip is 0.3 + 0.2 = 0.5
    // s.
    if (v.wrapped)
        return v.from + (length - v.to);
    return v.to <= v.from ? v.from - v.to : v.from;
}

namespace {

// One voice into `count` output frames of OutChannels (1 or 2). A clip frame is `stride` samples; a stereo clip
// plays its first two.
template <int OutChannels, bool StereoClip>
void MixOne(const float* data, int stride, int64_t clipFrames, double head, double step, bool wrapped, float gain,
            int64_t count, float* out) {
    const double end = static_cast<double>(clipFrames);
    for (int64_t i = 0; i < count; ++i) {
        // The head is not negative here, so the cast rounds down and t below is the fraction
        // between two clip frames.
        const int64_t at = static_cast<int64_t>(head);
        // The last frame has no successor. A wrapped voice blends it into frame 0 to join the
        // loop, while others hold it rather than read past the data.
        const int64_t next = at + 1 < clipFrames ? at + 1 : (wrapped ? 0 : at);
        const float t = static_cast<float>(head - static_cast<double>(at));
        const float* a = data + at * stride;
        const float* b = data + next * stride;
        const float left = a[0] + (b[0] - a[0]) * t;
        const float right = StereoClip ? a[1] + (b[1] - a[1]) * t : left;
        float* frame = out + i * OutChannels;
        if constexpr (OutChannels == 1) {
            frame[0] += (StereoClip ? 0.5f * (left + right) : left) * gain;
        } else {
            frame[0] += left * gain;
            frame[1] += right * gain;
        }
        // Round the clip's end (looping voices go round; the rest stop before their count runs past it).
        head += step;
        if (head >= end)
            head -= end;
        else if (head < 0)
            head += end;
    }
}

}  // namespace

void MixVoices(std::span<const VoiceMix> voices, int sampleRate, int channels, std::span<float> out) {
    if (sampleRate <= 0 || (channels != 1 && channels != 2))
        return;
    // Whole frames only; a leftover sample at the end of the buffer is not touched.
    const int64_t frames = static_cast<int64_t>(out.size()) / channels;
    for (const VoiceMix& v : voices) {
        const AudioClip* clip = v.clip;
        // A pitch of 0 must be skipped, because the frame count below divides by it.
        if (clip == nullptr || v.gain <= 0.0f || v.pitch == 0.0f || clip->samples() <= 0 || clip->frequency() <= 0)
            continue;
        const double played = PlayedClipSeconds(v);
        if (played <= 0.0)
            continue;
        // Clip frames per output frame, negative for backward play: a 44100 Hz clip at pitch 2
        // into 48000 Hz steps by 1.8375.
        const double step = static_cast<double>(v.pitch) * clip->frequency() / sampleRate;
        // Rounded up so that a last partial frame still sounds, and limited to the buffer. Half a
        // second of clip at pitch 2 and 48000 Hz needs 12000 frames.
        const int64_t count =
            std::min<int64_t>(frames, static_cast<int64_t>(std::ceil(played * sampleRate / std::fabs(v.pitch))));
        const int64_t clipFrames = clip->samples();
        // Folds the start into the clip's frame range, since MixOne uses the head as an index
        // without checking it first.
        double head = std::fmod(v.from * clip->frequency(), static_cast<double>(clipFrames));
        if (head < 0)
            head += static_cast<double>(clipFrames);
        const float* data = clip->data().data();
        const int stride = clip->channels();
        // The channel layout is chosen once per voice as template arguments, which keeps those
        // tests out of the sample loop.
        const bool stereo = stride >= 2;
        if (channels == 1 && stereo)
            MixOne<1, true>(data, stride, clipFrames, head, step, v.wrapped, v.gain, count, out.data());
        else if (channels == 1)
            MixOne<1, false>(data, stride, clipFrames, head, step, v.wrapped, v.gain, count, out.data());
        else if (stereo)
            MixOne<2, true>(data, stride, clipFrames, head, step, v.wrapped, v.gain, count, out.data());
        else
            MixOne<2, false>(data, stride, clipFrames, head, step, v.wrapped, v.gain, count, out.data());
    }
}

}  // namespace Korvel::Platform::Audio
