// The audio engine: resolves asset names, records what the game asked for and forwards to the
// backend (silent until the SDL backend installs itself).
#include "engine/services/Audio.h"

#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"

namespace engine {

// Only the flag changes, so isMusicPlaying() stays true from here until stopMusic(), even for a
// track that does not loop.
void SilentAudioBackend::playMusic(const std::string&, bool) { musicPlaying_ = true; }
void SilentAudioBackend::stopMusic() { musicPlaying_ = false; }
bool SilentAudioBackend::isMusicPlaying() const { return musicPlaying_; }
// Ids start at 1, which leaves 0 free for Audio::playEffect() to report a missing file.
unsigned SilentAudioBackend::playEffect(const std::string&, bool, float, float, float) {
    return nextEffectId_++;
}
void SilentAudioBackend::stopAllEffects() {}
void SilentAudioBackend::preloadEffect(const std::string&) {}
void SilentAudioBackend::pause() {}
void SilentAudioBackend::resume() {}

namespace {
// The full path of a sound, or "" (logged) when no such file exists.
std::string soundPath(const std::string& name) {
    std::string path = FileUtils::fullPathForFilename(name);
    // fullPathForFilename() accepts anything that exists, a directory included; isFileExist() adds
    // the demand for a regular file.
    if (path.empty() || !FileUtils::isFileExist(path)) {
        engine::log("Audio: sound file not found: %s", name.c_str());
        return "";
    }
    return path;
}
}  // namespace

Audio& Audio::shared() {
    static Audio audio;
    return audio;
}

Audio::Audio() : backend_(std::make_unique<SilentAudioBackend>()) {}
Audio::~Audio() = default;

void Audio::playBackgroundMusic(const std::string& name, bool loop) {
    // Recorded before the lookup, so currentMusic() gives the requested name even when its file is
    // missing.
    currentMusic_ = name;
    std::string path = soundPath(name);
    if (path.empty()) {
        // A missing track still ends the previous one, which would otherwise play on under the new
        // name.
        backend_->stopMusic();
        return;
    }
    backend_->playMusic(path, loop);
}

void Audio::stopBackgroundMusic() {
    currentMusic_.clear();
    backend_->stopMusic();
}

bool Audio::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }

unsigned Audio::playEffect(const std::string& name, bool loop, float pitch, float pan, float gain) {
    // Name and count are updated before the lookup, so a request for a missing sound counts too.
    lastEffect_ = name;
    ++effectsPlayed_;
    std::string path = soundPath(name);
    if (path.empty()) return 0;
    return backend_->playEffect(path, loop, pitch, pan, gain);
}

void Audio::stopAllEffects() { backend_->stopAllEffects(); }

void Audio::preloadEffect(const std::string& name) {
    std::string path = soundPath(name);
    if (!path.empty()) backend_->preloadEffect(path);
}

void Audio::pause() { backend_->pause(); }
void Audio::resume() { backend_->resume(); }

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    // backend_ is never left null, which is why the other methods use it unchecked. The old
    // backend is destroyed here, so references from backend() end with it, and music is not
    // restarted on the new one.
    backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

AudioBackend& Audio::backend() { return *backend_; }

const std::string& Audio::lastEffect() const { return lastEffect_; }
const std::string& Audio::currentMusic() const { return currentMusic_; }
unsigned Audio::effectsPlayed() const { return effectsPlayed_; }

}  // namespace engine
