// The parts leaderboard and friend rows share: the round photo, the country flag with its code,
// and the tagline that takes a smaller font rather than run out of its row. Coordinates are the
// row picture's pixels.
#pragma once
#include <string>

namespace engine {
class Label;
class Node;
class Sprite;
}  // namespace engine
class SocialSprite;

// The frame and the masked placeholder photo (80 by 80) centred at (x, y); the photo loads later.
SocialSprite* addCellPhoto(engine::Node* cell, float x, float y);

// The flag at (552, 60) and the upper-cased code at (552, 28), replacing earlier ones. Only a
// code of the flag table names a picture; anything else shows the unknown flag.
void showCellCountry(engine::Node* cell, const std::string& code, engine::Sprite*& flag,
                     engine::Label*& codeLabel);

// Sets the text at 20 and steps down (to 11 at the least) until it fits the room above its top.
void setCellTagline(engine::Label* tagline, const std::string& text);
