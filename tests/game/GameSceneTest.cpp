// Real game scenes on the headless engine: the deal, the collapse, touches and groups, specials,
// combo and bonus mode, energy, powerups, repair, hints and the game timer.
#include <set>

#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/services/Audio.h"
#include "engine/ui/Label.h"
#include "engine/ui/MenuItem.h"
#include "game/BoardRules.h"
#include "scenes/MainScene.h"
#include "scenes/ResultScene.h"
#include "tests/game/GameFixture.h"
#include "ui/AlertView.h"
#include "ui/PopupBase.h"

using namespace gametest;

namespace {

// Seventeen digits, like the other seeds these tests load. Several tests rest on what this one
// decodes to: background 13 and colour 1 (red) for the first gem, so changing it means changing
// their expectations too.
const char* kExampleSeed = "12345678901234567";

// Collects coordinates in a set, so a result compares equal to an expected area whatever order the
// cells were found in. It has to run between the explosion and the collapse: the collapse refills
// the gaps and leaves nothing marked as exploded.
std::set<std::pair<int, int>> explodedCells(GameScene* game) {
    std::set<std::pair<int, int>> cells;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            if (game->gemAt(x, y)->getStatus() == STATUS_EXPLODED) cells.insert({x, y});
    return cells;
}

// ---------------------------------------------------------------------------------------------
// Deal

using DealTest = GameFixture;

// Compares two independent sources: the colours decoded from the reply, and the gems found by
// walking zigZagCells(). Deal number i must land on the i-th cell of that walk with the i-th
// colour.
TEST_F(DealTest, ExampleSeedDealsItsColoursAlongTheZigZagOnBackground13) {
    loadBoard(kExampleSeed);
    // Has to stop the test rather than just report, because a rejected reply leaves vColors empty
    // and the loop below indexes it 56 times without a bounds check.
    ASSERT_TRUE(GameBoardManager::getInstance()->bLoaded);
    openRunningGame();
    EXPECT_EQ(game->getBackgroundNumber(), 13);
    EXPECT_TRUE(game->isSharedBoard());
    const auto& colors = GameBoardManager::getInstance()->vColors;
    std::vector<Matrix> order = zigZagCells();
    for (int i = 0; i < 56; i++)
        EXPECT_EQ(gem(order[i].x, order[i].y)->getGemColor(), colors[i]) << "deal " << i;
    // The start made a legal move available (repair may have repainted a few gems for it).
    EXPECT_GE(game->getSolution().size(), 3u);
}

// Pins the length of the deal frame by frame. One 0.01 s frame gives one deal tick, so the count
// of arranged gems must equal the tick number, and the full board after tick 56 must still not be
// a running game.
TEST_F(DealTest, TheDealLasts56TicksAndThe57thStartsTheGame) {
    openGame();
    step();  // the scene enters the stage; its ticks start counting from here
    EXPECT_EQ(game->getArrangedGems(), 0);
    for (int tick = 1; tick <= 56; tick++) {
        step();
        EXPECT_EQ(game->getArrangedGems(), tick);
        EXPECT_FALSE(game->isGameRunning());
    }
    // All 56 cells hold a gem by now, yet none may be touched: a full board and a started game are
    // separate states, one tick apart.
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            ASSERT_NE(gem(x, y), nullptr);
            EXPECT_FALSE(gem(x, y)->isTouchable());
        }
    // The 57th tick deals no further gem. It switches the game to running and makes the whole
    // board touchable in the same frame.
    step();
    EXPECT_TRUE(game->isGameRunning());
    EXPECT_EQ(game->getArrangedGems(), 56);
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) EXPECT_TRUE(gem(x, y)->isTouchable());
}

// SetUp has emptied the board manager, so no earlier test's seed can leak in here. The deal then
// falls back to random colours, and the scene reports that the board is not a shared one.
TEST_F(DealTest, WithoutABoardTheDealIsRandomOnBackground1) {
    openRunningGame();
    EXPECT_EQ(game->getBackgroundNumber(), 1);
    std::set<int> colours;
    EXPECT_FALSE(game->isSharedBoard()) << "a game of its own cannot count";
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            // Both ends of the colour range are checked because the later tests cast plain numbers
            // 0 to 4 to GemColor and back.
            EXPECT_GE(gem(x, y)->getGemColor(), COLOR_BLUE);
            EXPECT_LE(gem(x, y)->getGemColor(), COLOR_PINK);
            colours.insert(gem(x, y)->getGemColor());
        }
    EXPECT_GE(colours.size(), 4u) << "56 random gems of five colours";
}

TEST_F(DealTest, TheBackgroundIsNotKeptInTheTextureCacheAfterTheGame) {
    loadBoard(kExampleSeed);
    openRunningGame();
    // The picture is recognised by its properties, a sprite child at z-order 0, since the scene
    // offers no accessor for it. The loop does not stop at a match, so with several such sprites
    // the last one would be taken.
    engine::Sprite* background = nullptr;
    for (engine::Node* child : game->getChildren())
        if (child->getLocalZOrder() == 0 && dynamic_cast<engine::Sprite*>(child))
            background = static_cast<engine::Sprite*>(child);
    // Both assertions guard the pointer chain used for the cache lookup. They also keep the test
    // from passing just because no picture was loaded at all.
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->getTexture(), nullptr) << "the picture is shown";
    // One of 30 full-screen pictures a game: kept by the sprite only, so it goes with the scene.
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureForKey(background->getTexture()->getPath()),
              nullptr);
}

// Three different rejections in a row: a seed of the right length with a letter in it, a good seed
// under a status other than OK, and a text that is no reply at all. None may set bLoaded, and the
// first must not leave half-decoded colours behind.
TEST_F(DealTest, MalformedSeedLeavesTheBoardUnavailable) {
    GameBoardManager::getInstance()->callback(seedReply("1234567890123x567"));
    EXPECT_FALSE(GameBoardManager::getInstance()->bLoaded);
    EXPECT_TRUE(GameBoardManager::getInstance()->vColors.empty());
    GameBoardManager::getInstance()->callback("{\"s\":\"NO\",\"seed\": \"12345678901234567\"}");
    EXPECT_FALSE(GameBoardManager::getInstance()->bLoaded);
    GameBoardManager::getInstance()->callback("error");
    EXPECT_FALSE(GameBoardManager::getInstance()->bLoaded);
}

// Each accepted reply adds 72 colours, so two give 144. The second is appended and does not
// replace the first, and the deal reads from the front, which is why the background and the first
// gem still belong to the example seed.
TEST_F(DealTest, TwoAcceptedRepliesAppendAndTheFirstBoardIsDealt) {
    loadBoard(kExampleSeed);
    loadBoard("00000000000000000");
    EXPECT_EQ(GameBoardManager::getInstance()->vColors.size(), 144u);
    openGame();
    // One frame to enter the stage and 56 deal ticks. The start, which may repaint gems to create
    // a move, would come a frame later, so the colour checked below is still the dealt one.
    step(57);
    EXPECT_EQ(game->getBackgroundNumber(), 13);
    EXPECT_EQ(gem(0, 0)->getGemColor(), COLOR_RED);  // colour 0 of the example seed is 1
}

