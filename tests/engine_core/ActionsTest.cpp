// Actions: timing over uneven frames, exact end states, composition, repetition, stopping, and
// removal of the running node from inside an action.
#include <gtest/gtest.h>

#include <functional>

#include "CoreFixture.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

// Each row of the table below drives one action through the same run: the test body builds a node
// with awkward starting values, lets the row adjust it, starts the row's action, steps past its
// end and hands the node back for checking. The later tests work on the fixture's scene directly
// and pin down what happens partway: leftover time, callbacks, repeats, stopping, and nodes
// removed while their actions run. Nodes and actions come back autoreleased, so each needs an
// owner before the first step.
struct EndStateCase {
    const char* name;
    // A factory rather than a ready action, because the table is evaluated when tests are
    // registered, before SetUp has created the app.
    std::function<Action*()> make;
    // May be null. When set, it runs after the common starting values, so it can override them:
    // FadeOut raises the opacity from 10 to 255 to have something to fade.
    std::function<void(Node*)> prepare;
    std::function<void(Node*)> check;
};

class ActionEndState : public CoreTest, public ::testing::WithParamInterface<EndStateCase> {};

}  // namespace

TEST_P(ActionEndState, LandsExactlyOnTargetOverUnevenFrames) {
    const EndStateCase& c = GetParam();
    Node* node = Node::create();
    // Fractional, non-default starting values make rounding visible. An action that added up small
    // steps per frame could miss the exact comparisons in the table, which allow no tolerance.
    node->setPosition(3.3f, 7.7f);
    node->setScale(1.3f);
    // With 350 as the start, RotateTo 10 has a short way of +20 degrees, yet must finish on 10 and
    // not 370. RotateBy -725 must finish on -375, without wrapping.
    node->setRotation(350);
    node->setOpacity(10);
    node->setColor(Color3B(10, 20, 30));
    // Calling an empty std::function throws, so rows that pass nullptr have to be skipped here.
    if (c.prepare) c.prepare(node);
    scene->addChild(node);
    node->runAction(c.make());
    // 0.7 s in uneven frames covering a 0.7 s action, plus one more frame.
    for (float dt : {0.013f, 0.2f, 0.031f, 0.17f, 0.0999f, 0.1871f, 0.05f}) app->step(1, dt);
    // The first six frames add up to 0.701 s, so the action ends in the sixth. The last 0.05 s
    // then shows that the finished action is gone and no longer moves the node.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    c.check(node);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores. A zero duration gets its own row because elapsed time divided by duration has
// no meaning there; the target must still be reached.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionEndState,
    ::testing::Values(
        EndStateCase{"MoveTo", [] { return MoveTo::create(0.7f, Vec2(101.1f, -33.3f)); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(101.1f, -33.3f)); }},
        EndStateCase{"MoveBy", [] { return MoveBy::create(0.7f, Vec2(10, -5)); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(3.3f + 10, 7.7f - 5)); }},
        EndStateCase{"ScaleTo", [] { return ScaleTo::create(0.7f, 0.37f, 2.5f); }, nullptr,
                     [](Node* n) {
                         EXPECT_EQ(n->getScaleX(), 0.37f);
                         EXPECT_EQ(n->getScaleY(), 2.5f);
                     }},
        EndStateCase{"ScaleBy", [] { return ScaleBy::create(0.7f, 2); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getScaleX(), 1.3f * 2); }},
        EndStateCase{"RotateToShortWay", [] { return RotateTo::create(0.7f, 10); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getRotation(), 10); }},
        EndStateCase{"RotateBy", [] { return RotateBy::create(0.7f, -725); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getRotation(), 350 - 725); }},
        EndStateCase{"FadeTo", [] { return FadeTo::create(0.7f, 128); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getOpacity(), 128); }},
        EndStateCase{"FadeIn", [] { return FadeIn::create(0.7f); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        EndStateCase{"FadeOut", [] { return FadeOut::create(0.7f); }, [](Node* n) { n->setOpacity(255); },
                     [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        EndStateCase{"TintTo", [] { return TintTo::create(0.7f, 200, 100, 0); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(200, 100, 0)); }},
        EndStateCase{"ZeroDurationMove", [] { return MoveTo::create(0, Vec2(1, 2)); }, nullptr,
                     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(1, 2)); }},
        EndStateCase{"SpawnOfMoveAndFade",
                     [] { return Spawn::create(MoveTo::create(0.3f, Vec2(5, 5)), FadeTo::create(0.7f, 99)); },
                     nullptr,
                     [](Node* n) {
                         // The move ends at 0.3 s while the fade runs on to 0.7 s, so the finished
                         // child has to hold its end position through the remaining frames.
                         EXPECT_EQ(n->getPosition(), Vec2(5, 5));
                         EXPECT_EQ(n->getOpacity(), 99);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, IntervalActionInterpolatesLinearly) {
    Node* node = Node::create();
    scene->addChild(node);
    node->runAction(MoveTo::create(1, Vec2(100, 0)));
    // step takes a frame count and the seconds per frame. One frame of 0.25 s in a 1 s move gives
    // x = 25, and the next 0.5 s brings it to 75.
    app->step(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
    app->step(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 75);
}

TEST_F(CoreTest, SequenceCarriesLeftoverTimeIntoTheNextStep) {
    Node* node = Node::create();
    scene->addChild(node);
    node->runAction(
        Sequence::create(MoveBy::create(0.25f, Vec2(100, 0)), MoveBy::create(0.5f, Vec2(0, 100))));
    app->step(1, 0.5f);  // 0.25 s of the second step done
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    // The first move uses 0.25 s of the frame, and the other 0.25 s is half of the second move,
    // hence y = 50. Dropping the leftover would leave y at 0.
    EXPECT_FLOAT_EQ(node->getPositionY(), 50);
    // The sequence counts as one running action, whatever the number of its steps.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // This brings the total to exactly 0.75 s. Reaching the duration is enough to finish; no
    // further frame is needed.
    app->step(1, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(CoreTest, SequenceCallbackFiresInTheFrameItsTimeIsReached) {
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<int> calls;
    // Declared outside the loop because both callbacks capture it by reference and record the
    // frame in which they run.
    int frame = 0;
    node->runAction(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { calls.push_back(frame); }),
                         DelayTime::create(0.5f), CallFunc::create([&] { calls.push_back(frame); })));
    // The fifth frame comes after both callbacks, so the exact comparison below also catches one
    // that fires twice.
    for (frame = 1; frame <= 5; ++frame) app->step(1, 0.3f);
    // 0.5 s is reached in frame 2 (0.6 s), 1.0 s in frame 4 (1.2 s): never early, never a frame late.
    EXPECT_EQ(calls, (std::vector<int>{2, 4}));
}

TEST_F(CoreTest, SpawnLastsAsLongAsItsLongestChild) {
    Node* node = Node::create();
    scene->addChild(node);
    bool after = false;
    auto* spawn = Spawn::create(MoveBy::create(0.2f, Vec2(10, 0)), DelayTime::create(0.6f));
    // The longer child decides: max(0.2, 0.6) = 0.6 s.
    EXPECT_FLOAT_EQ(spawn->getDuration(), 0.6f);
    node->runAction(Sequence::create(spawn, CallFunc::create([&] { after = true; })));
    app->step(1, 0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));
    // The move was over at 0.2 s, but the callback after the spawn still has to wait for the
    // delay.
    EXPECT_FALSE(after);
    app->step(1, 0.1f);
    EXPECT_TRUE(after);
}

TEST_F(CoreTest, RepeatRunsItsCountAndRepeatForeverNeverEnds) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    int repeats = 0;
    a->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), CallFunc::create([&] { ++repeats; })), 3));
    // A round of 0.05 s is shorter than the frames used here, so several rounds must fit into a
    // single step.
    b->runAction(RepeatForever::create(RotateBy::create(0.05f, 5)));
    app->step(1, 0.25f);  // two and a half rounds in one frame
    EXPECT_EQ(repeats, 2);
    // Two full rounds give x = 2 and half of the third adds 0.5. The tolerance allows for rounding
    // when 0.25 s is split into 0.1 s rounds.
    EXPECT_NEAR(a->getPositionX(), 2.5f, 1e-4);
    app->step(10, 0.1f);
    EXPECT_EQ(repeats, 3);
    EXPECT_FLOAT_EQ(a->getPositionX(), 3);
    EXPECT_EQ(a->getNumberOfRunningActions(), 0u);
    // 1.25 s holds 25 rounds of 0.05 s, and at 5 degrees each that makes 125 degrees. The
    // tolerance absorbs the rounding collected over those rounds.
    EXPECT_NEAR(b->getRotation(), 5 * (0.25f + 1.0f) / 0.05f, 1e-2);  // 20 degrees per second
    EXPECT_EQ(b->getNumberOfRunningActions(), 1u);
}

