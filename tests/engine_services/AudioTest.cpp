// engine::Audio: names resolved through the search paths, what the game asked recorded for tests,
// a missing file logged once and played nowhere.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/services/Audio.h"
#include "engine/services/FileUtils.h"
#include "tests/support/TempDir.h"

namespace {

// Records the full paths the engine hands to the backend.
class RecordingBackend : public engine::SilentAudioBackend {
public:
    // The list belongs to the fixture, so it can still be read after the backend that fills it has
    // been replaced and destroyed.
    explicit RecordingBackend(std::vector<std::string>& calls) : calls_(calls) {}
    void playMusic(const std::string& fullPath, bool loop) override {
        calls_.push_back("music " + fullPath + (loop ? " loop" : " once"));
        // Passing the call on lets the silent base keep its playing state, which
        // isBackgroundMusicPlaying is later checked against.
        SilentAudioBackend::playMusic(fullPath, loop);
    }
    unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) override {
        calls_.push_back("effect " + fullPath);
        // The base supplies the effect id; the tests rely on it being non-zero for a sound that
        // was started.
        return SilentAudioBackend::playEffect(fullPath, loop, pitch, pan, gain);
    }

private:
    std::vector<std::string>& calls_;
};

class AudioTest : public ::testing::Test {
protected:
    // The files are really written, because a name only resolves if a file is found under a search
    // path. click and theme keep the full paths to compare with.
    void SetUp() override {
        click = dir.write("assets/Sound/action_click.mp3", "mp3");
        theme = dir.write("assets/Sound/bg.mp3", "mp3");
        engine::FileUtils::setSearchPaths({dir / "assets"});
        audio.setBackend(std::make_unique<RecordingBackend>(calls));
    }
    // Search paths are shared by the whole process and would otherwise point later tests at a
    // deleted folder.
    void TearDown() override { engine::FileUtils::setSearchPaths({}); }

    testsupport::TempDir dir;
    std::string click, theme;
    // Declared before audio, so it is destroyed after the backend that refers to it.
    std::vector<std::string> calls;
    engine::Audio audio;
};

TEST_F(AudioTest, ForwardsResolvedPathsAndRecordsWhatWasAsked) {
    EXPECT_NE(audio.playEffect("Sound/action_click.mp3"), 0u);
    audio.playBackgroundMusic("Sound/bg.mp3", false);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.lastEffect(), "Sound/action_click.mp3");
    EXPECT_EQ(audio.currentMusic(), "Sound/bg.mp3");
    EXPECT_EQ(audio.effectsPlayed(), 1u);
    // The backend sees full paths in call order, while lastEffect and currentMusic keep the short
    // names the caller used.
    EXPECT_EQ(calls, (std::vector<std::string>{"effect " + click, "music " + theme + " once"}));

    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.currentMusic(), "");
}

TEST_F(AudioTest, AMissingFileLogsOneLineAndPlaysNothing) {
    engine::LogCapture capture;
    EXPECT_EQ(audio.playEffect("Sound/none.mp3"), 0u);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("Sound/none.mp3"));
    // The lookup fails before the backend is reached, so 0 here means that nothing was started.
    EXPECT_TRUE(calls.empty());
    // Still counted as asked: tests of the game see the request.
    EXPECT_EQ(audio.lastEffect(), "Sound/none.mp3");
    EXPECT_EQ(audio.effectsPlayed(), 1u);
}

TEST_F(AudioTest, NullBackendRestoresTheSilentOne) {
    audio.setBackend(nullptr);
    EXPECT_NE(audio.playEffect("Sound/action_click.mp3"), 0u);
    // The non-zero id shows a backend is still there, and the empty list shows it is no longer the
    // recorder.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine::Audio::shared().backend().isMusicPlaying(), false);
}

}  // namespace
