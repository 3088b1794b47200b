// Text rules over the engine's UTF-8 helpers.
#include "app/TextRules.h"

#include "engine/ui/Utf8.h"

std::string shortName(const std::string& name, size_t longerThan, size_t keep) {
    const std::string text = engine::utf8::nfc(engine::utf8::sanitize(name));
    if (engine::utf8::length(text) <= longerThan) return text;
    return std::string(engine::utf8::prefix(text, keep)) + "...";
}