TEST_F(CoreTest, StoppingActions) {
    Node* node = Node::create();
    scene->addChild(node);
    // runAction returns the action it was given, which serves as the handle for stopAction.
    Action* move = node->runAction(MoveBy::create(1, Vec2(100, 0)));
    Action* tagged = FadeOut::create(1);
    tagged->setTag(7);
    node->runAction(tagged);
    node->runAction(RotateBy::create(1, 90));
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(node->getActionByTag(7), tagged);
    app->step(1, 0.5f);
    node->stopAction(move);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    // Only the rotation is still running in this frame; the move and the fade must stay at their
    // halfway values.
    app->step(1, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);  // stopped where it was
    // Half of 255 is 127.5, which ends up as 127.
    EXPECT_EQ(node->getOpacity(), 127);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    app->step(1, 1);
    // The rotation ran for 0.75 s of its 1 s: 90 * 0.75 = 67.5. Had it survived stopAllActions,
    // the extra second would have taken it to 90.
    EXPECT_FLOAT_EQ(node->getRotation(), 67.5f);
}

TEST_F(CoreTest, ActionsWaitWhileTheNodeIsOffStage) {
    // Without a parent, the node would be freed with the autorelease pool at the end of the first
    // frame, so the test holds its own reference.
    RefPtr<Node> node = Node::create();
    node->runAction(MoveTo::create(0.5f, Vec2(50, 0)));
    app->step(1, 1);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    scene->addChild(node.get());
    app->step(1, 0.25f);
    // The clock starts when the node enters the scene: 0.25 s of 0.5 s gives 25. Counting the
    // second spent off stage would give 50.
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
}

