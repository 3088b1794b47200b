// The game's rules for text people type: names and taglines are counted in characters (code
// points of the NFC form), and a cut never splits a character.
#pragma once
#include <cstddef>
#include <string>

// As many characters as the server allows in a player's name and in a tagline.
constexpr size_t NAME_MAX_CHARS = 24;
constexpr size_t TAGLINE_MAX_CHARS = 20;

// A name of more than `longerThan` characters cut to its first `keep` characters and "...".
std::string shortName(const std::string& name, size_t longerThan = 10, size_t keep = 7);

// Text that came from the server (names, taglines, codes) as a row or panel shows it: malformed
// bytes dropped, line breaks and other control characters as spaces, and past `maxChars`
// characters cut there (and before the spaces that end the cut) with "..." after. The server never sends longer; a broken or hostile one
// still gets no screen-wide label.
std::string shownText(const std::string& text, size_t maxChars);
inline std::string shownName(const std::string& name) { return shownText(name, NAME_MAX_CHARS); }
// Rows wrap a tagline and set it smaller as it grows: one stored before the server cut them at
// TAGLINE_MAX_CHARS still shows whole up to three times that.
inline std::string shownTagline(const std::string& tagline) {
    return shownText(tagline, 3 * TAGLINE_MAX_CHARS);
}
