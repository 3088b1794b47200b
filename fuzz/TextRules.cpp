// The UTF-8 text rules on both sides: the client's cleaning of typed text (engine/ui/Utf8 and
// the text field's edit buffer) and the server's checks of names, taglines and query strings,
// and its name keys.
// Beyond "no crash" it holds the rules to what they promise: cleaned text is valid UTF-8 by the
// server's own check, limits are kept, cuts fall on character boundaries.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ui/TextEditBuffer.h"
#include "engine/ui/Utf8.h"
#include "fuzz/FuzzRequire.h"
#include "server/src/Names.h"
#include "server/src/Text.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace srv = lustrax::server;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::string clean = engine::utf8::sanitize(text);
    require(srv::isValidUtf8(clean));
    require(engine::utf8::sanitize(clean) == clean);
    size_t chars = engine::utf8::length(clean);
    require(chars == srv::utf8Length(clean));
    for (size_t count : {size_t(0), size_t(1), chars / 2, chars}) {
        std::string_view head = engine::utf8::prefix(clean, count);
        require(srv::isValidUtf8(head) && engine::utf8::length(head) == std::min(count, chars));
    }
    if (!clean.empty()) {
        size_t last = engine::utf8::lastCharBytes(clean);
        require(last >= 1 && last <= 4 &&
                srv::isValidUtf8(std::string_view(clean).substr(0, clean.size() - last)));
    }

    // The text field: any typed input, a limit taken from the first byte.
    engine::TextEditBuffer buffer;
    buffer.setMaxLength(size ? data[0] % 32 : 0);
    buffer.setText(text);
    std::string typed = buffer.insertable(text);
    buffer.append(typed);
    require(srv::isValidUtf8(buffer.text()) && buffer.length() == engine::utf8::length(buffer.text()));
    require(buffer.maxLength() == 0 || buffer.length() <= buffer.maxLength());
    while (buffer.length() > 0) {
        buffer.removeLast();
        require(srv::isValidUtf8(buffer.text()));
    }

    // The server's rules.
    if (auto tagline = srv::cleanTagline(text)) {
        require(srv::isValidUtf8(*tagline) && srv::utf8Length(*tagline) <= srv::TAGLINE_MAX_CHARS);
        require(tagline->empty() || (tagline->front() != ' ' && tagline->back() != ' '));
    } else {
        require(!srv::isValidUtf8(text));
    }
    if (!srv::checkName(text))
        require(srv::isValidUtf8(text) && srv::utf8Length(text) <= srv::NAME_MAX_CHARS);
    srv::checkEmail(text);
    srv::isAcceptableImageUrl(text);
    srv::normaliseCountry(text);
    srv::parseInt(text);
    // Name keys: valid text in, valid text out, and a key is its own key (so a name typed as
    // another player's key finds that player); the visible-character rule is defined on anything.
    if (srv::isValidUtf8(text)) {
        std::string key = srv::nameKey(text);
        require(srv::isValidUtf8(key) && srv::nameKey(key) == key);
        std::string skeleton = srv::nameSkeleton(text);
        require(srv::isValidUtf8(skeleton) && skeleton == srv::nameSkeleton(text));
    }
    srv::checkVisibleName(text);
    srv::checkVisibleTagline(text);
    if (auto params = srv::parseParams(text)) {
        for (const auto& [name, value] : *params) require(name.size() + value.size() <= text.size());
    }
    return 0;
}
