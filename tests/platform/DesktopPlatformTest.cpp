// The desktop stand-in reached through JNITool::gojava without a JVM: the clock offset measured
// against a local server, the test store, the reward clip, the banner, the lives notification,
// links opened through a program (no shell) and screenshot sharing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "bridge/BridgeCallbacks.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/base/WallClock.h"
#include "engine/director/MessageBox.h"
#include "engine/services/FileUtils.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/MenuItem.h"
#include "platform/DesktopPlatform.h"
#include "platform/RewardClipPopup.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "ui/AlertView.h"

namespace fs = std::filesystem;

namespace {

using platformtest::callJava;

// Each test sends a Java method name through callJava and looks at what comes back: the two
// BridgeCallbacks recorded in vectors, the captured log, or the nodes in the running scene. The
// clock, the callbacks and the platform's settings are static, so SetUp and TearDown both reset
// the platform and TearDown puts the others back for the next test.
class DesktopPlatformTest : public platformtest::PlatformFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(JNITool::getJavaVM(), nullptr);
        DesktopPlatform::reset();
        SCENEID = SCENE_LOADING;
        BridgeCallbacks::onSetTimeOffset = [this](int s) { offsets.push_back(s); };
        BridgeCallbacks::onInAppPurchase = [this](int id) { purchases.push_back(id); };
    }
    void TearDown() override {
        DesktopPlatform::reset();
        engine::HttpClient::shared().shutdown();
        // The callbacks hold this fixture's `this`. Left in place, a later call would push into
        // vectors that no longer exist.
        BridgeCallbacks::onSetTimeOffset = nullptr;
        BridgeCallbacks::onInAppPurchase = nullptr;
        engine::setMessageBoxHook(nullptr);
        engine::WallClock::useSystem();
    }

    std::vector<int> offsets, purchases;
    testsupport::TempDir folder{"lustrax-desktop"};
    // Initialised from `folder`, so it must stay declared after it: members are built in
    // declaration order.
    std::string dir = folder.path();
    engine::LogCapture log;
};

