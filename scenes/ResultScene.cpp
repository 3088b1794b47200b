// The hand-over values of the result scene.
#include "scenes/ResultScene.h"

int ResultScene::nScore = 0;
int ResultScene::nGem = 0;
