// The main scene's friends, statistics and tagline entries.
#include "scenes/SocialScreens.h"

#include "popups/social/TaglineEditPopup.h"
#include "scenes/FriendScene.h"
#include "scenes/MainScene.h"
#include "scenes/StatisticScene.h"

// Fills MainScene's three static hooks, which must happen before its buttons use them; the tagline
// hook stores the scene in the popup's static before it creates the popup.
void installSocialScreens() {
    MainScene::createFriendScene = [] { return FriendScene::createScene(); };
    MainScene::createStatisticScene = [] { return StatisticScene::createScene(); };
    MainScene::openTaglineEditor = [](MainScene* scene) {
        TaglineEditPopup::mainScene = scene;
        TaglineEditPopup::createWithLayer(scene);
    };
}
