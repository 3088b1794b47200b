// NFC through ICU, kept apart from the other text rules: the one place the server meets ICU.
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

#include "server/src/Text.h"

namespace lustrax::server {

// Goes by way of UTF-16, the form ICU normalises: decode, normalise, encode back. When a step
// fails the input comes back unchanged, so callers have no error to handle.
std::string toNfc(std::string_view text) {
    if (text.empty() || !isValidUtf8(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes make two units); the extra
    // one holds ICU's terminating zero.
    std::vector<UChar> wide(text.size() + 1);
    int32_t wideLength = 0;
    if (U_SUCCESS(status))
        u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    std::vector<UChar> normal(static_cast<std::size_t>(wideLength) + 16);
    int32_t normalLength = unorm2_normalize(normalizer, wide.data(), wideLength, normal.data(),
                                            static_cast<int32_t>(normal.size()), &status);
    // On overflow ICU still returns the length it needs, so the second pass fits exactly. The
    // status is reset first because ICU calls do nothing when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        normal.resize(static_cast<std::size_t>(normalLength));
        normalLength = unorm2_normalize(normalizer, wide.data(), wideLength, normal.data(),
                                        static_cast<int32_t>(normal.size()), &status);
    }
    if (U_FAILURE(status)) return std::string(text);
    // One unit becomes at most three bytes; a surrogate pair takes four for its two units.
    std::string out(static_cast<std::size_t>(normalLength) * 3, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, normal.data(), normalLength,
                &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

}  // namespace lustrax::server
