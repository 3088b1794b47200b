// Scheduler: intervals over uneven frames, delay and repeat, changes from inside ticks, pausing.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreFixture.h"

using namespace engine;
using enginetest::CoreTest;

namespace {

// Checks when callbacks scheduled on scene nodes fire as the app is stepped through frames of
// chosen length. The tests pass in the frame times themselves, so a firing lands on the frame in
// which it came due, whatever the speed of the machine. The timing cases share a helper that
// schedules one callback, plays a list of frames and returns the running time at each firing; the
// other cases count firings directly. A node has to be in the scene before its ticks count, so
// each case adds it there first or checks what happens when it is absent.
class Ticker : public Node {
public:
    static Ticker* create() {
        auto* t = new Ticker;
        t->autorelease();
        return t;
    }
    void timeThread(float dt) { ticks.push_back(dt); }
    std::vector<float> ticks;
};

// Runs frames of the given lengths; returns the running time at each firing.
std::vector<double> fireTimes(enginetest::CoreTest*, HeadlessApp& app, Node* node, float interval,
                              const std::vector<float>& frames, unsigned repeat = kRepeatForever,
                              float delay = 0) {
    std::vector<double> times;
    double now = 0;
    // The loop below advances now before it steps the app, so a firing is stamped with the end of
    // its frame, not the start.
    node->schedule([&](float) { times.push_back(now); }, "t", interval, repeat, delay);
    for (float dt : frames) {
        now += dt;
        app.step(1, dt);
    }
    // The callback refers to the locals times and now, so it must be gone before they are. This
    // also frees the key for a second run on the same node.
    node->unschedule("t");
    return times;
}

}  // namespace

TEST_F(CoreTest, IntervalTickNeverFiresEarlyOverUnevenFrames) {
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<float> frames;
    // Three frames add up to 0.0551 s, so no frame boundary pattern lines up with 0.5 s. The 400
    // frames last about 7.36 s, which makes 14 firings.
    for (int i = 0; i < 400; ++i) frames.push_back(i % 3 == 0 ? 0.031f : i % 3 == 1 ? 0.007f : 0.0171f);
    const std::vector<double> times = fireTimes(this, *app, node, 0.5f, frames);
    double total = 0;
    for (float f : frames) total += f;
    ASSERT_FALSE(times.empty());
    for (size_t k = 0; k < times.size(); ++k) {
        EXPECT_GE(times[k] + 1e-6, 0.5 * double(k + 1)) << "firing " << k << " came early";
        // 0.032 is just above the longest frame, 0.031 s: a tick can be late by the rest of the
        // frame it falls due in, but no more.
        EXPECT_LT(times[k], 0.5 * double(k + 1) + 0.032) << "firing " << k << " came more than a frame late";
    }
    EXPECT_EQ(times.size(), size_t(std::floor(total / 0.5)));
}

TEST_F(CoreTest, LongFrameFiresOnceWithoutCatchUpBurst) {
    Node* node = Node::create();
    scene->addChild(node);
    // The first frame passes the due times 1, 2 and 3 but gives one firing. Its spare half second
    // still counts, so 0.1 + 0.1 + 0.3 more is enough for the next.
    const std::vector<double> times = fireTimes(this, *app, node, 1.0f, {3.5f, 0.1f, 0.1f, 0.3f, 0.1f});
    // Once for the long frame; the phase is kept (next due at 4.0 s of frame time).
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 3.5, 1e-6);
    EXPECT_NEAR(times[1], 4.0, 1e-6);
}

TEST_F(CoreTest, EveryFrameTickAndDelayAndRepeat) {
    Node* node = Node::create();
    scene->addChild(node);
    EXPECT_EQ(fireTimes(this, *app, node, 0, {0.1f, 0.1f, 0.1f}).size(), 3u);
    // Delay 0.25, then every 0.2 s, 1 + 2 firings in all.
    const auto times = fireTimes(this, *app, node, 0.2f, std::vector<float>(12, 0.1f), 2, 0.25f);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.3, 1e-6);
    EXPECT_NEAR(times[1], 0.5, 1e-6);
    EXPECT_NEAR(times[2], 0.7, 1e-6);
}