TEST_F(DesktopPlatformTest, TimeOffsetFromTheServerClockMakesTheCyclesAgree) {
    testsupport::TestHttpServer server;
    ASSERT_TRUE(server.start());
    // The device is 3 min 17 s fast and lives at UTC+5:45.
    const long long serverMillis = 1700000000LL * 1000 + 412;
    // The server reads 1700000000412 and the device 1700000197412. The difference is a whole
    // number of seconds, so the offset in seconds is enough here and nOffsetMillis is not needed.
    engine::WallClock::setFixedMillis(serverMillis + 197'000);
    engine::WallClock::setUtcOffsetMinutes(345);
    server.reply("/client/time", 200, "{\"s\":\"OK\",\"t\":" + std::to_string(serverMillis) + "}");
    DesktopPlatform::setConfigUrl(server.url("/client/ggs"));
    // The time URL follows from the configuration URL: same server, with /client/ggs replaced by
    // /client/time.
    EXPECT_EQ(DesktopPlatform::getTimeUrl(), server.url("/client/time"));

    callJava("getTimeOffset");
    EXPECT_TRUE(log.contains("jni:getTimeOffset have."));
    EXPECT_TRUE(log.contains("jni-javaover"));
    // The offset comes back through onSetTimeOffset once the reply is in, so the test pumps until
    // the callback has run.
    ASSERT_TRUE(pumpUntil([&] { return !offsets.empty(); }));
    server.stop();

    GameTime clock(0, 0);
    clock.setOffset(offsets[0]);
    clock.update();
    int t = static_cast<int>((serverMillis / 1000) % 120);
    // Cycle positions run from 26 to 145, not from 0 to 119: a remainder of 25 or less counts as
    // the end of the previous round. Here 1700000000 % 120 is 80, which stays 80; a remainder of
    // 10 would become 130.
    EXPECT_EQ(clock.nCycleTime, t <= 25 ? t + 120 : t);
}

TEST_F(DesktopPlatformTest, TimeOffsetToTheMillisecondFromTheSampleWithTheShortestRoundTrip) {
    testsupport::TestHttpServer server;
    ASSERT_TRUE(server.start());
    // The device is 1 min 2.345 s slow at UTC-3:30. Each sample spends `out` ms on the way to the
    // server and `back` ms on the way home (the device clock stands still otherwise); only the
    // quick one is symmetric, the others would put the server's reading tens of ms off.
    const long long errorMillis = -62'345;
    const long long start = 1700000000LL * 1000 + 640;
    engine::WallClock::setFixedMillis(start + errorMillis);
    engine::WallClock::setUtcOffsetMinutes(-210);
    struct Leg {
        long long out, back;
    };
    // The round trips are 80, 100, 24, 180 and 40 ms, so the third sample must win. Taking the
    // server's reading at the middle of the trip is exact only for {12, 12}; for {40, 0} the
    // middle is 20 ms, but the server read its clock at 40.
    const std::vector<Leg> legs = {{70, 10}, {5, 95}, {12, 12}, {150, 30}, {40, 0}};
    std::atomic<size_t> next{0};
    server.handle("/client/time", [&](const testsupport::TestHttpRequest&) {
        // The modulo keeps an unexpected sixth request inside the vector; the check on `next`
        // below then reports it.
        const Leg leg = legs[next++ % legs.size()];
        engine::WallClock::advanceMillis(leg.out);
        // Read between the two advances, so the reply carries the server's time at the moment the
        // request arrived, and the way back makes it stale.
        const long long serverNow = engine::WallClock::nowMillis() - errorMillis;
        engine::WallClock::advanceMillis(leg.back);
        testsupport::TestHttpReply reply;
        reply.body = "{\"s\":\"OK\",\"t\":" + std::to_string(serverNow) + "}";
        return reply;
    });
    DesktopPlatform::setTimeUrl(server.url("/client/time"));
    // The answer also writes the millisecond part of the offset into the global GAMETIME. This
    // copy restores it, but only after nOffsetMillis has been read below.
    const GameTime saved = *GAMETIME;
    callJava("getTimeOffset");
    ASSERT_TRUE(pumpUntil([&] { return !offsets.empty(); }));
    server.stop();
    EXPECT_EQ(next.load(), legs.size());
    EXPECT_TRUE(log.contains("best of 5 samples")) << "one line names the sample chosen";
    EXPECT_TRUE(log.contains("round trip 24 ms"));

    // The corrected clock reads the server's to the millisecond, here and an hour on.
    GameTime clock(0, 0);
    clock.setOffset(offsets[0]);
    clock.setOffsetMillis(GAMETIME->nOffsetMillis);
    *GAMETIME = saved;
    for (long long later : {0LL, 3'600'000LL + 999}) {
        engine::WallClock::advanceMillis(later);
        // One millisecond before a second boundary and exactly on it: an offset wrong by a single
        // millisecond puts one of the two in the wrong second. The five legs add 424 ms to the
        // start, so the first boundary is 1700000002000 and the probes fall in seconds 1700000001
        // and 1700000002.
        for (long long probe : {-1LL, 0LL}) {
            // The server's clock crosses a second boundary at `boundary`.
            const long long serverNow = engine::WallClock::nowMillis() - errorMillis;
            // After the -1 probe the clock is still in the old second, so the next pass computes
            // the same boundary again.
            const long long boundary = (serverNow / 1000 + 1) * 1000;
            engine::WallClock::setFixedMillis(boundary + probe + errorMillis);
            clock.update();
            EXPECT_EQ(clock.nCycleTime, GameTime::cyclePosition((boundary + probe) / 1000)) << later << probe;
        }
    }
}

TEST_F(DesktopPlatformTest, TimeOffsetFallsBackToTheDeviceClockWhenTheServerIsAway) {
    testsupport::TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    DesktopPlatform::setTimeUrl(closed.url("/client/time"));
    // Started only to get a port, then stopped, so the request goes to an address where nothing
    // answers.
    closed.stop();
    callJava("getTimeOffset");
    ASSERT_TRUE(pumpUntil([&] { return !offsets.empty(); }));
    // A failure still calls back, once and with 0, so whoever waits for the offset is not left
    // waiting.
    EXPECT_EQ(offsets, (std::vector<int>{0}));
    EXPECT_TRUE(log.contains("server time unavailable"));
}

TEST_F(DesktopPlatformTest, AServerTimeNoClockGivesIsABadReplyAndTheDeviceClockStands) {
    // Readings at the ends of the number range once overflowed the offset arithmetic.
    for (const char* t : {"-9223372036854775807", "9223372036854775807", "-1", "253402300800000"}) {
        testsupport::TestHttpServer server;
        ASSERT_TRUE(server.start());
        server.reply("/client/time", 200, std::string("{\"s\":\"OK\",\"t\":") + t + "}");
        DesktopPlatform::setTimeUrl(server.url("/client/time"));
        // Without this the wait below would end at once on the offset of the previous round.
        offsets.clear();
        callJava("getTimeOffset");
        ASSERT_TRUE(pumpUntil([&] { return !offsets.empty(); })) << t;
        EXPECT_EQ(offsets, (std::vector<int>{0})) << t;
        EXPECT_TRUE(log.contains("server time unavailable (bad reply)")) << t;
        server.stop();
    }
}

// The sign-in itself is tested with a real server in the sign-in suite.
TEST_F(DesktopPlatformTest, SignInMethodsAreAnsweredOnTheDesktop) {
    for (const char* method : {"googlePlusLogin", "logOut"}) {
        EXPECT_TRUE(DesktopPlatform::handles(method)) << method;
        callJava(method);
        EXPECT_FALSE(log.contains(std::string("jni:") + method + " is undefined.")) << method;
    }
}

AlertView* storeDialog(engine::HeadlessApp& app) {
    // A missing dialog stays null through the cast, which the tests use to see that it has closed.
    // The cast itself is unchecked: the node's name alone vouches for the type.
    return static_cast<AlertView*>(app.findByName("TestStore"));
}

TEST_F(DesktopPlatformTest, TestStoreAnswersOnlyWhenConfirmed) {
    callJava("buy", 5, 0);
    AlertView* dialog = storeDialog(app);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->getMessage().find("TEST STORE"), std::string::npos);
    app.advance(1.0f);
    app.tap(dialog->getCancelButton()->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    app.step(2);
    EXPECT_EQ(storeDialog(app), nullptr);
    EXPECT_TRUE(purchases.empty());

    callJava("buy", 3, 0);
    dialog = storeDialog(app);
    ASSERT_NE(dialog, nullptr);
    app.advance(1.0f);
    app.tap(dialog->getOkButton()->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    app.step(2);
    // Exactly one purchase, with the id given to "buy": the cancelled 5 has left nothing behind.
    EXPECT_EQ(purchases, (std::vector<int>{3}));
}

TEST_F(DesktopPlatformTest, RewardClipPaysOnlyWhenItRanToTheEnd) {
    DesktopPlatform::setRewardClipSeconds(2.0f);
    callJava("showVideoAds");
    auto* clip = app.findByType<RewardClipPopup>();
    ASSERT_NE(clip, nullptr);
    app.advance(1.0f);
    clip->skip();
    // Goes past the clip's full 2 seconds, so a skipped clip that went on counting would pay here.
    app.advance(2.0f);
    EXPECT_TRUE(purchases.empty());
    EXPECT_EQ(app.findByType<RewardClipPopup>(), nullptr);

    callJava("showVideoAds");
    ASSERT_NE(app.findByType<RewardClipPopup>(), nullptr);
    app.advance(1.5f);
    EXPECT_TRUE(purchases.empty());
    app.advance(1.0f);
    // At 1.5 s nothing is paid, at 2.5 s the clip is over. The reward arrives through the same
    // callback as a purchase, with id 9.
    EXPECT_EQ(purchases, (std::vector<int>{9}));
    EXPECT_EQ(app.findByType<RewardClipPopup>(), nullptr);
    EXPECT_EQ(PopupBase::TOTAL_POPUPS, 0);
}

TEST_F(DesktopPlatformTest, BannerShowsOnceAndHides) {
    callJava("showBanner");
    callJava("showBanner");
    EXPECT_EQ(app.findAll([](engine::Node* n) { return n->getName() == "HouseBanner"; }).size(), 1u);
    ASSERT_NE(DesktopPlatform::getBanner(), nullptr);
    EXPECT_EQ(DesktopPlatform::getBanner()->getParent(), scene);
    callJava("hideBanner");
    EXPECT_EQ(app.findByName("HouseBanner"), nullptr);
    EXPECT_EQ(DesktopPlatform::getBanner(), nullptr);
}

TEST_F(DesktopPlatformTest, LivesNotificationFiresWhenDueUnlessCancelled) {
    std::vector<std::string> shown;
    DesktopPlatform::setNotificationSender([&](const std::string& title, const std::string& body) {
        shown.push_back(title + ": " + body);
        return true;
    });
    app.setWallClock(1700000000);
    callJava("displayNotification", 500, 0);
    // The argument is a delay in seconds from the wall clock: 1700000000 + 500.
    EXPECT_EQ(DesktopPlatform::getNotificationDueTime(), 1700000500);
    app.advanceWallClock(499);
    // Runs frames so that the due time gets checked. It must not move the wall clock, since 499 +
    // 1.5 would already be past 500.
    app.advance(1.5f);
    EXPECT_TRUE(shown.empty());
    app.advanceWallClock(2);
    app.advance(1.5f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("lives are full"), std::string::npos);
    EXPECT_FALSE(DesktopPlatform::isNotificationScheduled());

    callJava("displayNotification", 300, 0);
    callJava("cancelNotification");
    // Past the 300 seconds of the cancelled notification, so one that was still scheduled would
    // show now.
    app.advanceWallClock(400);
    app.advance(1.5f);
    EXPECT_EQ(shown.size(), 1u);

    callJava("displayNotification", 0, 0);  // the lives are already full
    EXPECT_FALSE(DesktopPlatform::isNotificationScheduled());
}

TEST_F(DesktopPlatformTest, LinksOpenThroughTheBrowserProgramWithoutAShell) {
    std::string record = dir + "/opened.txt";
    std::string script = dir + "/browser.sh";
    {
        std::ofstream out(script);
        // Records the number of arguments and then the first one. A shell in between would split
        // the link at & and ; and run $(id).
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record << "'\n";
    }
    // The script needs the execute permission to be started as a program.
    fs::permissions(script, fs::perms::owner_all);
    DesktopPlatform::setBrowserCommand(script);
    DesktopPlatform::setLinkUrl("watchYoutube", "https://videos.example/lustrax?a=1&b=$(id);x='y'");
    callJava("watchYoutube");
    EXPECT_TRUE(log.contains("jni:watchYoutube have."));
    // The one argument arrives as it was, with nothing expanded.
    std::string content;
    // The browser is a process of its own, so the test polls for its file, for about 5 seconds at
    // most.
    for (int i = 0; i < 500 && content.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::stringstream ss;
        ss << in.rdbuf();
        content = ss.str();
    }
    EXPECT_EQ(content, "1\nhttps://videos.example/lustrax?a=1&b=$(id);x='y'\n");

    // Refused are schemes other than web links, a space, an empty link, and a leading dash, which
    // a browser program could take for an option.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a b", "", "-h"})
        EXPECT_FALSE(DesktopPlatform::openUrl(bad)) << bad;
    for (const char* method : {"googleCommunity", "facebookPage", "appInvite", "watchYoutube", "upgrade"}) {
        EXPECT_TRUE(DesktopPlatform::handles(method));
        EXPECT_EQ(DesktopPlatform::getLinkUrl(method).rfind("https://", 0), 0u) << method;
    }
}

TEST_F(DesktopPlatformTest, SharingCopiesTheScreenshotAndSaysWhere) {
    std::vector<std::string> messages;
    engine::setMessageBoxHook(
        [&](const std::string& message, const std::string&) { messages.push_back(message); });
    engine::FileUtils::setWritablePath(dir + "/data");
    DesktopPlatform::setPicturesDirectory(dir + "/Pictures");

    callJava("shareImageToGooglePlus");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no captured screen"), std::string::npos);

    // The escape ends after 89 because P is not a hex digit. That byte is not valid text, so the
    // copy must be made byte for byte.
    const std::string bytes = "\x89PNG fake picture";
    ASSERT_TRUE(engine::FileUtils::writeFile("screenshot.png", bytes));
    // Both shares start from the same second, so a file name made from the time in seconds alone
    // would be the same twice.
    app.setWallClock(1700000000);
    callJava("shareImageToGooglePlus");
    callJava("shareImageToGooglePlus");
    ASSERT_EQ(messages.size(), 3u);
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(dir + "/Pictures")) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 2u) << "a second share does not overwrite the first";
    for (const fs::path& p : saved) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), bytes);
        // A directory is listed in no particular order, so each file may belong to either of the
        // two messages.
        bool mentioned = messages[1].find(p.string()) != std::string::npos ||
                         messages[2].find(p.string()) != std::string::npos;
        EXPECT_TRUE(mentioned) << p;
    }
}

}  // namespace
