// NFC through ICU: the one place the engine meets ICU, so that a build without it has one file
// to replace.
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

#include "engine/ui/Utf8.h"

namespace engine::utf8 {

std::string nfc(std::string_view text) {
    if (text.empty()) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return std::string(text);
    // UTF-8 -> UTF-16: at most one unit per byte.
    std::vector<UChar> wide(text.size() + 1);
    int32_t wideLength = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    // Composition never lengthens; a few decompositions (singletons) may, so ask when short.
    std::vector<UChar> normal(static_cast<size_t>(wideLength) + 16);
    int32_t normalLength = unorm2_normalize(normalizer, wide.data(), wideLength, normal.data(),
                                            static_cast<int32_t>(normal.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        normal.resize(static_cast<size_t>(normalLength));
        normalLength = unorm2_normalize(normalizer, wide.data(), wideLength, normal.data(),
                                        static_cast<int32_t>(normal.size()), &status);
    }
    if (U_FAILURE(status)) return std::string(text);
    std::string out(static_cast<size_t>(normalLength) * 3, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, normal.data(), normalLength,
                &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<size_t>(outLength));
    return out;
}

}  // namespace engine::utf8
