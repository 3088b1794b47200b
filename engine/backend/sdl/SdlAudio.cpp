// The SDL_mixer audio backend. Pitch is not something SDL_mixer can change: effects always play
// at pitch 1 (the game asks for nothing else); pan and gain map to channel panning and volume.
#include "engine/backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {
namespace {
// Limits how many effects can sound at once. Music has its own stream and takes none of these
// channels.
constexpr int kMixingChannels = 16;
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string* error) {
    auto fail = [&](const char* step) -> std::unique_ptr<SdlAudioBackend> {
        if (error) *error = std::string(step) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("SDL audio");
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The message is built before the teardown, because the calls below may change SDL's error
        // text.
        auto result = fail("Mix_OpenAudio");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return result;
    }
    Mix_AllocateChannels(kMixingChannels);
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend());
}

// Playback stops before the chunks and music are freed, and both are freed while the mixer is
// still open.
SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, loaded] : chunks_) Mix_FreeChunk(loaded);
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Returns the cached sound, decoding it on first use. The map keeps ownership, so callers must not
// free the result. A failure is not cached: the next call for that path tries again and logs
// again.
Mix_Chunk* SdlAudioBackend::chunk(const std::string& fullPath) {
    auto found = chunks_.find(fullPath);
    if (found != chunks_.end()) return found->second;
    Mix_Chunk* loaded = Mix_LoadWAV(fullPath.c_str());
    if (!loaded) {
        engine::log("Audio: cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
        return nullptr;
    }
    chunks_[fullPath] = loaded;
    return loaded;
}

void SdlAudioBackend::playMusic(const std::string& fullPath, bool loop) {
    if (music_) {
        Mix_FreeMusic(music_);  // halts it first
        music_ = nullptr;
    }
    // The old track is already gone here, so a failed load leaves silence and a null music_.
    music_ = Mix_LoadMUS(fullPath.c_str());
    if (!music_) {
        engine::log("Audio: cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
        return;
    }
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        engine::log("Audio: cannot play %s: %s", fullPath.c_str(), Mix_GetError());
    }
}

void SdlAudioBackend::stopMusic() {
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
}

// Paused music still counts as playing, since Mix_PlayingMusic ignores the pause state.
bool SdlAudioBackend::isMusicPlaying() const { return music_ && Mix_PlayingMusic() != 0; }

// Returns an id counted up from 1, not the channel number; 0 means nothing was started.
unsigned SdlAudioBackend::playEffect(const std::string& fullPath, bool loop, float pitch, float pan,
                                     float gain) {
    Mix_Chunk* loaded = chunk(fullPath);
    if (!loaded) return 0;
    if (std::fabs(pitch - 1.0f) > 1e-3f && !pitchWarned_) {
        engine::log("Audio: pitch changes are not supported; playing at pitch 1");
        pitchWarned_ = true;
    }
    // The last argument counts repeats, so 0 plays once, whereas Mix_PlayMusic takes 1 for that.
    int channel = Mix_PlayChannel(-1, loaded, loop ? -1 : 0);
    if (channel < 0) return 0;  // every channel busy
    // A channel keeps its volume from the previous effect, so it is set on every play. Gain 0.5
    // gives 64 of 128.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    // The side panned towards stays at 255 and only the other fades: pan 0.5 gives left 128, right
    // 255; pan -1 gives 255 and 0.
    float clampedPan = std::clamp(pan, -1.0f, 1.0f);
    Uint8 left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - clampedPan)));
    Uint8 right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + clampedPan)));
    Mix_SetPanning(channel, left, right);
    return nextEffectId_++;
}

void SdlAudioBackend::stopAllEffects() { Mix_HaltChannel(-1); }

// Fills the cache so that a later playEffect need not decode; a failure is only logged.
void SdlAudioBackend::preloadEffect(const std::string& fullPath) { chunk(fullPath); }

void SdlAudioBackend::pause() {
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void SdlAudioBackend::resume() {
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

int SdlAudioBackend::playingEffects() const { return Mix_Playing(-1); }

bool installSdlAudio() {
    std::string error;
    auto backend = SdlAudioBackend::open(&error);
    if (!backend) {
        static std::atomic<bool> said{false};
        // exchange() returns the earlier value, so only the first failure logs.
        if (!said.exchange(true)) engine::log("Audio: no audio device (%s); sound is off", error.c_str());
        return false;
    }
    Audio::shared().setBackend(std::move(backend));
    return true;
}

}  // namespace engine