TEST_F(CoreTest, LastStepMayRemoveItsOwnNode) {
    auto& events = lifeLog;
    auto* probe = enginetest::Probe::create(&events, "fx");
    scene->addChild(probe);
    // Another move follows the removal, and the 0.5 s frame has time left for it. The sequence
    // therefore has to cope with its node leaving while it is still being stepped.
    probe->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(1, 1)),
                                      CallFunc::create([probe] { probe->removeFromParent(); }),
                                      MoveBy::create(0.1f, Vec2(1, 1))));
    app->step(1, 0.5f);
    app->step(1, 0.5f);
    // The probe no longer exists here, so only the log and the child count may be examined, not
    // the pointer.
    EXPECT_EQ(events.back(), "fx.freed");
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(CoreTest, RemoveSelfAndCallbacksStoppingOtherNodes) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    // a's callback removes b, whose own action would run later in the same pass.
    a->runAction(CallFunc::create([b] { b->removeFromParent(); }));
    bool bRan = false;
    b->runAction(CallFunc::create([&] { bRan = true; }));
    // A second action on the same node: the callback finishing in the first frame must not disturb
    // this delay, which runs out in the second frame at 0.1 + 0.1 s.
    a->runAction(Sequence::create(DelayTime::create(0.2f), RemoveSelf::create()));
    app->step(1, 0.1f);
    EXPECT_FALSE(bRan);
    app->step(1, 0.1f);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(CoreTest, AnimateShowsEachFrameAndEndsOnTheLast) {
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i) {
        // One pixel of four bytes, filled with 0, 60, 120 or 180, so each frame has its own
        // texture.
        Texture* tex = Texture::createWithPixels(1, 1, std::vector<uint8_t>(4, uint8_t(i * 60)));
        frames.push_back(SpriteFrame::createWithTexture(tex, Rect(0, 0, 1, 1)));
    }
    RefPtr<Animation> animation = Animation::createWithSpriteFrames(frames, 0.1f);  // kept, as the game does
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    Sprite* sprite = Sprite::createWithSpriteFrame(frames[0]);
    scene->addChild(sprite);
    sprite->runAction(Animate::create(animation.get()));
    // The sample times fall between frame changes, so rounding cannot tip the result: 0.15 s lies
    // in frame 1 and 0.25 s in frame 2.
    app->step(1, 0.15f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[1]));
    app->step(1, 0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[2]));
    // At 0.55 s the animation is past its 0.4 s end. Dividing by 0.1 would give index 5, so the
    // last frame, 3, has to stay on display.
    app->step(1, 0.3f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[3]));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}