// Two clients with the same seed (and different device random generators) deal the same board.
TEST(SharedBoard, TwoClientsWithTheSameSeedDealIdenticalBoardsAndBackgrounds) {
    // The test needs two fixtures one after the other, so it builds them itself instead of using
    // TEST_F. The empty TestBody is required because the base class leaves it pure virtual, and
    // SetUp and TearDown must be called by hand.
    struct Client : GameFixture {
        void TestBody() override {}
    };
    int colors[2][7][8];
    int background[2];
    for (int c = 0; c < 2; c++) {
        Client client;
        client.SetUp();
        // Comes after SetUp, which seeds the generator with 12345 for everyone. The clients get
        // 1000 and 1077, so a deal that drew from the device's generator instead of the shared
        // seed would show up as a difference.
        seedRandom(1000 + 77 * c);
        client.loadBoard("90817263544536271");
        client.openGame();
        client.step(57);
        background[c] = client.game->getBackgroundNumber();
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++) colors[c][x][y] = client.gem(x, y)->getGemColor();
        // The colours and background were copied into plain arrays above because this destroys the
        // app along with its scene. It also empties the board manager, so the second client's
        // reply does not get appended to the first one's.
        client.TearDown();
    }
    EXPECT_EQ(background[0], background[1]);
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) EXPECT_EQ(colors[0][x][y], colors[1][x][y]);
}

// ---------------------------------------------------------------------------------------------
// Collapse and refill

class CollapseTest : public GameFixture, public ::testing::WithParamInterface<bool> {};

// Runs once plain and once in bonus mode, driving the collapse directly instead of through a tap.
// It checks who falls where, which gems stay, what the refill draws, and how much each removed gem
// is worth.
TEST_P(CollapseTest, RowsTwoAndFiveOfAColumnExplode) {
    bool bonus = GetParam();
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(5, 0), Matrix(6, 0), Matrix(6, 1)});  // keeps a move after the collapse
    if (bonus) game->showFlame();
    // Pointers are kept, not colours, because a collapse moves the same Gem objects to new cells.
    // These four stand above at least one gap; the five in the next array are below the gaps or in
    // other columns and must not move.
    Gem* above[4] = {gem(2, 3), gem(2, 4), gem(2, 6), gem(2, 7)};
    Gem* others[5] = {gem(2, 0), gem(2, 1), gem(1, 5), gem(3, 5), gem(6, 7)};
    gem(2, 2)->explode(EXPLODE_NORMAL, false);
    gem(2, 5)->explode(EXPLODE_NORMAL, false);
    // Read after the two explode() calls, so the differences checked below belong to
    // explodResult() alone.
    int energy = game->getEnergy(), score = game->getScore(), crushed = game->getGemCount();

    // Predicts the refill: the first two draws of a generator seeded with 4242, taken modulo the
    // five colours. The game's own generator then gets the same seed and must make the same two
    // draws, the lower cell (row 6) first.
    seedRandom(4242);
    long first = lrand48() % 5, second = lrand48() % 5;
    game->seedGameRandom(4242);
    game->explodResult(EXPLODE_NORMAL, false);

    // A gem falls by the number of gaps beneath it. Rows 3 and 4 have one gap below and land in
    // rows 2 and 3; rows 6 and 7 have two and land in rows 4 and 5.
    EXPECT_EQ(gem(2, 2), above[0]);
    EXPECT_EQ(gem(2, 3), above[1]);
    EXPECT_EQ(gem(2, 4), above[2]);
    EXPECT_EQ(gem(2, 5), above[3]);
    EXPECT_EQ(gem(2, 0), others[0]);
    EXPECT_EQ(gem(2, 1), others[1]);
    EXPECT_EQ(gem(1, 5), others[2]);
    EXPECT_EQ(gem(3, 5), others[3]);
    EXPECT_EQ(gem(6, 7), others[4]);
    // The board position changes at once, while the picture is still sliding. Code that looks a
    // gem up by cell therefore sees the new layout before the slide has ended.
    for (int y = 2; y <= 5; y++) {
        EXPECT_EQ(gem(2, y)->getStatus(), STATUS_MOVING);
        EXPECT_EQ(gem(2, y)->getMatrixPos(), Matrix(2, y));
    }
    EXPECT_EQ(gem(2, 6)->getGemColor(), first);
    EXPECT_EQ(gem(2, 7)->getGemColor(), second);
    // Two gems bring 6 energy, 3 each, in both modes. Only the score depends on the mode: 2 points
    // a gem normally, 4 in bonus mode.
    EXPECT_EQ(game->getEnergy() - energy, 6);
    EXPECT_EQ(game->getScore() - score, bonus ? 8 : 4);
    EXPECT_EQ(game->getGemCount() - crushed, 2);
    // Waits 0.15 s, longer than the 0.1 s slide, after which the gems must stand exactly on their
    // cell centres and be back to normal status.
    settle();
    for (int y = 0; y < 8; y++) {
        EXPECT_EQ(gem(2, y)->getStatus(), STATUS_NORMAL);
        EXPECT_EQ(gem(2, y)->getPosition(), posGem[2][y]);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndBonus, CollapseTest, ::testing::Bool());

// The cells are 85 apart both ways: (575 - 65) / 6 and (865 - 270) / 7. The board is centred
// across the 640 wide screen, and 567.5 is the midpoint of the lowest and highest rows, (270 +
// 865) / 2.
TEST_F(GameFixture, BoardGeometryOn640x1136) {
    openGame();
    EXPECT_FLOAT_EQ(GEM_BOARD_Y, 567.5f);
    EXPECT_EQ(posGem[0][0], engine::Vec2(65, 270));
    EXPECT_EQ(posGem[6][7], engine::Vec2(575, 865));
}

// ---------------------------------------------------------------------------------------------
// Touch and matching

using TouchTest = GameFixture;

