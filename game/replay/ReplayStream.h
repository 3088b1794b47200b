// ReplayStream: everything that decides what happens on the board of one game, as the game scene
// recorded it while a person (or the bot) played: the shared seed, the device's random generator's
// state for the game, the powerup stock at the start, each frame's time step, each touch with its frame and
// design-space point, and the corrected clock's second at each timer tick. Replaying it through a
// game scene gives the same score and gems (replay/ReplayGame.h).
//
// The wire form (encodeReplay): "LXRP", a version byte, the length of the body before
// compression (4 bytes, little-endian), then the body compressed with zlib. The body holds the
// header fields, the time steps as runs of equal steps (a count and the float's bits), the touches
// and the seconds, each with its frame as a step from the one before, in variable-length integers.
// Outside input: decodeReplay refuses, with a reason, anything that does not parse or would run
// beyond a game's length, in bounded memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReplayTouch {
    std::uint32_t frame = 0;  // the frame whose input it came with (0 = the scene's first frame)
    std::int32_t x = 0;       // design space (640 x 1136, origin top-left), 1/16 pixel units
    std::int32_t y = 0;
    bool operator==(const ReplayTouch&) const = default;
};

struct ReplaySecond {
    std::uint32_t frame = 0;           // the frame in which the game's tick saw the second begin
    std::int64_t correctedSecond = 0;  // the corrected clock's running second count then
    bool operator==(const ReplaySecond&) const = default;
};

struct ReplayStream {
    static constexpr std::uint8_t VERSION = 1;
    static constexpr int TOUCH_UNITS = 16;  // touch points are kept to 1/16 of a design pixel

    std::uint16_t width = 640, height = 1136;        // the visible size the game ran at
    std::int64_t game = -1;                          // the server's game number; -1 when not known
    std::string boardSeed;                           // the 17 digits dealt; "" for a random board
    std::string playerName;                          // who played it
    std::uint16_t deviceRandom[3] = {0x330e, 0, 0};  // the game's own random generator at the start
    std::uint16_t powerups[4] = {0, 0, 0, 0};        // the stock of each kind at the start
    std::int64_t startSecond = 0;                    // the corrected second count at the scene's build
    std::uint8_t levelBonus = 0;                     // percent added to the score that was posted
    std::vector<float> frameSteps;                   // seconds of each frame, from the scene's first
    std::vector<ReplayTouch> touches;                // in frame order
    std::vector<ReplaySecond> seconds;               // in frame order, each second later than the last

    bool operator==(const ReplayStream&) const = default;
};

// What a stream may hold at most: a game lasts at most 120 s of frames (a 0.25 s frame is the
// longest the engine gives), at up to 300 frames a second.
struct ReplayLimits {
    static constexpr std::size_t MAX_WIRE_BYTES = 256 * 1024;
    static constexpr std::size_t MAX_BODY_BYTES = 1024 * 1024;
    static constexpr std::size_t MAX_FRAMES = 36'000;
    static constexpr double MAX_GAME_SECONDS = 125.0;
    static constexpr float MAX_FRAME_STEP = 1.0f;
    static constexpr std::size_t MAX_TOUCHES = 6'000;  // 50 a second, far above any thumb
    static constexpr std::size_t MAX_SECONDS = 130;
    static constexpr int MAX_LEVEL_BONUS = 20;
    static constexpr std::size_t MAX_NAME_BYTES = 64;
};

std::string encodeReplay(const ReplayStream& stream);
// The stream, or nothing with `error` saying why.
std::optional<ReplayStream> decodeReplay(std::string_view wire, std::string* error = nullptr);
