// Where the loading and sign-in screens lead, in one place: the home screen (the main scene),
// the sign-in scene and the tutorial. Each replaces the running scene, sliding in from the right
// in 0.5 s.
#pragma once

namespace engine {
class Scene;
}

engine::Scene* createHomeScene();
void openHomeScene();
void openSignInScene();
// The sign-in scene is on stage or about to be (the sign-out that asked the platform's "logOut"
// has already opened it, so its logouted must not slide in a second one).
bool isSignInSceneShownOrComing();
void openTutorial();
// The player becomes the guest with the values the device keeps under "Guest" (level-ups the
// stored score has earned applied); a key left from a sign-out is dropped.
void becomeGuest();
