// Text rules over the engine's UTF-8 helpers.
#include "app/TextRules.h"

#include "engine/ui/Utf8.h"

// Both functions repair and compose the text before they count or cut it, so limits apply to the
// characters that are shown. The dots come on top of the limit: a cut shownText result can reach
// maxChars + 3 characters.
std::string shownText(const std::string& text, size_t maxChars) {
    std::string clean = engine::utf8::sanitize(text);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    clean = engine::utf8::nfc(clean);
    if (engine::utf8::length(clean) <= maxChars) return clean;
    std::string cut(engine::utf8::prefix(clean, maxChars));
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + "...";
}

std::string shortName(const std::string& name, size_t longerThan, size_t keep) {
    const std::string text = engine::utf8::nfc(engine::utf8::sanitize(name));
    if (engine::utf8::length(text) <= longerThan) return text;
    return std::string(engine::utf8::prefix(text, keep)) + "...";
}
