// Text field editing rules.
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
    if (maxLength_ > 0) clean = std::string(utf8::prefix(clean, maxLength_));
    text_ = std::move(clean);
    length_ = utf8::length(text_);
}

std::string TextEditBuffer::insertable(std::string_view input) const {
    std::string clean = utf8::sanitize(input);
    const size_t brk = clean.find_first_of("\r\n");
    if (brk != std::string::npos) clean.resize(brk);
    if (maxLength_ > 0) {
        const size_t room = length_ >= maxLength_ ? 0 : maxLength_ - length_;
        clean = std::string(utf8::prefix(clean, room));
    }
    return clean;
}

void TextEditBuffer::append(std::string_view clean) {
    text_.append(clean);
    length_ += utf8::length(clean);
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
