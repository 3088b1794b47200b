// The SDL_mixer backend under SDL_AUDIODRIVER=dummy: an MP3 made here with lame from a generated
// WAV decodes and plays to its end, as an effect and as music; without a device the engine stays
// silent and says so once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/backend/sdl/SdlAudio.h"
#include "engine/base/Log.h"
#include "engine/services/FileUtils.h"
#include "tests/support/TempDir.h"

namespace {

// 16-bit mono PCM sine wave.
std::string sineWav(double seconds, int rate = 44100) {
    // 0.3 s at 44,100 Hz gives 13,230 samples, so 26,460 bytes of data.
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        // WAV samples are little-endian: the low byte goes first, whatever the machine's own byte
        // order.
        data.push_back(static_cast<char>(value & 0xff));
        data.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The 36 counts the header bytes after the RIFF size field: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data chunk's header. The fmt fields must stay in this order: PCM, one channel,
    // rate, bytes per second, bytes per frame, bits per sample.
    return "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(data.size()) + data;
}

// Polls about every 10 ms until the condition holds or the time is up. The condition is tested
// before the clock, so one that already holds returns true without sleeping.
template <typename Condition>
bool waitFor(Condition done, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Gives each test its own directory with a freshly encoded 0.3 s MP3. A skip or a fatal failure in
// SetUp keeps the test body from running, so the bodies can rely on the file being there.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shell returns non-zero when it finds no lame; the redirection keeps its output out
        // of the test log.
        if (std::system("command -v lame >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "lame is not installed: cannot make the MP3 this test plays (install it with "
                            "scripts/setup)";
        }
        std::string wav = dir.write("click.wav", sineWav(0.3));
        mp3 = dir / "Sound/click.mp3";
        // The folder must exist before lame runs, because lame writes its output straight into it.
        std::filesystem::create_directories(dir / "Sound");
        // The single quotes keep a path with spaces together as one argument.
        std::string command = "lame --quiet '" + wav + "' '" + mp3 + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(std::filesystem::file_size(mp3) > 0);
    }

    testsupport::TempDir dir;
    std::string mp3;
};

TEST_F(SdlAudioTest, PlaysAnMp3EffectToItsEnd) {
    std::string error;
    auto backend = engine::SdlAudioBackend::open(&error);
    ASSERT_TRUE(backend) << error;
    // The capture starts before the preload, so a decoding error logged during it is seen.
    engine::LogCapture capture;
    backend->preloadEffect(mp3);
    EXPECT_FALSE(capture.contains("cannot decode")) << "MP3 decoding";
    unsigned id = backend->playEffect(mp3, false, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(backend->playingEffects(), 1);
    // The dummy driver consumes audio in real time: 0.3 s of sound ends well within 5 s.
    EXPECT_TRUE(waitFor([&] { return backend->playingEffects() == 0; }, 5000));
    // A second play of the same file gets a new id, so the id of the finished sound does not stand
    // for the new one.
    EXPECT_NE(backend->playEffect(mp3, false, 1.0f, 0.0f, 1.0f), id);
    backend->stopAllEffects();
    EXPECT_EQ(backend->playingEffects(), 0);
}

TEST_F(SdlAudioTest, PlaysMp3MusicOnceWithoutLoop) {
    auto backend = engine::SdlAudioBackend::open();
    ASSERT_TRUE(backend);
    backend->playMusic(mp3, false);
    EXPECT_TRUE(backend->isMusicPlaying());
    EXPECT_TRUE(waitFor([&] { return !backend->isMusicPlaying(); }, 5000));

    backend->playMusic(mp3, true);
    // Without the loop the music would have ended after about 300 ms, so still playing at 600 ms
    // shows that it started again.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // twice the sound's length
    EXPECT_TRUE(backend->isMusicPlaying()) << "looping music stopped";
    backend->stopMusic();
    EXPECT_FALSE(backend->isMusicPlaying());
}

TEST_F(SdlAudioTest, AFileThatIsNoSoundPlaysNothingAndLogs) {
    auto backend = engine::SdlAudioBackend::open();
    ASSERT_TRUE(backend);
    std::string bogus = dir.write("Sound/bogus.mp3", "definitely not audio");
    engine::LogCapture capture;
    // An id of 0 means that nothing was started. Music has no id to check, so below the playing
    // state is asked instead.
    EXPECT_EQ(backend->playEffect(bogus, false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_TRUE(capture.contains("cannot decode"));
    backend->playMusic(bogus, false);
    EXPECT_FALSE(backend->isMusicPlaying());
}

TEST_F(SdlAudioTest, EngineAudioPlaysThroughTheInstalledBackend) {
    // The effect is played by a relative name further down, which is found through this search
    // path.
    engine::FileUtils::setSearchPaths({dir.path()});
    ASSERT_TRUE(engine::installSdlAudio());
    // The cast proves that the shared audio object now holds the SDL backend. The pointer is
    // borrowed and must not be used once the backend is replaced below.
    auto* backend = dynamic_cast<engine::SdlAudioBackend*>(&engine::Audio::shared().backend());
    ASSERT_NE(backend, nullptr);
    EXPECT_NE(engine::Audio::shared().playEffect("Sound/click.mp3"), 0u);
    EXPECT_EQ(backend->playingEffects(), 1);
    engine::Audio::shared().setBackend(nullptr);  // closes the device
    // Search paths are shared by the whole process, so they are emptied again for the tests that
    // follow.
    engine::FileUtils::setSearchPaths({});
}

// Does not use the fixture, since no MP3 is needed; it therefore runs without lame too.
TEST(SdlAudioWithoutDevice, EngineStaysSilentAndSaysSoOnce) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // The value is copied before the variable is changed, because setenv may invalidate the
    // pointer that getenv returned. Afterwards that pointer only tells whether the variable was
    // set at all.
    std::string previous = saved ? saved : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::LogCapture capture;
    EXPECT_FALSE(engine::installSdlAudio());
    EXPECT_FALSE(engine::installSdlAudio());
    int lines = 0;
    // Each matching line adds 1. Two failed installs must still give a single line.
    for (const auto& line : capture.lines()) lines += line.find("no audio device") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_NE(dynamic_cast<engine::SilentAudioBackend*>(&engine::Audio::shared().backend()), nullptr);
    if (saved)
        ::setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
