// TutorialScene: the five picture pages a first start shows before the sign-in scene. OK moves
// to the next page; OK on the last records "FirstLoad" and opens the sign-in scene. There is no
// way back and no skip. All its text is in its images.
#pragma once
#include "engine/scene/Layer.h"

namespace engine {
class Ref;
class Scene;
}  // namespace engine

class TutorialScene : public engine::Layer {
public:
    // The page shown, 0 to 4; it only grows.
    static int nTutorial;

    static engine::Scene* createScene();
    static TutorialScene* create();
    bool init() override;

    void createBackground();
    void createDescription();
    void createContent();
    void createSlide();
    void createButton();
    void onClick(engine::Ref* sender, int tag);

protected:
    TutorialScene() = default;
};