// Touches the first cell of each shape. The L and the line connect three gems by their sides and
// are crushed for 2 points each, 6 in all; on the diagonal the touched gem has no side neighbour
// of its colour and is refused.
TEST_F(TouchTest, AnLShapeIsCrushedADiagonalIsNot) {
    struct Case {
        const char* shape;
        std::vector<Matrix> cells;
        bool crushed;
    };
    const Case cases[] = {
        {"L", {Matrix(3, 3), Matrix(4, 3), Matrix(4, 4)}, true},
        {"line", {Matrix(1, 6), Matrix(2, 6), Matrix(3, 6)}, true},
        {"diagonal", {Matrix(3, 3), Matrix(4, 4), Matrix(5, 5)}, false},
    };
    openRunningGame();
    for (const Case& c : cases) {
        // The same game serves all the cases, so the slides of the previous crush must end before
        // the board is repainted and touched again.
        settle();
        paintNoGroups();
        // paintPink takes an initializer_list, which cannot be made from a vector, so the cells
        // are painted one at a time.
        for (const Matrix& m : c.cells) paintPink({m});
        int score = game->getScore();
        Gem* touched = gem(c.cells[0].x, c.cells[0].y);
        tapCell(c.cells[0].x, c.cells[0].y);
        if (c.crushed) {
            EXPECT_EQ(game->getScore() - score, 6) << c.shape;
            // A different Gem object in the touched cell shows that the collapse already ran
            // inside the tap, without a frame in between.
            EXPECT_NE(gem(c.cells[0].x, c.cells[0].y), touched) << c.shape;
        } else {
            EXPECT_EQ(game->getScore(), score) << c.shape;
            EXPECT_EQ(touched->getStatus(), STATUS_DISABLED) << c.shape;
        }
    }
}

// Follows one crush of four gems, 4 x 2 = 8 points, from the score to the top bar label and the
// floating "+8". The loaded board matters too: with it, the label about a game that does not count
// must be absent.
TEST_F(TouchTest, TheTopBarCountsTheScoreAndEachCrushShowsItsPoints) {
    loadBoard(kExampleSeed);
    openRunningGame();
    ASSERT_NE(game->getScoreLabel(), nullptr);
    EXPECT_EQ(game->getScoreLabel()->getString(), "SCORE 0");
    EXPECT_EQ(game->getNoSeedLabel(), nullptr) << "the shared board counts";
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(4, 3), Matrix(4, 4), Matrix(5, 4)});
    tapCell(3, 3);
    app->step();
    EXPECT_EQ(game->getScore(), 8);
    EXPECT_EQ(game->getScoreLabel()->getString(), "SCORE 8");
    auto* points = static_cast<engine::Label*>(app->findByName("crushScore"));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->getString(), "+8");
    // Rising from the middle of the crushed cells.
    const engine::Vec2 middle = (posGem[3][3] + posGem[4][3] + posGem[4][4] + posGem[5][4]) * 0.25f;
    // The columns 3, 4, 4, 5 average 4, so x is 65 + 4 x 85 = 405; the rows 3, 3, 4, 4 average
    // 3.5, so y is 567.5. Only a lower bound is checked for y because the label is already rising.
    EXPECT_NEAR(points->getPositionX(), middle.x, 1);
    EXPECT_GE(points->getPositionY(), middle.y - 1);
    app->advance(1.0f, 0.05f);
    EXPECT_EQ(app->findByName("crushScore"), nullptr) << "gone after a moment";
}

// The counterpart of the check above: nothing is loaded, the scene deals at random, and the notice
// must exist with this text.
TEST_F(TouchTest, AGameWithoutTheServersBoardSaysItDoesNotCount) {
    openRunningGame();
    ASSERT_NE(game->getNoSeedLabel(), nullptr);
    EXPECT_EQ(game->getNoSeedLabel()->getString(), "No server board: this game does not count");
}

TEST_F(TouchTest, AGroupOfTwoFlashesGreyForHalfASecondAndBreaksTheCombo) {
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4)});
    // Counts one crush without removing any gem, which gives the refused touch below a combo to
    // break.
    game->detectBonusMode();
    ASSERT_EQ(game->getCombo(), 1);
    int score = game->getScore(), energy = game->getEnergy();
    tapCell(3, 4);
    EXPECT_EQ(game->getCombo(), 0);
    EXPECT_EQ(gem(3, 3)->getStatus(), STATUS_DISABLED);
    EXPECT_EQ(gem(3, 4)->getStatus(), STATUS_DISABLED);
    EXPECT_TRUE(gem(3, 4)->isTouchable());
    EXPECT_EQ(game->getScore(), score);
    EXPECT_EQ(game->getEnergy(), energy);
    // The grey lasts 0.5 s. After 40 frames (0.4 s) it must still show, and after 15 more (0.55 s)
    // it must be gone from both gems, not just the touched one.
    step(40);
    EXPECT_EQ(gem(3, 3)->getStatus(), STATUS_DISABLED);
    step(15);
    EXPECT_EQ(gem(3, 3)->getStatus(), STATUS_NORMAL);
    EXPECT_EQ(gem(3, 4)->getStatus(), STATUS_NORMAL);
}

// Three pink gems stand in a line, but the third is turned into a powerup. Matching looks at the
// type as well as the colour, so only two are left and the touch is refused.
TEST_F(TouchTest, SpecialAndPowerupGemsOfTheColourDoNotJoinAGroup) {
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    gem(3, 5)->setType(TYPE_POWERUP);
    gem(3, 5)->setPowerUp(POWERUP_BOMB);
    int score = game->getScore();
    tapCell(3, 3);
    EXPECT_EQ(game->getScore(), score);  // a group of two: refused
    EXPECT_EQ(gem(3, 3)->getStatus(), STATUS_DISABLED);
}

// The ring is made of the group's side neighbours: (2,3) to (2,5), (4,3) to (4,5), (3,2) and
// (3,6). Diagonal corners are not part of it, and a special inside it is left alone.
TEST_F(TouchTest, BonusModeAddsTheRingButSparesSpecials) {
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    Gem* special = gem(2, 4);
    special->setType(TYPE_SPECIAL);
    special->setSpecial(SPECIAL_PLASMA);
    game->showFlame();
    ASSERT_TRUE(game->isBonusMode());
    int score = game->getScore(), crushed = game->getGemCount();
    tapCell(3, 4);
    // 3 + the ring of 8, less the special: 10 gems at 4 points.
    EXPECT_EQ(game->getGemCount() - crushed, 10);
    EXPECT_EQ(game->getScore() - score, 40);
    // The special stays, fallen by the one ring cell below it.
    EXPECT_EQ(gem(2, 3), special);
    EXPECT_EQ(special->getType(), TYPE_SPECIAL);
}

