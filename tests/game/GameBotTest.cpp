// Whole games played by a simple bot for many seeds: it taps the solution move, specials and
// powerups every 0.3 s while the shared clock runs to the end of the game, and checks the board's
// invariants after every move.
#include <set>

#include "scenes/ResultScene.h"
#include "tests/game/GameFixture.h"

using namespace gametest;

namespace {

// A legal move: a special or powerup gem to touch, or a plain group of three in play.
bool hasMove(GameScene* game) {
    bool seen[7][8] = {};
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            Gem* g = game->gemAt(x, y);
            if (g->getType() != TYPE_NORMAL && g->getStatus() != STATUS_EXPLODED && g->isTouchable())
                return true;
        }
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            if (seen[x][y] || !game->isInPlay(x, y)) continue;
            GemColor color = game->gemAt(x, y)->getGemColor();
            int size = 0;
            std::vector<std::pair<int, int>> stack = {{x, y}};
            seen[x][y] = true;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                size++;
                const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (auto& o : d) {
                    int nx = cx + o[0], ny = cy + o[1];
                    if (!GameScene::inBoard(nx, ny) || seen[nx][ny] || !game->matches(nx, ny, color))
                        continue;
                    seen[nx][ny] = true;
                    stack.push_back({nx, ny});
                }
            }
            if (size >= 3) return true;
        }
    return false;
}

class GameBotTest : public GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(GameBotTest, PlaysAWholeGameKeepingTheBoardSound) {
    int seed = GetParam();
    seedRandom(seed);
    if (seed % 2) loadBoard("3141592653589793" + std::to_string(seed % 10));
    for (int k = 0; k < 4; k++) ME->nPowerup[k] = (seed + k) % 3;
    g_nSuperCube.clear();
    for (int r = 0; r < 10; r++) g_nSuperCube.push_back({r % 5, (r + 1) % 5, 2, 3, 4, 0, 1, (r * 3) % 5});
    openRunningGame();

    int lastScore = 0;
    int moves = 0;
    bool ended = false;
    for (int i = 0; i < 400 && !ended; i++) {
        GameScene* running = app->findByType<GameScene>();
        if (!running) {
            ended = true;
            break;
        }
        ASSERT_EQ(running, game);
        if (game->isGameRunning()) {
            // Every few moves fire a special or powerup when there is one, else the solution.
            Matrix target;
            if (i % 3 == 0) {
                for (int x = 0; x < 7 && target.x < 0; x++)
                    for (int y = 0; y < 8 && target.x < 0; y++)
                        if (gem(x, y)->getType() != TYPE_NORMAL && gem(x, y)->isTouchable())
                            target = Matrix(x, y);
            }
            if (target.x < 0 && !game->getSolution().empty()) target = game->getSolution().front();
            if (target.x >= 0) {
                tapCell(target.x, target.y);
                moves++;
            }
        }
        app->advance(0.3f, 1.0f / 60);
        app->advanceWallClock(0.3);
        if (!app->findByType<GameScene>()) continue;

        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++) ASSERT_NE(gem(x, y), nullptr) << "seed " << seed << " step " << i;
        ASSERT_GE(game->getScore(), lastScore) << "seed " << seed;
        lastScore = game->getScore();
        if (game->isGameRunning() && game->getPendingEffects() == 0 && countExploded() == 0) {
            EXPECT_TRUE(hasMove(game)) << "seed " << seed << " step " << i;
        }
    }
    EXPECT_TRUE(ended || !app->findByType<GameScene>()) << "the game did not end by cycle second 109";
    EXPECT_GT(moves, 50);
    EXPECT_GE(ResultScene::nScore, lastScore);
    g_nSuperCube.clear();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GameBotTest, ::testing::Range(1, 13));

}  // namespace
