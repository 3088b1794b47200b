// LabelAtlas: text drawn from a character-map image (equal cells in rows, consecutive character
// codes from a first character), e.g. the digits of "number.png".
#pragma once
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class LabelAtlas : public Node {
public:
    // nullptr (logged by the texture cache) when the image cannot be loaded.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int cellWidth,
                              int cellHeight, char firstChar);
    bool initWithCharMap(const std::string& text, const std::string& charMapFile, int cellWidth,
                         int cellHeight, char firstChar);

    // Content size: one cell per character.
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    LabelAtlas() = default;

private:
    std::string text_;
    RefPtr<Texture> texture_;
    int cellWidth_ = 0, cellHeight_ = 0;
    unsigned char firstChar_ = 0;
};

}  // namespace engine