// The fireball pays 50 at the touch, but its area collapses only when the effect ends. A plain
// crush made meanwhile marks its gems and leaves the rest to that same collapse, so gems do not
// fall through a running effect.
TEST_F(TouchTest, APlainCrushDuringASpecialEffectWaitsForItsEnd) {
    openRunningGame();
    paintNoGroups();
    gem(0, 7)->setType(TYPE_SPECIAL);
    gem(0, 7)->setSpecial(SPECIAL_FIREBALL);
    paintPink({Matrix(4, 4), Matrix(5, 4), Matrix(6, 4)});
    int score = game->getScore();
    tapCell(0, 7);
    EXPECT_EQ(game->getPendingEffects(), 1);
    EXPECT_EQ(game->getScore() - score, 50);
    tapCell(5, 4);
    // Hidden at once, nothing fallen, nothing scored yet.
    EXPECT_EQ(gem(5, 4)->getStatus(), STATUS_EXPLODED);
    EXPECT_FALSE(gem(5, 4)->isVisible());
    EXPECT_EQ(game->getScore() - score, 50);
    // The fireball takes column 0 and the bottom row, 8 + 7 - 1 = 14 cells. The pink group in row
    // 4 lies outside that area and adds its own 3.
    EXPECT_EQ(countExploded(), 14 + 3);
    // After 0.4 s the effect is over and a single collapse pays for all 17 marked gems at 2 points
    // each, 34 on top of the 50.
    step(40);
    EXPECT_EQ(game->getPendingEffects(), 0);
    EXPECT_EQ(countExploded(), 0);
    EXPECT_EQ(game->getScore() - score, 50 + 2 * 17);
}

TEST_F(TouchTest, ATouchBetweenGemsDoesNothing) {
    openRunningGame();
    int score = game->getScore();
    // Halfway between two cells is inside neither bounding box only if gems are smaller than the
    // pitch; the far corner of the screen is outside every gem.
    app->tap(engine::Vec2(2, 2));
    EXPECT_EQ(game->getScore(), score);
    EXPECT_EQ(countExploded(), 0);
}

// ---------------------------------------------------------------------------------------------
// Specials

using SpecialTest = GameFixture;

// Compares the exact set of exploded cells right after the touch, then lets the effect end and
// counts again. Each case gets a board of its own.
TEST_F(SpecialTest, FireballAndPlasmaClearTheirAreas) {
    struct Case {
        const char* name;
        GemSpecial kind;
        Matrix at;
        std::set<std::pair<int, int>> area;
    };
    std::set<std::pair<int, int>> fireball, corner, centre;
    // The fireball stands at (2, 5) but clears its column and row 0, the bottom one, not the row
    // it stands in.
    for (int y = 0; y < 8; y++) fireball.insert({2, y});
    for (int x = 0; x < 7; x++) fireball.insert({x, 0});
    // Plasma reaches two cells in each direction and is cut off at the edge of the board: 3 x 3
    // cells from the corner, the full 5 x 5 from the middle.
    for (int x = 0; x <= 2; x++)
        for (int y = 0; y <= 2; y++) corner.insert({x, y});
    for (int x = 1; x <= 5; x++)
        for (int y = 2; y <= 6; y++) centre.insert({x, y});
    const Case cases[] = {
        {"fireball at (2, 5)", SPECIAL_FIREBALL, Matrix(2, 5), fireball},
        {"plasma in the corner", SPECIAL_PLASMA, Matrix(0, 0), corner},
        {"plasma in the middle", SPECIAL_PLASMA, Matrix(3, 4), centre},
    };
    for (const Case& c : cases) {
        openRunningGame();
        Gem* special = gem(c.at.x, c.at.y);
        special->setType(TYPE_SPECIAL);
        special->setSpecial(c.kind);
        int score = game->getScore(), crushed = game->getGemCount();
        tapCell(c.at.x, c.at.y);
        EXPECT_EQ(explodedCells(game), c.area) << c.name;
        EXPECT_EQ(game->getScore() - score, 50) << c.name;
        // The touch itself counts as 10 gems. The area is added by the later collapse, one for
        // each cell including the special's own, so the fireball ends at 10 + 14 = 24.
        EXPECT_EQ(game->getGemCount() - crushed, 10) << c.name;
        step(40);
        EXPECT_EQ(countExploded(), 0) << c.name;
        EXPECT_EQ(game->getGemCount() - crushed, 10 + static_cast<int>(c.area.size())) << c.name;
        // Throws the app away and builds a new one, so no effect, score or special carries over.
        // After the last case the framework's own TearDown runs on the fresh fixture.
        TearDown();
        SetUp();
    }
}

TEST_F(SpecialTest, OtherSpecialsAndPowerupsInTheAreaAreSpared) {
    openRunningGame();
    gem(3, 4)->setType(TYPE_SPECIAL);
    gem(3, 4)->setSpecial(SPECIAL_PLASMA);
    gem(4, 4)->setType(TYPE_POWERUP);
    gem(4, 4)->setPowerUp(POWERUP_SORT);
    tapCell(3, 4);
    // The plasma in the middle covers 25 cells including its own; the powerup beside it is spared,
    // which leaves 24.
    EXPECT_EQ(explodedCells(game).size(), 24u);
    EXPECT_NE(gem(4, 4)->getStatus(), STATUS_EXPLODED);
}

// ---------------------------------------------------------------------------------------------
// Combo and bonus mode

using ComboTest = GameFixture;

// Local time 10:mm:ss on 2026-01-01 (UTC, offset 0).
long long localSecond(int minute, int second) { return 1767261600LL + 60 * minute + second; }

// Feeds chosen clock seconds to detectBonusMode() without crushing anything. A crush in the same
// or the next second adds to the combo, a gap of two starts it again at 1, and second 0 after 59
// counts as the next one.
TEST_F(ComboTest, CrushesAtMostOneClockSecondApartCountUp) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> crushes;  // minute, second
        int combo;
    };
    const Case cases[] = {
        {"10 11 11 12", {{1, 10}, {1, 11}, {1, 11}, {1, 12}}, 4},
        {"12 then 14 restarts", {{0, 10}, {0, 11}, {0, 12}, {0, 14}}, 1},
        {"59 then 0", {{0, 58}, {0, 59}, {1, 0}}, 3},
        {"0 then 0 restarts", {{1, 0}, {1, 0}}, 1},
    };
    openRunningGame();
    for (const Case& c : cases) {
        game->disableResult(false);  // combo to 0 (vFound is empty)
        for (auto [minute, second] : c.crushes) {
            // The combo counts the seconds of the game's timer ticks: let the tick come.
            app->setWallClock(localSecond(minute, second));
            step();
            game->detectBonusMode();
        }
        EXPECT_EQ(game->getCombo(), c.combo) << c.name;
    }
}

