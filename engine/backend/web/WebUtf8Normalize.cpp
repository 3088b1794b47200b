// NFC in the browser: the page's own String.prototype.normalize, in place of ICU.
#include <emscripten.h>

#include <cstdlib>

#include "engine/ui/Utf8.h"

// clang-format off
// The NFC form of the text; null when the page cannot make it. The caller frees the text.
EM_JS(char*, lx_nfc, (const char* text), {
    try {
        const normal = UTF8ToString(text).normalize('NFC');
        const length = lengthBytesUTF8(normal) + 1;
        const out = _malloc(length);
        stringToUTF8(normal, out, length);
        return out;
    } catch (error) {
        return 0;
    }
});
// clang-format on

namespace engine::utf8 {

std::string nfc(std::string_view text) {
    if (text.empty()) return std::string();
    const std::string input(text);
    char* normal = lx_nfc(input.c_str());
    if (!normal) return input;
    std::string out(normal);
    std::free(normal);
    return out;
}

}  // namespace engine::utf8
