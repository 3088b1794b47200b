// Text field editing rules. The text is kept in NFC form, so a letter typed as a base letter and
// a combining accent counts (and is deleted) as the one character it is shown as.
#include "engine/ui/TextEditBuffer.h"

#include "engine/ui/Utf8.h"

namespace engine {

void TextEditBuffer::setMaxLength(size_t chars) {
    maxLength_ = chars;
    setText(text_);
}

void TextEditBuffer::setText(std::string_view text) {
    std::string clean = utf8::sanitize(text);
    std::erase_if(clean, [](char c) { return c == '\n' || c == '\r'; });
    clean = utf8::nfc(clean);
    if (maxLength_ > 0) clean = std::string(utf8::prefix(clean, maxLength_));
    text_ = std::move(clean);
    length_ = utf8::length(text_);
}

std::string TextEditBuffer::insertable(std::string_view input) const {
    std::string clean = utf8::sanitize(input);
    const size_t brk = clean.find_first_of("\r\n");
    if (brk != std::string::npos) clean.resize(brk);
    if (maxLength_ == 0) return clean;
    // The longest start of the input that keeps the composed text within the limit (an accent
    // that composes with the last letter takes no room). Adding characters never shortens the
    // composed text, so the longest fitting start is found by halving.
    const auto fits = [&](size_t keep) {
        return utf8::length(utf8::nfc(text_ + std::string(utf8::prefix(clean, keep)))) <= maxLength_;
    };
    size_t good = 0, bad = utf8::length(clean) + 1;
    if (fits(bad - 1)) return clean;
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    return std::string(utf8::prefix(clean, good));
}

void TextEditBuffer::append(std::string_view clean) {
    text_ = utf8::nfc(text_ + std::string(clean));
    if (maxLength_ > 0) text_ = std::string(utf8::prefix(text_, maxLength_));
    length_ = utf8::length(text_);
}

std::string TextEditBuffer::lastChar() const {
    return text_.substr(text_.size() - utf8::lastCharBytes(text_));
}

void TextEditBuffer::removeLast() {
    const size_t n = utf8::lastCharBytes(text_);
    if (n == 0) return;
    text_.resize(text_.size() - n);
    --length_;
}

}  // namespace engine
