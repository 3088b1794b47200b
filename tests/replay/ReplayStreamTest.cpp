// The replay stream's wire form: what goes in comes out, repeated frame steps cost a few bytes,
// and every kind of damaged or forged stream is refused with its reason, in bounded memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "engine/services/Compression.h"
#include "game/replay/ReplayStream.h"

namespace {

// Fills the fields with awkward but valid values, such as 65535 for a power-up and a name with a
// two-byte character. The stream has to be acceptable as it stands, because most refusal cases
// below spoil one thing in it and expect the reason for that one thing.
ReplayStream sample() {
    ReplayStream s;
    s.width = 1080;
    s.height = 1920;
    s.game = 14'723'456;
    s.boardSeed = "31415926535897932";
    s.playerName = "Zo\xc3\xab";
    s.deviceRandom[0] = 0xfedc;
    s.deviceRandom[2] = 0xba98;
    s.powerups[0] = 3;
    s.powerups[3] = 65535;
    s.startSecond = 1'767'261'690;
    s.levelBonus = 20;
    // Steps 0 to 1999 are equal, step 2000 is 0.25 s and steps 2001 to 3999 are equal again: three
    // runs, about 66.9 s in all.
    for (int i = 0; i < 4000; ++i) s.frameSteps.push_back(i == 2000 ? 0.25f : 1.0f / 60);
    // In frame order, with two touches in frame 57 and one in frame 3999, the last there is; the
    // -3 shows that a negative coordinate survives.
    s.touches = {{57, 0, 0}, {57, -3, 18175}, {900, 10239, 4}, {3999, 5000, 9000}};
    s.seconds = {{20, s.startSecond + 1}, {80, s.startSecond + 2}, {3000, s.startSecond + 40}};
    return s;
}

TEST(ReplayStreamTest, WhatGoesInComesOutAndRepeatedStepsCostAFewBytes) {
    const ReplayStream s = sample();
    const std::string wire = encodeReplay(s);
    std::string error;
    auto back = decodeReplay(wire, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, s);
    EXPECT_LT(wire.size(), 120u) << "4000 frames of three runs";

    // A window's frame steps differ frame to frame: still well inside the budget for a whole game.
    ReplayStream jittery = s;
    // 7919 leaves 2 when divided by 13, so the added part goes 0, 2, 4 and so on in
    // ten-thousandths, and no two neighbouring steps are equal: there is no run to shorten.
    for (size_t i = 0; i < jittery.frameSteps.size(); ++i)
        jittery.frameSteps[i] = 1.0f / 60 + static_cast<float>((i * 7919) % 13) * 1e-4f;
    const std::string big = encodeReplay(jittery);
    auto again = decodeReplay(big, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, jittery);
    EXPECT_LT(big.size(), 24'000u);

    // A default-built stream has to pass the decoder's checks too.
    ReplayStream empty;
    auto none = decodeReplay(encodeReplay(empty), &error);
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(*none, empty);
}

// A wire form with its body replaced by `body` (compressed and framed as encodeReplay does).
std::string framed(const std::string& body, uint8_t version = ReplayStream::VERSION) {
    // The header is nine bytes: a mark of four, the version at index 4, and the uncompressed size
    // at 5 to 8, lowest byte first. A body of 4 << 20 bytes gives 00 00 40 00.
    std::string wire = "LXRP";
    wire.push_back(static_cast<char>(version));
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) wire.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    return wire + engine::compressBytes(body);
}

// Skips the nine header bytes and inflates up to 1 MiB; a body that does not inflate comes back as
// an empty string.
std::string bodyOf(const std::string& wire) {
    auto body = engine::decompressBytes(std::string_view(wire).substr(9), 1 << 20);
    return body ? *body : "";
}

struct Refusal {
    const char* name;
    std::function<std::string()> wire;
    const char* reason;
};

TEST(ReplayStreamTest, DamagedAndForgedStreamsAreRefusedWithTheirReason) {
    const std::string good = encodeReplay(sample());
    // encodeReplay has to write the spoiled stream as it is, so that the refusal comes from
    // decodeReplay.
    auto with = [](std::function<void(ReplayStream&)> change) {
        ReplayStream s = sample();
        change(s);
        return encodeReplay(s);
    };
    const Refusal cases[] = {
        {"garbage", [] { return std::string("GET / HTTP/1.1\r\n\r\n"); }, "not a replay stream"},
        {"empty", [] { return std::string(); }, "not a replay stream"},
        {"another version", [&] { return framed(bodyOf(good), 2); }, "another version"},
        {"truncated", [&] { return good.substr(0, good.size() - 5); }, "damaged"},
        {"a flipped byte",
         [&] {
             std::string w = good;
             w[w.size() / 2] ^= 0x40;
             return w;
         },
         "damaged"},
        {"a body that claims more than the limit",
         [&] {
             // Index 8 is the highest byte of the claimed size, so the claim becomes about 2 GB
             // while the body stays as it was.
             std::string w = good;
             w[8] = 0x7f;
             return w;
         },
         "too large"},
        {"a body that inflates beyond its claim",
         [&] {
             // Lowers the claimed size by one through its lowest byte. That needs a low byte other
             // than 0, which would wrap to 255 and claim too much instead.
             std::string w = framed(bodyOf(good));
             w[5] = static_cast<char>(w[5] - 1);
             return w;
         },
         "damaged"},
        {"a zip bomb", [] { return framed(std::string(4 << 20, '\0')); }, "too large"},
        {"a cut body",
         [&] {
             // Framed anew after the cut, so size and compression agree and the loss shows when
             // the fields are read.
             std::string b = bodyOf(good);
             return framed(b.substr(0, b.size() - 3));
         },
         "cut short"},
        {"bytes after the end", [&] { return framed(bodyOf(good) + "x"); }, "after the end"},
        {"beyond the game's length",
         [&] {
             return with([](ReplayStream& s) { s.frameSteps.assign(20'000, 0.01f); });  // 200 s
         },
         "beyond a game's length"},
        {"too many frames",
         [&] {
             // Steps of no length keep the total time at zero, so the count alone is at fault.
             return with([](ReplayStream& s) { s.frameSteps.assign(ReplayLimits::MAX_FRAMES + 1, 0.0f); });
         },
         "beyond a game's length"},
        {"a step of no number",
         [&] {
             // NaN compares false with any number, so a plain test for too small or too large
             // would let it pass.
             return with([](ReplayStream& s) { s.frameSteps[7] = std::numeric_limits<float>::quiet_NaN(); });
         },
         "not a frame's"},
        {"a negative step", [&] { return with([](ReplayStream& s) { s.frameSteps[7] = -0.01f; }); },
         "not a frame's"},
        {"a touch after the last frame",
         [&] { return with([](ReplayStream& s) {
                   // The 4000 frames are numbered 0 to 3999, so 4000 is the first that does not
                   // exist.
                   s.touches.push_back({4000, 1, 1});
               }); },
         "after the last frame"},
        {"a touch far off the screen",
         [&] { return with([](ReplayStream& s) { s.touches.back().x = 1 << 30; }); }, "off the screen"},
        {"a second that goes back",
         [&] { return with([](ReplayStream& s) { s.seconds.back().correctedSecond = s.startSecond + 1; }); },
         "do not run forward"},
        {"a second after the last frame",
         [&] { return with([](ReplayStream& s) {
                   s.seconds.push_back({4001, s.startSecond + 50});
               }); },
         "after the last frame"},
        {"a board seed of letters",
         [&] { return with([](ReplayStream& s) { s.boardSeed = "3141592653589793x"; }); }, "17 digits"},
        {"a short board seed", [&] { return with([](ReplayStream& s) { s.boardSeed = "314"; }); },
         "17 digits"},
        {"a level bonus no level gives", [&] { return with([](ReplayStream& s) { s.levelBonus = 21; }); },
         "level bonus"},
        {"a screen of no phone", [&] { return with([](ReplayStream& s) { s.width = 3; }); }, "screen size"},
    };
    for (const Refusal& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeReplay(c.wire(), &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
