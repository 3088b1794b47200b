// ReplayStream: the compact wire form and its checked reading.
#include "game/replay/ReplayStream.h"

#include <cmath>
#include <cstring>

#include "engine/services/Compression.h"

namespace {

// Turns a recorded game into one string of bytes and back. encodeReplay writes a body without
// field names, compresses it and puts a nine-byte head before it; decodeReplay checks the head,
// decompresses, and passes one Reader through readHeader, readSteps, readTouches and readSeconds.
// These must read in exactly the order encodeReplay writes, so a change on one side needs the same
// change on the other. Steps come before touches and seconds because their frame numbers are
// tested against the number of steps read. The first failed check ends decoding, and the
// half-filled stream is dropped.
constexpr char MAGIC[4] = {'L', 'X', 'R', 'P'};
constexpr std::size_t SEED_DIGITS = 17;

// ---- writing -------------------------------------------------------------------------------

void putVarint(std::string& out, std::uint64_t v) {
    // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300
    // becomes 0xAC 0x02. Zero skips the loop and takes one byte.
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Written without it, -1 would take ten bytes.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

void putFixed32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// ---- reading -------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= bytes_.size()) return false;
            auto b = static_cast<unsigned char>(bytes_[pos_++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;  // more than ten bytes: not a number we wrote
    }
    bool signedVarint(std::int64_t& v) {
        std::uint64_t u;
        if (!varint(u)) return false;
        // Undoes zigzag: the low bit picks a mask of all ones or all zeros, so 3 gives 1 ^ -1 =
        // -2.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    bool fixed32(std::uint32_t& v) {
        if (bytes_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool text(std::string& out, std::size_t maxLength) {
        std::uint64_t n;
        // The length comes from the stream, so it is held against the caller's limit and the bytes
        // left before anything is copied. Comparing with the remainder avoids pos_ + n, which a
        // huge n could wrap.
        if (!varint(n) || n > maxLength || bytes_.size() - pos_ < n) return false;
        out.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

bool readHeader(Reader& r, ReplayStream& s, std::string* error) {
    std::uint64_t width, height, levelBonus;
    std::int64_t game, startSecond;
    if (!r.varint(width) || !r.varint(height) || !r.signedVarint(game) || !r.text(s.boardSeed, SEED_DIGITS) ||
        !r.text(s.playerName, ReplayLimits::MAX_NAME_BYTES) || !r.signedVarint(startSecond) ||
        !r.varint(levelBonus))
        return fail(error, "the header is cut short");
    // Ranges are tested on the 64-bit values before the narrowing below: a width of 66176 cast
    // first would pass as 640.
    if (width < 64 || width > 8192 || height < 64 || height > 8192)
        return fail(error, "the screen size is not a phone's");
    // This catches shorter seeds, since text has already refused longer ones. An empty seed passes
    // here and skips the digit loop.
    if (!s.boardSeed.empty() && s.boardSeed.size() != SEED_DIGITS)
        return fail(error, "the board seed is not 17 digits");
    for (char c : s.boardSeed)
        if (c < '0' || c > '9') return fail(error, "the board seed is not 17 digits");
    if (levelBonus > static_cast<std::uint64_t>(ReplayLimits::MAX_LEVEL_BONUS))
        return fail(error, "the level bonus is beyond any level's");
    s.width = static_cast<std::uint16_t>(width);
    s.height = static_cast<std::uint16_t>(height);
    s.game = game;
    s.startSecond = startSecond;
    s.levelBonus = static_cast<std::uint8_t>(levelBonus);
    for (std::uint16_t& part : s.deviceRandom) {
        std::uint64_t n;
        if (!r.varint(n)) return fail(error, "the header is cut short");
        if (n > 0xffff) return fail(error, "the random state is out of range");
        part = static_cast<std::uint16_t>(n);
    }
    for (std::uint16_t& stock : s.powerups) {
        std::uint64_t n;
        if (!r.varint(n)) return fail(error, "the header is cut short");
        if (n > 0xffff) return fail(error, "a powerup stock is out of range");
        stock = static_cast<std::uint16_t>(n);
    }
    return true;
}

bool readSteps(Reader& r, ReplayStream& s, std::string* error) {
    std::uint64_t runs;
    if (!r.varint(runs) || runs > ReplayLimits::MAX_FRAMES)
        return fail(error, "the frame steps are cut short");
    double total = 0;
    for (std::uint64_t i = 0; i < runs; ++i) {
        std::uint64_t count;
        std::uint32_t bits;
        if (!r.varint(count) || !r.fixed32(bits)) return fail(error, "the frame steps are cut short");
        // Tested before the insert, so a few bytes claiming a vast run cannot make the vector grow
        // past MAX_FRAMES. A run of zero is refused; encodeReplay never writes one.
        if (count == 0 || count > ReplayLimits::MAX_FRAMES - s.frameSteps.size())
            return fail(error, "the stream runs beyond a game's length");
        float step;
        std::memcpy(&step, &bits, sizeof step);
        // The bits can spell any float, so finiteness is tested too: a NaN would slip through both
        // comparisons.
        if (!std::isfinite(step) || step < 0 || step > ReplayLimits::MAX_FRAME_STEP)
            return fail(error, "a frame step is not a frame's");
        total += static_cast<double>(step) * static_cast<double>(count);
        if (total > ReplayLimits::MAX_GAME_SECONDS)
            return fail(error, "the stream runs beyond a game's length");
        s.frameSteps.insert(s.frameSteps.end(), count, step);
    }
    return true;
}

bool readTouches(Reader& r, ReplayStream& s, std::string* error) {
    std::uint64_t count;
    if (!r.varint(count) || count > ReplayLimits::MAX_TOUCHES) return fail(error, "too many touches");
    std::uint64_t frame = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t step;
        std::int64_t x, y;
        if (!r.varint(step) || !r.signedVarint(x) || !r.signedVarint(y))
            return fail(error, "the touches are cut short");
        frame += step;
        // The step is also tested alone, because a huge one could wrap the sum round to a small
        // frame number. A step of 0 is fine, as several touches may share a frame. With no frames
        // at all, any touch is refused.
        if (step > s.frameSteps.size() || frame >= s.frameSteps.size())
            return fail(error, "a touch comes after the last frame");
        // A touch may lie off the design area (a wide screen), never far off it.
        const std::int64_t margin = 4096LL * ReplayStream::TOUCH_UNITS;
        // Coordinates are in 1/16 pixels, so the margin is 4096 * 16 = 65536 units each way, which
        // fits the 32-bit casts below.
        if (x < -margin || x > margin || y < -margin || y > margin)
            return fail(error, "a touch is off the screen");
        s.touches.push_back(
            {static_cast<std::uint32_t>(frame), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return true;
}

bool readSeconds(Reader& r, ReplayStream& s, std::string* error) {
    std::uint64_t count;
    if (!r.varint(count) || count > ReplayLimits::MAX_SECONDS) return fail(error, "too many clock seconds");
    std::uint64_t frame = 0;
    std::int64_t second = s.startSecond;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t frameStep, secondStep;
        if (!r.varint(frameStep) || !r.varint(secondStep))
            return fail(error, "the clock seconds are cut short");
        frame += frameStep;
        if (frameStep > s.frameSteps.size() || frame >= s.frameSteps.size())
            return fail(error, "a clock second comes after the last frame");
        // A second may share its frame with the one before but must be later in time, by 1 to
        // 1000. The first is measured from startSecond and must lie after it.
        if (secondStep == 0 || secondStep > 1000) return fail(error, "the clock seconds do not run forward");
        second += static_cast<std::int64_t>(secondStep);
        s.seconds.push_back({static_cast<std::uint32_t>(frame), second});
    }
    return true;
}

}  // namespace

std::string encodeReplay(const ReplayStream& s) {
    std::string body;
    putVarint(body, s.width);
    putVarint(body, s.height);
    putVarint(body, zigzag(s.game));
    putVarint(body, s.boardSeed.size());
    body += s.boardSeed;
    putVarint(body, s.playerName.size());
    body += s.playerName;
    putVarint(body, zigzag(s.startSecond));
    putVarint(body, s.levelBonus);
    for (std::uint16_t part : s.deviceRandom) putVarint(body, part);
    for (std::uint16_t stock : s.powerups) putVarint(body, stock);

    // Frame steps repeat (a steady 60 Hz, the fixed step of a headless run): runs of equal bits.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> runs;
    // Compares bits and not floats, so 0.0 and -0.0 stay apart and the recording comes back bit
    // for bit. Three frames of 0.25 and one of 0.5 give the runs (3, 0.25) and (1, 0.5).
    for (float step : s.frameSteps) {
        std::uint32_t bits = floatBits(step);
        if (!runs.empty() && runs.back().second == bits)
            ++runs.back().first;
        else
            runs.push_back({1, bits});
    }
    putVarint(body, runs.size());
    for (const auto& [count, bits] : runs) {
        putVarint(body, count);
        putFixed32(body, bits);
    }

    putVarint(body, s.touches.size());
    std::uint32_t frame = 0;
    for (const ReplayTouch& t : s.touches) {
        // The difference is unsigned, so touches must be in frame order; frames 10, 10, 14 are
        // written as 10, 0, 4.
        putVarint(body, t.frame - frame);
        frame = t.frame;
        putVarint(body, zigzag(t.x));
        putVarint(body, zigzag(t.y));
    }

    putVarint(body, s.seconds.size());
    frame = 0;
    std::int64_t second = s.startSecond;
    for (const ReplaySecond& c : s.seconds) {
        putVarint(body, c.frame - frame);
        frame = c.frame;
        // Seconds must rise from startSecond on: with a start of 100, seconds 101 and 103 are
        // written as 1 and 2. An equal or earlier one would be encoded here but refused by
        // readSeconds.
        putVarint(body, static_cast<std::uint64_t>(c.correctedSecond - second));
        second = c.correctedSecond;
    }

    std::string wire(MAGIC, sizeof MAGIC);
    wire.push_back(static_cast<char>(ReplayStream::VERSION));
    putFixed32(wire, static_cast<std::uint32_t>(body.size()));
    wire += engine::compressBytes(body);
    return wire;
}

std::optional<ReplayStream> decodeReplay(std::string_view wire, std::string* error) {
    if (wire.size() > ReplayLimits::MAX_WIRE_BYTES)
        return fail(error, "the stream is too large"), std::nullopt;
    // Nine bytes are the mark, the version and the length. With them assured, wire[4], both substr
    // calls and the fixed32 below cannot run out of input.
    if (wire.size() < 9 || std::memcmp(wire.data(), MAGIC, sizeof MAGIC) != 0)
        return fail(error, "not a replay stream"), std::nullopt;
    if (static_cast<std::uint8_t>(wire[4]) != ReplayStream::VERSION)
        return fail(error, "a replay stream of another version"), std::nullopt;
    std::uint32_t bodySize = 0;
    Reader head(wire.substr(5, 4));
    head.fixed32(bodySize);
    // The claimed length is capped before it is handed to the decompressor, and the result must
    // then match it exactly.
    if (bodySize > ReplayLimits::MAX_BODY_BYTES) return fail(error, "the stream is too large"), std::nullopt;
    std::optional<std::string> body = engine::decompressBytes(wire.substr(9), bodySize);
    if (!body || body->size() != bodySize) return fail(error, "the compressed body is damaged"), std::nullopt;

    ReplayStream s;
    Reader r(*body);
    if (!readHeader(r, s, error) || !readSteps(r, s, error) || !readTouches(r, s, error) ||
        !readSeconds(r, s, error))
        return std::nullopt;
    if (!r.atEnd()) return fail(error, "bytes after the end of the stream"), std::nullopt;
    return s;
}
