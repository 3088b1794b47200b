// The SDL_mixer audio backend: effects on mixing channels, one music stream, MP3 and WAV files.
// installSdlAudio() puts it behind engine::Audio, or leaves the silent backend in place (and says
// so once in the log) when the machine has no usable audio device.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/services/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    // Opens the audio device; nullptr (with the reason in `error`) when there is none.
    static std::unique_ptr<SdlAudioBackend> open(std::string* error = nullptr);
    ~SdlAudioBackend() override;

    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& fullPath) override;
    void pause() override;
    void resume() override;

    // Mixing channels playing an effect right now (tests and diagnostics).
    int playingEffects() const;

private:
    SdlAudioBackend() = default;
    Mix_Chunk* chunk(const std::string& fullPath);

    std::map<std::string, Mix_Chunk*> chunks_;  // decoded once, kept until the backend closes
    Mix_Music* music_ = nullptr;
    unsigned nextEffectId_ = 1;
    bool pitchWarned_ = false;
};

// Installs the SDL backend into Audio::shared(); returns false (silent backend kept, one log line
// per process) when no audio device can be opened.
bool installSdlAudio();

}  // namespace engine