TEST_F(ComboTest, TheEleventhCrushStartsFiveSecondsOfBonusMode) {
    openRunningGame();
    // The wall clock is set once and frames do not move it, so all eleven crushes fall into the
    // same clock second and the combo cannot lapse while the gems settle.
    app->setWallClock(localSecond(1, 10));
    for (int i = 0; i < 10; i++) {
        settle();
        paintNoGroups();
        paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
        tapCell(3, 3);
    }
    EXPECT_EQ(game->getCombo(), 10);
    EXPECT_FALSE(game->isBonusMode());
    settle();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    int crushed = game->getGemCount();
    tapCell(3, 3);
    ASSERT_TRUE(game->isBonusMode());
    EXPECT_EQ(game->getGemCount() - crushed, 3);  // no ring on the crush that starts it
    ASSERT_NE(game->getFlameLayer(), nullptr);
    EXPECT_EQ(game->getFlameLayer()->getChildrenCount(), 4u);
    // A refused touch does not end it.
    settle();
    paintNoGroups();
    // Without any group on the board this touch is refused. Such a touch breaks a running combo,
    // but bonus mode must outlast it.
    tapCell(0, 0);
    EXPECT_TRUE(game->isBonusMode());
    // The settle above already used 0.15 s, so this reaches 4.85 s of the five. The 0.2 s that
    // follow pass the end, which also resets the combo and removes the flames.
    app->advance(4.7f, 0.01f);
    EXPECT_TRUE(game->isBonusMode());
    app->advance(0.2f, 0.01f);
    EXPECT_FALSE(game->isBonusMode());
    EXPECT_EQ(game->getCombo(), 0);
    EXPECT_EQ(game->getFlameLayer(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Energy

using EnergyTest = GameFixture;

// Callers mostly compare the count before and after an action, because specials from earlier steps
// may still be on the board.
int countType(GameScene* game, GemType type) {
    int n = 0;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++)
            if (game->gemAt(x, y)->getType() == type) n++;
    return n;
}

// Half a second of frames holds one energy tick for each case. 98 drains to 96, while 105 counts
// as full: the bar goes back to 0 and one special appears on the board.
TEST_F(EnergyTest, TheTickDrainsTwoAndAFullBarDropsASpecial) {
    struct Case {
        int before;
        int after;
        int specials;
    };
    // Energy above 0 drains by 2, so 1 becomes -1 (shown as an empty bar).
    const Case cases[] = {{98, 96, 0}, {105, 0, 1}, {0, 0, 0}, {1, -1, 0}};
    openRunningGame();
    for (const Case& c : cases) {
        // Taken anew for each case: the special dropped by the 105 case stays on the board and
        // must not count for the cases after it.
        int specials = countType(game, TYPE_SPECIAL);
        game->setEnergy(c.before);
        app->advance(0.5f, 0.01f);
        EXPECT_EQ(game->getEnergy(), c.after) << c.before;
        EXPECT_EQ(countType(game, TYPE_SPECIAL) - specials, c.specials) << c.before;
    }
}

// A special on a solution cell would destroy the only move the game may know of. The drop position
// is random, so 20 seeds with five forced drops each are tried.
TEST_F(EnergyTest, ASpecialNeverLandsOnTheSolutionMove) {
    for (int seed = 1; seed <= 20; seed++) {
        seedRandom(seed);
        openRunningGame();
        for (int i = 0; i < 5; i++) {
            // A copy, because the game may replace its solution during the frames below, and the
            // check concerns the move that was known when the special dropped.
            std::vector<Matrix> solution = game->getSolution();
            int specials = countType(game, TYPE_SPECIAL);
            game->setEnergy(102);
            app->advance(0.5f, 0.01f);
            ASSERT_LE(countType(game, TYPE_SPECIAL), specials + 1);
            for (const Matrix& m : solution) EXPECT_NE(gem(m.x, m.y)->getType(), TYPE_SPECIAL) << seed;
        }
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------------------------------------
// Powerups

using PowerupTest = GameFixture;

// Places each powerup by hand at the end of a pink group of three, then checks the points, the
// gems, the stock in ME and the label. The case ends before the first five-second tick, so no
// queued powerup lands on the board meanwhile.
TEST_F(PowerupTest, EachPowerupScoresConsumesStockAndUpdatesItsLabel) {
    struct Case {
        GemPowerUp kind;
        int score;  // at the touch plus the collapse
        int gems;
    };
    const Case cases[] = {
        {POWERUP_BOMB, 10 + 2 * 11, 1 + 11},     // the group of 3 and its ring of 8
        {POWERUP_COLOR, 20 + 2 * 3, 2 + 3},      // the group of 3
        {POWERUP_BLACKHOLE, 30 + 2 * 3, 3 + 3},  // every pink gem and itself
        {POWERUP_SORT, 40, 4},                   // nothing removed
    };
    for (const Case& c : cases) {
        g_nSuperCube.clear();
        // The first entry of row r is r % 5, so neighbouring table rows begin with consecutive
        // colours. The check for the sort powerup below relies on that.
        for (int r = 0; r < 12; r++) g_nSuperCube.push_back({r % 5, 1, 2, 3, 4, 0, 1, 2});
        // The stock must be set before the game opens, since the scene then shows it in the label
        // and queues it. One use has to take both the stock and the label from 2 to 1.
        ME->nPowerup[c.kind] = 2;
        openRunningGame();
        ASSERT_NE(game->getPowerupLabel(c.kind), nullptr) << "no font";
        EXPECT_EQ(game->getPowerupLabel(c.kind)->getString(), "2");
        paintNoGroups();
        paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
        gem(3, 3)->setType(TYPE_POWERUP);
        gem(3, 3)->setPowerUp(c.kind);
        int score = game->getScore(), gems = game->getGemCount();
        tapCell(3, 3);
        step(60);
        EXPECT_EQ(game->getScore() - score, c.score) << c.kind;
        EXPECT_EQ(game->getGemCount() - gems, c.gems) << c.kind;
        EXPECT_EQ(ME->nPowerup[c.kind], 1) << c.kind;
        ASSERT_NE(game->getPowerupLabel(c.kind), nullptr);
        EXPECT_EQ(game->getPowerupLabel(c.kind)->getString(), "1") << c.kind;
        EXPECT_TRUE(game->isGameRunning());
        EXPECT_EQ(countExploded(), 0);
        EXPECT_EQ(countType(game, TYPE_POWERUP), 0) << c.kind;
        if (c.kind == POWERUP_SORT) {
            // Every column is one table row: column x + 1 follows column x.
            int first = -1;
            // Tries each start row that leaves seven rows, 0 to 5, and compares only the bottom
            // gem of each column. From row 0 the bottom line would read 0, 1, 2, 3, 4, 0, 1; if no
            // start fits, first stays -1.
            for (int r = 0; r + 7 <= 12 && first < 0; r++) {
                bool all = true;
                for (int x = 0; x < 7; x++) all = all && gem(x, 0)->getGemColor() == g_nSuperCube[r + x][0];
                if (all) first = r;
            }
            EXPECT_GE(first, 0);
        }
        ME->nPowerup[c.kind] = 0;
        TearDown();
        SetUp();
    }
    // The fixture does not reset this global table, so rows left here would reach the tests that
    // run later.
    g_nSuperCube.clear();
}

// With only 8 rows the powerup is still used up and its stock drops to 0, but no gem changes
// colour, not even the one that carried it.
TEST_F(PowerupTest, SortWithATooShortTableOnlyTurnsItselfPlain) {
    g_nSuperCube.assign(8, std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2});
    ME->nPowerup[POWERUP_SORT] = 1;
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(5, 7), Matrix(6, 7), Matrix(6, 6)});  // a move, so nothing is repaired
    gem(3, 3)->setType(TYPE_POWERUP);
    gem(3, 3)->setPowerUp(POWERUP_SORT);
    int before[7][8];
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) before[x][y] = gem(x, y)->getGemColor();
    tapCell(3, 3);
    EXPECT_EQ(gem(3, 3)->getType(), TYPE_NORMAL);
    EXPECT_EQ(ME->nPowerup[POWERUP_SORT], 0);
    int changed = 0;
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) changed += gem(x, y)->getGemColor() != before[x][y];
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(countType(game, TYPE_POWERUP), 0);
    g_nSuperCube.clear();
}

