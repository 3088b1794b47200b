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