TEST_F(CoreTest, ScheduleOnceFiresOnceAndUnschedules) {
    Node* node = Node::create();
    scene->addChild(node);
    int fired = 0;
    node->scheduleOnce([&](float) { ++fired; }, 0.2f, "once");
    app->step(10, 0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(node->isScheduled("once"));
}

TEST_F(CoreTest, MemberTicksByPointer) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->schedule(&Ticker::timeThread, 1.0f);
    EXPECT_TRUE(t->isScheduled(&Ticker::timeThread));
    // 2.5 s ends halfway between two firings, so float rounding cannot change the count.
    app->step(25, 0.1f);
    ASSERT_EQ(t->ticks.size(), 2u);
    EXPECT_NEAR(t->ticks[0], 1.0f, 1e-5);  // the callback gets the time since its last firing
    t->unschedule(&Ticker::timeThread);
    app->step(20, 0.1f);
    EXPECT_EQ(t->ticks.size(), 2u);
}

TEST_F(CoreTest, TicksMayUnscheduleRescheduleAndRemoveThemselves) {
    Node* node = Node::create();
    scene->addChild(node);
    int a = 0, b = 0;
    // Restarts itself with a longer interval, like a timer that starts again from zero.
    node->schedule(
        [&](float) {
            ++a;
            // The callback goes on using its captures after unscheduling itself, so the scheduler
            // has to keep the running closure alive until it returns.
            node->unschedule("a");
            node->schedule([&](float) { ++b; }, "a", 1.0f);
        },
        "a", 0.1f);
    app->step(1, 0.1f);
    EXPECT_EQ(a, 1);
    app->step(9, 0.1f);
    EXPECT_EQ(b, 0);
    app->step(1, 0.1f);
    EXPECT_EQ(b, 1);

    auto& events = lifeLog;
    auto* probe = enginetest::Probe::create(&events, "deal");
    scene->addChild(probe);
    int later = 0;
    probe->schedule([probe](float) { probe->removeFromParent(); }, "gone", 0);
    probe->schedule([&](float) { ++later; }, "after", 0);
    app->step(2, 0.1f);
    EXPECT_EQ(later, 0);  // cleanup unscheduled the sibling tick before it ran
    EXPECT_EQ(events.back(), "deal.freed");
}

TEST_F(CoreTest, NodeOffStageDoesNotTickOrAccumulate) {
    // The node has no parent at first and loses it again later, so this reference keeps it alive
    // in between.
    RefPtr<Node> node = Node::create();
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "t", 0.5f);
    app->step(10, 0.1f);
    EXPECT_EQ(fired, 0);
    scene->addChild(node.get());
    app->step(4, 0.1f);
    EXPECT_EQ(fired, 0);  // no time was banked while off stage
    app->step(1, 0.1f);
    EXPECT_EQ(fired, 1);
    // Without cleanup the tick is not unscheduled, so the silence that follows comes from being
    // off stage.
    node->removeFromParentAndCleanup(false);
    app->step(10, 0.1f);
    EXPECT_EQ(fired, 1);
}

TEST_F(CoreTest, StoppedAnimationStopsTicksAndActions) {
    Node* node = Node::create();
    scene->addChild(node);
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "t", 0);
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    int posted = 0;
    Director* director = Director::getInstance();
    director->stopAnimation();
    MainQueue::shared().post([&] { ++posted; });
    app->step(5, 0.1f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(posted, 1);  // completions still arrive
    director->startAnimation();
    app->step(1, 0.1f);
    EXPECT_EQ(fired, 1);
    // One 0.1 s frame of a 1 s move by 10 gives 1; had the five stopped frames counted, it would
    // be further along.
    EXPECT_FLOAT_EQ(node->getPositionX(), 1);
}