// Checks three things about placement: it happens only on the five-second ticks, at most one
// powerup goes down per tick, and none lands on the move the game has in store.
TEST_F(PowerupTest, QueuedPowerupsArePlacedOnTheFiveSecondTicksNextToAPair) {
    ME->nPowerup[POWERUP_BOMB] = 2;
    ME->nPowerup[POWERUP_SORT] = 1;
    openRunningGame();
    // Opening the game queues one entry per powerup in stock, 2 + 1 = 3. Nothing is on the board
    // yet.
    EXPECT_EQ(g_vPowerUp.size(), 3u);
    // With the 0.15 s of settling this stops at 4.75 s, just before the first tick. Each round
    // below then runs 0.6 s across a tick and 4.4 s up to just before the next, 5 s together.
    app->advance(4.6f, 0.01f);
    EXPECT_EQ(game->getPowerupsOnBoard(), 0);
    // A tick may find no spot (the queue keeps the powerup); placements happen only on ticks.
    int placed = 0;
    for (int tick = 1; tick <= 30 && placed < 3; tick++) {
        std::vector<Matrix> solution = game->getSolution();
        app->advance(0.6f, 0.01f);  // the tick at 5 s * tick
        int now = game->getPowerupsOnBoard();
        ASSERT_LE(now, placed + 1);
        if (now == placed + 1) {
            for (const Matrix& m : solution)
                EXPECT_NE(gem(m.x, m.y)->getType(), TYPE_POWERUP) << "placed on the solution move";
        }
        placed = now;
        app->advance(4.4f, 0.01f);
        EXPECT_EQ(game->getPowerupsOnBoard(), placed) << "placed between ticks";
    }
    EXPECT_EQ(placed, 3);
    EXPECT_TRUE(g_vPowerUp.empty());
    EXPECT_EQ(countType(game, TYPE_POWERUP), 3);
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) {
            Gem* g = gem(x, y);
            if (g->getType() != TYPE_POWERUP) continue;
            // One of the four shapes: two gems of its colour (the board has not changed since).
            bool shaped = false;
            for (const PowerupPair& p : POWERUP_PAIRS) {
                // The offsets can point outside the board for a gem at the edge, so both results
                // are tested for null before their colours are read.
                Gem* a = game->gemAt(x + p.ax, y + p.ay);
                Gem* b = game->gemAt(x + p.bx, y + p.by);
                shaped = shaped || (a && b && a->getGemColor() == g->getGemColor() &&
                                    b->getGemColor() == g->getGemColor());
            }
            EXPECT_TRUE(shaped) << x << "," << y;
        }
}

// Eight bombs are queued and there is time for about 30 ticks, yet five is the limit: three must
// stay in the queue. The wall clock stands still, so 150 s of frames do not end the game.
TEST_F(PowerupTest, NeverMoreThanFivePowerupsOnTheBoard) {
    ME->nPowerup[POWERUP_BOMB] = 8;
    openRunningGame();
    app->advance(150.0f, 0.05f);
    EXPECT_EQ(game->getPowerupsOnBoard(), 5);
    EXPECT_EQ(countType(game, TYPE_POWERUP), 5);
    EXPECT_EQ(g_vPowerUp.size(), 3u);
}

// The count kept by the game must match the powerups really on the board after a splash has
// repainted some of them. Whether that happens depends on the random placement, so eleven seeds
// are tried.
TEST_F(PowerupTest, AColourSplashThatPaintsOverPowerupsLowersTheirCount) {
    int seedsWithPowerupsPaintedOver = 0;
    for (long seed = 1; seed <= 11; seed++) {
        ME->nPowerup[POWERUP_BOMB] = 4;
        ME->nPowerup[POWERUP_COLOR] = 1;
        seedRandom(seed);
        openRunningGame();
        app->advance(30.0f, 0.05f);  // the five-second placements
        Gem* splash = nullptr;
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 8; y++)
                if (gem(x, y)->getType() == TYPE_POWERUP && gem(x, y)->getPowerUp() == POWERUP_COLOR)
                    splash = gem(x, y);
        // Some seeds may not have placed the colour powerup by now; those are skipped.
        if (splash) {
            int before = countType(game, TYPE_POWERUP);
            ASSERT_EQ(game->getPowerupsOnBoard(), before) << "seed " << seed;
            Matrix at = splash->getMatrixPos();
            tapCell(at.x, at.y);
            step(60);
            int after = countType(game, TYPE_POWERUP);
            EXPECT_EQ(game->getPowerupsOnBoard(), after) << "seed " << seed;
            // The splash itself always accounts for one powerup less. A larger drop, say from 5 to
            // 3, means it painted over another one, which is the case this test is after.
            if (after < before - 1) seedsWithPowerupsPaintedOver++;
        }
        TearDown();
        SetUp();
    }
    // Keeps the test from passing without having tried anything: if placement changes and no seed
    // hits the case any more, this fails and other seeds are needed.
    EXPECT_GT(seedsWithPowerupsPaintedOver, 0) << "no seed tried the case";
}

// ---------------------------------------------------------------------------------------------
// Repair and hints

using RepairTest = GameFixture;

// Checks a solution independently of the game's own search: at least three cells, one colour, and
// all of them reachable from the first through side neighbours.
bool legalGroup(GameScene* game, const std::vector<Matrix>& cells) {
    if (cells.size() < 3) return false;
    GemColor color = game->gemAt(cells[0].x, cells[0].y)->getGemColor();
    for (const Matrix& m : cells)
        if (game->gemAt(m.x, m.y)->getGemColor() != color) return false;
    // connected through side neighbours
    std::set<std::pair<int, int>> all, reached = {{cells[0].x, cells[0].y}};
    for (const Matrix& m : cells) all.insert({m.x, m.y});
    // Repeats until a pass adds nothing, because one pass in set order can miss cells. From (5,7)
    // with (6,6) and (6,7), the first pass skips (6,6), which is not adjacent yet, and adds (6,7);
    // the second then reaches (6,6).
    for (bool grew = true; grew;) {
        grew = false;
        for (auto c : all) {
            if (reached.count(c)) continue;
            for (auto r : reached)
                if (std::abs(r.first - c.first) + std::abs(r.second - c.second) == 1) {
                    reached.insert(c);
                    grew = true;
                    break;
                }
        }
    }
    return reached.size() == all.size();
}

