// Names people can trust, on ICU: NFKC case folding, the spoof checker's skeletons and its
// invisible-character check, and the Unicode properties of what is invisible or turns text.
#include "server/src/Names.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <unordered_map>

namespace lustrax::server {
namespace {

std::u16string toUtf16(std::string_view text, bool& ok) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) {
        ok = false;
        return {};
    }
    std::u16string out(static_cast<size_t>(length), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &err);
    ok = U_SUCCESS(err);
    return out;
}

std::string toUtf8(const std::u16string& text) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &err);
    std::string out(static_cast<size_t>(length), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &err);
    return U_SUCCESS(err) ? out : std::string();
}

const UNormalizer2* caseFolding() {
    static const UNormalizer2* instance = [] {
        UErrorCode err = U_ZERO_ERROR;
        const UNormalizer2* n = unorm2_getNFKCCasefoldInstance(&err);
        if (U_FAILURE(err)) std::abort();  // ICU's data is missing: no name could be compared
        return n;
    }();
    return instance;
}

// One checker for the whole process; its check and skeleton functions may run on many threads
// at once.
const USpoofChecker* spoofChecker() {
    static const USpoofChecker* instance = [] {
        UErrorCode err = U_ZERO_ERROR;
        USpoofChecker* checker = uspoof_open(&err);
        uspoof_setChecks(checker, USPOOF_INVISIBLE, &err);
        if (U_FAILURE(err)) std::abort();
        return checker;
    }();
    return instance;
}

bool isEmojiJoinable(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
           u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
}

// Whether the text holds a character that shows nothing or changes the direction of what follows.
// Joiners and variation selectors that belong to an emoji, and the tags of a flag emoji, are part
// of what the emoji shows.
bool hasHiddenCharacter(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    UChar32 previous = -1;
    bool inFlagTags = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return true;  // not UTF-8: the callers refuse that on their own
        UChar32 next = -1;
        if (i < length) {
            int32_t j = i;
            U8_NEXT(bytes, j, length, next);
        }
        bool hidden = u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) ||
                      u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                      u_charType(c) == U_FORMAT_CHAR || (c != ' ' && u_isUWhiteSpace(c));
        if (hidden) {
            if ((c == 0xFE0E || c == 0xFE0F) && previous >= 0 && u_hasBinaryProperty(previous, UCHAR_EMOJI)) {
                hidden = false;
            } else if (c == 0x200D && previous >= 0 && (isEmojiJoinable(previous) || previous == 0xFE0F) &&
                       next >= 0 && u_hasBinaryProperty(next, UCHAR_EXTENDED_PICTOGRAPHIC)) {
                hidden = false;
            } else if (c >= 0xE0020 && c <= 0xE007F && (previous == 0x1F3F4 || inFlagTags)) {
                inFlagTags = c != 0xE007F;  // the cancel tag ends the flag
                hidden = false;
            }
        }
        if (hidden) return true;
        if (!(c >= 0xE0020 && c <= 0xE007F)) inFlagTags = false;
        previous = c;
    }
    bool ok = true;
    std::u16string wide = toUtf16(text, ok);
    if (!ok) return true;
    UErrorCode err = U_ZERO_ERROR;
    int32_t failed =
        uspoof_check2(spoofChecker(), wide.data(), static_cast<int32_t>(wide.size()), nullptr, &err);
    return U_FAILURE(err) || (failed & USPOOF_INVISIBLE) != 0;
}

}  // namespace

std::string nameKey(std::string_view name) {
    bool ok = true;
    std::u16string wide = toUtf16(name, ok);
    if (!ok) return std::string(name);
    UErrorCode err = U_ZERO_ERROR;
    int32_t length =
        unorm2_normalize(caseFolding(), wide.data(), static_cast<int32_t>(wide.size()), nullptr, 0, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(name);
    std::u16string folded(static_cast<size_t>(length), u'\0');
    err = U_ZERO_ERROR;
    unorm2_normalize(caseFolding(), wide.data(), static_cast<int32_t>(wide.size()), folded.data(), length,
                     &err);
    return U_SUCCESS(err) ? toUtf8(folded) : std::string(name);
}

std::string nameSkeleton(std::string_view name) {
    bool ok = true;
    std::u16string wide = toUtf16(name, ok);
    if (!ok) return nameKey(name);
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = uspoof_getSkeleton(spoofChecker(), 0, wide.data(), static_cast<int32_t>(wide.size()),
                                        nullptr, 0, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return nameKey(name);
    std::u16string skeleton(static_cast<size_t>(length), u'\0');
    err = U_ZERO_ERROR;
    uspoof_getSkeleton(spoofChecker(), 0, wide.data(), static_cast<int32_t>(wide.size()), skeleton.data(),
                       length, &err);
    // The skeleton of the name as typed ("I" and "l" meet only as written), then folded, so that
    // letter case alone never keeps two skeletons apart.
    return U_SUCCESS(err) ? nameKey(toUtf8(skeleton)) : nameKey(name);
}

std::optional<std::string> checkVisibleName(std::string_view name) {
    if (hasHiddenCharacter(name)) return "The name holds invisible or direction-changing characters.";
    return std::nullopt;
}

std::optional<std::string> checkVisibleTagline(std::string_view tagline) {
    if (hasHiddenCharacter(tagline)) return "The tagline holds invisible or direction-changing characters.";
    return std::nullopt;
}

std::vector<AssignedKeys> assignNameKeys(const std::vector<NameToKey>& players,
                                         std::vector<NameClash>& clashes) {
    std::unordered_map<std::string, const NameToKey*> byKey, bySkeleton;
    std::vector<AssignedKeys> out;
    out.reserve(players.size());
    for (const NameToKey& p : players) {
        AssignedKeys a{p.id, nameKey(p.name), nameSkeleton(p.name)};
        const std::string own = "\n" + std::to_string(p.id);
        auto [keyHolder, freeKey] = byKey.emplace(a.key, &p);
        auto [skeletonHolder, freeSkeleton] = bySkeleton.emplace(a.skeleton, &p);
        if (!freeKey) {
            clashes.push_back({p.id, p.name, keyHolder->second->id, keyHolder->second->name, false});
        } else if (!freeSkeleton) {
            clashes.push_back({p.id, p.name, skeletonHolder->second->id, skeletonHolder->second->name, true});
        }
        if (!freeKey) a.key += own;
        if (!freeSkeleton) a.skeleton += own;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace lustrax::server
