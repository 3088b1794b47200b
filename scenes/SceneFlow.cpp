// The scene changes of the loading and sign-in flow.
#include "scenes/SceneFlow.h"

#include "app/GameState.h"
#include "app/User.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/services/KeyValueStore.h"
#include "scenes/GoogleLoginScene.h"
#include "scenes/MainScene.h"
#include "scenes/TutorialScene.h"

namespace {

// Every scene opened here goes through one helper that replaces the running scene with a slide.
// Beside that, one check looks for the sign-in scene, and one function turns the global player
// into the guest.
void slideIn(engine::Scene* scene) {
    engine::Director::getInstance()->replaceScene(engine::TransitionSlideInR::create(0.5f, scene));
}

}  // namespace

engine::Scene* createHomeScene() { return MainScene::createScene(); }

void openHomeScene() { slideIn(createHomeScene()); }

void openSignInScene() { slideIn(GoogleLoginScene::createScene()); }

bool isSignInSceneShownOrComing() {
    engine::Director* director = engine::Director::getInstance();
    for (engine::Scene* scene : {director->getNextScene(), director->getRunningScene()}) {
        // During a slide the stage holds a transition, so the layer has to be looked for in the
        // scene coming in.
        if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene))
            scene = transition->getInScene();
        if (!scene) continue;
        for (engine::Node* child : scene->getChildren()) {
            if (dynamic_cast<GoogleLoginScene*>(child)) return true;
        }
    }
    return false;
}

void becomeGuest() {
    ME->szName = "Guest";
    ME->bGuest = true;
    // A guest plays without an account: a key left from a sign-out must not post for it.
    ME->szClientKey.clear();
    g_szClientKey.clear();
    // The name must be set before this call, as the stored values are kept under it; the level
    // check then needs the score read here.
    ME->readGameData();
    ME->checkForLevelUp();
}

void openTutorial() { slideIn(TutorialScene::createScene()); }