// Starts each round from a board without any group, so checkSolution() has to repaint something.
// The five gems set aside must keep their colours, and the solution may use only cells that are in
// play.
TEST_F(RepairTest, ABoardWithoutMovesGetsOneAndSpareGemsAreNotRepainted) {
    openRunningGame();
    for (int seed = 1; seed <= 40; seed++) {
        settle();
        paintNoGroups();
        // One gem for each state that takes a gem out of play: special, powerup, disabled,
        // exploded and sliding.
        Gem* spared[5] = {gem(0, 0), gem(1, 3), gem(2, 4), gem(3, 5), gem(4, 6)};
        spared[0]->setType(TYPE_SPECIAL);
        spared[0]->setSpecial(SPECIAL_FIREBALL);
        spared[1]->setType(TYPE_POWERUP);
        spared[1]->setPowerUp(POWERUP_COLOR);
        spared[2]->disableGem(false);
        spared[3]->explode(EXPLODE_NORMAL, false);
        spared[4]->moveToMyPos();
        int colors[5];
        for (int i = 0; i < 5; i++) colors[i] = spared[i]->getGemColor();
        // Gives the repair a different random choice in each round, so over 40 rounds it is
        // tempted to pick the spared gems' places.
        game->seedGameRandom(seed);
        game->checkSolution();
        EXPECT_TRUE(legalGroup(game, game->getSolution())) << seed;
        for (const Matrix& m : game->getSolution()) EXPECT_TRUE(game->isInPlay(m.x, m.y)) << seed;
        for (int i = 0; i < 5; i++) EXPECT_EQ(spared[i]->getGemColor(), colors[i]) << seed << " gem " << i;
        // back to a plain board for the next round
        for (int i = 0; i < 5; i++) spared[i]->convertToNormal(static_cast<GemColor>(colors[i]));
    }
}

// The group sits in the last corner of the board. The vectors are compared element by element, so
// the order counts as well: the search starts from (5,7) and reaches (6,6) by way of (6,7).
TEST_F(RepairTest, OnlyGroupFoundWhereTheScanReachesIt) {
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(5, 7), Matrix(6, 7), Matrix(6, 6)});
    game->checkSolution();
    std::vector<Matrix> expected = {Matrix(5, 7), Matrix(6, 7), Matrix(6, 6)};
    EXPECT_EQ(game->getSolution(), expected);
}

// While every gem slides, none is in play, so there is neither a move to find nor a gem to
// repaint. The check must return with an empty solution, and the game must find or make a move by
// itself once the slides are over.
TEST_F(RepairTest, ABoardOfSlidingGemsDoesNotHangAndIsRepairedLater) {
    openRunningGame();
    paintNoGroups();
    for (int x = 0; x < 7; x++)
        for (int y = 0; y < 8; y++) gem(x, y)->moveToMyPos();
    game->checkSolution();
    EXPECT_TRUE(game->getSolution().empty());
    app->advance(1.1f, 0.01f);
    EXPECT_TRUE(legalGroup(game, game->getSolution()));
}

using HintTest = GameFixture;

// The wait is six seconds: settling and the first advance come to 5.95 s, too early, and 0.4 s
// more pass the limit. A refused touch neither restarts the wait nor removes the markers; only a
// crush does.
TEST_F(HintTest, MarkersAfterSixIdleSecondsUntilTheNextCrush) {
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    game->checkSolution();
    app->advance(5.8f, 0.01f);
    EXPECT_FALSE(game->isHintShown());
    // A refused touch changes nothing.
    tapCell(0, 0);
    app->advance(0.4f, 0.01f);
    ASSERT_TRUE(game->isHintShown());
    ASSERT_EQ(game->getHintSprites().size(), 3u);
    // The markers follow the order of the solution, whose first cell is (3,3).
    EXPECT_EQ(game->getHintSprites()[0]->getPosition(), posGem[3][3]);
    tapCell(0, 0);
    step();
    EXPECT_TRUE(game->isHintShown());
    settle();
    tapCell(3, 4);
    EXPECT_FALSE(game->isHintShown());
    EXPECT_TRUE(game->getHintSprites().empty());
}

// ---------------------------------------------------------------------------------------------
// Game timer

using TimerTest = GameFixture;

// The label shows 109 minus the cycle second: 83 s, or 01:23, at second 26 and 00:10 at second 99.
// The sound belongs to the seconds with nine or fewer left, so 99 is still silent and 100 is not.
TEST_F(TimerTest, TheLabelCountsDownToCycleSecond109AndTheLastSecondsSound) {
    struct Case {
        int cycle;
        const char* label;
        bool tenSecondSound;
    };
    const Case cases[] = {
        {26, "01:23", false}, {99, "00:10", false}, {100, "00:09", true}, {108, "00:01", true}};
    g_bEffect = true;
    openRunningGame();
    for (const Case& c : cases) {
        setCycleSecond(c.cycle);
        // The counter is needed besides the name: at second 108 the last effect would still be the
        // one from second 100, even if nothing new had played.
        unsigned before = engine::Audio::shared().effectsPlayed();
        step();  // the first frame of the second
        ASSERT_NE(game->getTimeLabel(), nullptr);
        EXPECT_EQ(game->getTimeLabel()->getString(), c.label) << c.cycle;
        bool sounded = engine::Audio::shared().effectsPlayed() > before &&
                       engine::Audio::shared().lastEffect() == "Sound/10secs.mp3";
        EXPECT_EQ(sounded, c.tenSecondSound) << c.cycle;
        // Runs frames while the wall clock stands still. The label follows the clock, not the
        // number of frames, so it must not change.
        app->advance(0.9f, 0.01f);
        EXPECT_EQ(game->getTimeLabel()->getString(), c.label) << "one change per second";
    }
}

// Follows the end of a game through to the next scene: the timer logs second 109, the score and
// gem count pass to ResultScene's static fields, and the game scene is replaced.
TEST_F(TimerTest, CycleSecond109EndsTheGameAndHandsTheScoreOn) {
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    tapCell(3, 3);
    int score = game->getScore(), gems = game->getGemCount();
    ASSERT_GT(score, 0);
    // These fields are static and may hold values from an earlier test. A score is never below 0
    // here, so -1 shows whether a handover took place.
    ResultScene::nScore = -1;
    engine::LogCapture logs;
    setCycleSecond(109);
    app->advance(1.0f, 0.01f);
    EXPECT_TRUE(logs.contains("Game Time: 109"));
    EXPECT_EQ(ResultScene::nScore, score);
    EXPECT_EQ(ResultScene::nGem, gems);
    EXPECT_TRUE(ResultScene::bUnsharedBoard) << "dealt without a seed";
    app->advance(1.0f, 0.01f);
    EXPECT_NE(app->findByType<ResultScene>(), nullptr);
    EXPECT_EQ(app->findByType<GameScene>(), nullptr);
}

