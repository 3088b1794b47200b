// The editing rules of a single-line text field, apart from the node: UTF-8 clean text, a
// maximum length in characters, typing at the end and deleting the last character.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class TextEditBuffer {
public:
    // 0: no limit. A shorter limit cuts the current text.
    void setMaxLength(size_t chars);
    size_t maxLength() const { return maxLength_; }

    // Replaces the text: malformed bytes and line breaks are dropped, the rest cut to the limit.
    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    size_t length() const { return length_; }

    // The part of typed input that would be inserted: clean UTF-8 up to the first line break,
    // cut to the room left.
    std::string insertable(std::string_view input) const;
    // Appends text that insertable() returned.
    void append(std::string_view clean);
    // The last character, "" when empty.
    std::string lastChar() const;
    void removeLast();

private:
    std::string text_;
    size_t length_ = 0;
    size_t maxLength_ = 0;
};

}  // namespace engine
