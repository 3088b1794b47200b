// The audio engine: one background music stream and sound effects. The implementation is chosen
// by the backend: silent (tests, headless, machines without an audio device) or SDL_mixer.
#pragma once
#include <memory>
#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    // Returns an effect id (0 when nothing plays).
    virtual unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan,
                                float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& fullPath) = 0;
    virtual void pause() = 0;   // going to the background
    virtual void resume() = 0;  // back to the foreground
};

// Plays nothing; remembers whether music was started so that isMusicPlaying() answers sensibly.
class SilentAudioBackend : public AudioBackend {
public:
    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& fullPath) override;
    void pause() override;
    void resume() override;

private:
    bool musicPlaying_ = false;
    unsigned nextEffectId_ = 1;
};

class Audio {
public:
    static Audio& shared();

    // Names are asset names resolved through FileUtils; a missing file logs and plays nothing.
    void playBackgroundMusic(const std::string& name, bool loop = true);
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    unsigned playEffect(const std::string& name, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopAllEffects();
    void preloadEffect(const std::string& name);
    void pause();
    void resume();

    // The backend in use; the silent one until a backend installs another (nullptr restores it).
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend();

    // What was asked of the engine, newest last (tests read it; kept for the silent backend too).
    const std::string& lastEffect() const;
    const std::string& currentMusic() const;
    unsigned effectsPlayed() const;

    Audio();
    ~Audio();

private:
    std::unique_ptr<AudioBackend> backend_;
    std::string lastEffect_;
    std::string currentMusic_;
    unsigned effectsPlayed_ = 0;
};

}  // namespace engine