TEST_F(TimerTest, TheGameEndsOnTimeWhileAnEffectPlays) {
    openRunningGame();
    gem(3, 4)->setType(TYPE_SPECIAL);
    gem(3, 4)->setSpecial(SPECIAL_PLASMA);
    // The plasma's effect (0.3 s) is still playing when the clock reaches the end second.
    app->setWallClock(epochForCycle(108));
    // Lets the timer see second 108 first. The clock then goes to 108.9, still inside that second,
    // so the touch is accepted and starts the effect.
    step();
    app->advanceWallClock(0.9);
    tapCell(3, 4);
    ASSERT_EQ(game->getPendingEffects(), 1);
    ResultScene::nScore = -1;
    // Brings the clock to 109 with a single frame of 0.01 s, far less than the 0.3 s effect. Only
    // the 50 points of the touch can be in the score.
    app->advanceWallClock(0.1);
    step();
    EXPECT_EQ(ResultScene::nScore, 50) << "handed over in the first frame of second 109, the touch only: "
                                          "the effect's collapse never came";
    app->advance(1.0f, 0.01f);
    EXPECT_EQ(app->findByType<GameScene>(), nullptr);
}

// At second 115 the end has already passed, but the timer acts only when the second changes, so
// the deal still finishes. The move to 116 then ends the game with a score of 0, and the label
// stops at 00:00 instead of going below it.
TEST_F(TimerTest, AGameOpenedTooLateEndsOnItsFirstTick) {
    setCycleSecond(115);
    openRunningGame();
    ResultScene::nScore = -1;
    app->advanceWallClock(1.0);
    step();
    EXPECT_EQ(ResultScene::nScore, 0);
    EXPECT_EQ(game->getTimeLabel()->getString(), "00:00");
    app->advance(1.0f, 0.01f);
    EXPECT_NE(app->findByType<ResultScene>(), nullptr);
}

TEST_F(TimerTest, AGameBackCyclesAfterItsEndEndsInTheFirstFrame) {
    // The machine slept (no frames) from cycle second 40 to second 50 of the next cycle, when the
    // cycle second alone would say the game still runs.
    setCycleSecond(40);
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    tapCell(3, 3);
    ResultScene::nScore = -1;
    // 40 + 130 = 170, which is second 50 of the following cycle. The game has to compare more than
    // the cycle second to notice that its own end is long past.
    app->advanceWallClock(130.0);
    step();
    EXPECT_EQ(ResultScene::nScore, game->getScore());
    app->advance(1.0f, 0.01f);
    EXPECT_EQ(app->findByType<GameScene>(), nullptr);
}

// No frame ever sees second 109 itself, so the end must be recognised by having passed it, not by
// meeting it. The later frames, already beyond the end, must not end the game again.
TEST_F(TimerTest, AFrameLateAcrossTheEndEndsTheGameOnce) {
    setCycleSecond(107);
    openRunningGame();
    engine::LogCapture logs;
    app->advanceWallClock(3.5);  // 107 -> 110 in one frame
    step();
    app->advanceWallClock(1.0);
    app->advance(1.0f, 0.01f);
    size_t ends = 0;
    // rfind with position 0 matches only at the start of the line, so the sum counts the lines
    // that begin with this text.
    for (const std::string& line : logs.lines()) ends += line.rfind("Game over:", 0) == 0;
    EXPECT_EQ(ends, 1u);
    // Seconds that no frame saw are skipped, not logged afterwards.
    EXPECT_FALSE(logs.contains("Game Time: 108"));
    EXPECT_FALSE(logs.contains("Game Time: 109"));
}

// ---------------------------------------------------------------------------------------------
// Back key

using BackKeyTest = GameFixture;

// The first press opens the alert, the second removes it and leaves the game alone. The third must
// open a new one, which shows that closing the alert also took back its place in the static popup
// count.
TEST_F(BackKeyTest, OnePressAsksToQuitTheNextClosesOnlyTheAlert) {
    PopupBase::initPopupBase();
    openRunningGame();
    app->pressBack();
    AlertView* alert = app->findByType<AlertView>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(game->isGameRunning());  // the alert does not pause the game
    app->pressBack();
    step(2);
    EXPECT_EQ(app->findByType<AlertView>(), nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    EXPECT_NE(app->findByType<GameScene>(), nullptr);
    app->pressBack();
    EXPECT_NE(app->findByType<AlertView>(), nullptr);
}

// Quitting skips the result entirely: the main scene comes up and nothing is handed over. The
// crush beforehand makes sure there was a score that could have been passed on.
TEST_F(BackKeyTest, ConfirmingTheQuitReturnsToTheMainSceneAndDropsTheGame) {
    PopupBase::initPopupBase();
    openRunningGame();
    paintNoGroups();
    paintPink({Matrix(3, 3), Matrix(3, 4), Matrix(3, 5)});
    tapCell(3, 3);
    ASSERT_GT(game->getScore(), 0);
    ResultScene::nScore = -1;
    app->pressBack();
    AlertView* alert = app->findByType<AlertView>();
    ASSERT_NE(alert, nullptr);
    app->advance(0.8f, 0.05f);
    alert->getOkButton()->activate();
    app->step(2);
    EXPECT_EQ(app->findByType<GameScene>(), nullptr);
    EXPECT_NE(app->findByType<MainScene>(), nullptr);
    EXPECT_EQ(ResultScene::nScore, -1) << "nothing is scored";
}

// Here nobody closes the alert; it disappears together with the scene when the timer ends the
// game. The popup count is static and outlives both, so it must be lowered on this path too.
TEST_F(BackKeyTest, AQuitAlertThatLeavesWithTheEndedGameTakesItsCount) {
    PopupBase::initPopupBase();
    openRunningGame();
    app->pressBack();
    ASSERT_NE(app->findByType<AlertView>(), nullptr);
    ASSERT_EQ(PopupBase::TOTAL_POPUPS, 1);
    setCycleSecond(109);
    app->advance(1.0f, 0.01f);
    ASSERT_EQ(app->findByType<GameScene>(), nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
    // The next game still offers to quit.
    setCycleSecond(26, 1);
    // The clock was moved to second 26 of the next cycle first, since at 109 the new game would be
    // over at once. The fixture's game pointer is not updated by this, so the rest looks scenes up
    // through the app.
    app->director()->replaceScene(GameScene::createScene());
    app->advance(1.0f, 0.01f);
    app->pressBack();
    EXPECT_NE(app->findByType<AlertView>(), nullptr);
}

}  // namespace
