// JNITool against a real JVM: calls into the Bridge class (kinds 0 and 2, a missing method), the
// "jni-javaover" line, and the five exports, whose effects wait for the main loop's drain even when
// the Java side calls them from a thread of its own.
#include <gtest/gtest.h>
#include <jni.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/GameState.h"
#include "app/GameTime.h"
#include "bridge/BridgeCallbacks.h"
#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "engine/base/MainQueue.h"
#include "engine/services/FileUtils.h"
#include "engine/services/KeyValueStore.h"
#include "tests/support/TempDir.h"

namespace {

// Null until JvmEnvironment creates the VM, which then stays up for the rest of the process.
JavaVM* g_testVm = nullptr;

// One VM for the whole process (a VM cannot be created twice).
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* classpath = std::getenv("LUSTRAX_TEST_CLASSPATH");
        ASSERT_NE(classpath, nullptr) << "LUSTRAX_TEST_CLASSPATH names the compiled Bridge class";
        // Has to outlive JNI_CreateJavaVM, because the options hold a pointer into this string and
        // not a copy.
        std::string option = std::string("-Djava.class.path=") + classpath;
        JavaVMOption options[2];
        options[0].optionString = const_cast<char*>(option.c_str());
        options[1].optionString = const_cast<char*>("-Xrs");  // leave the process's signals alone
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        // An option the VM does not know makes the creation fail instead of being skipped
        // silently.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        // Creating the VM also attaches the calling thread, and env is valid for this thread
        // alone.
        ASSERT_EQ(JNI_CreateJavaVM(&g_testVm, reinterpret_cast<void**>(&env), &args), JNI_OK);

        // Bind the natives to the functions found under their JNI names, as the VM would in the
        // app's library, so a misspelt or C++-mangled export fails here.
        jclass cls = env->FindClass(kBridgeClassPath);
        ASSERT_NE(cls, nullptr);
        struct Native {
            const char* name;
            const char* signature;
        } natives[] = {
            {"googlePlusLoginSuccess", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
            {"logouted", "()V"},
            {"setTimeOffset", "(I)V"},
            {"InAppPurchase", "(I)V"},
            {"stopActivityIndicator", "()V"}};
        for (const Native& n : natives) {
            std::string symbol = std::string("Java_qel_game_mobrun_Bridge_") + n.name;
            // Searches the program and the libraries loaded with it, so the exports have to be
            // visible in the dynamic symbol table; being linked in is not enough.
            void* fn = dlsym(RTLD_DEFAULT, symbol.c_str());
            ASSERT_NE(fn, nullptr) << symbol << " is not exported";
            // The name and signature have to match a native method declared in the Java class, or
            // the registration below fails.
            JNINativeMethod method{const_cast<char*>(n.name), const_cast<char*>(n.signature), fn};
            // Registered one at a time so that a failure names the method concerned.
            ASSERT_EQ(env->RegisterNatives(cls, &method, 1), JNI_OK) << n.name;
        }
        env->DeleteLocalRef(cls);
        // Comes last, so JNITool gets the VM only when the natives are bound.
        JNITool::setJavaVM(g_testVm);
    }
};

// Registered during static initialisation, ahead of the test run; googletest takes ownership and
// deletes the object, so nothing here does.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new JvmEnvironment());

// Fetches the calls the Java class has recorded, separated by "|", with the number after the name
// where one was passed, as in "buy 7".
std::string takeJavaCalls() {
    JNIEnv* env = JNITool::getEnv();
    jclass cls = env->FindClass(kBridgeClassPath);
    jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, take));
    const char* chars = env->GetStringUTFChars(text, nullptr);
    // Copied before the release below, after which chars is no longer valid.
    std::string out(chars);
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
    return out;
}

class JniBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(JNITool::getJavaVM(), nullptr);
        // The queue and the Java record outlive a test, so leftovers from the previous one are
        // thrown away before anything is counted.
        engine::MainQueue::shared().clear();
        takeJavaCalls();
        // The clock answer is accepted in the loading scene, so tests that expect it need this
        // scene set first.
        SCENEID = SCENE_LOADING;
        // The callbacks are global but capture this fixture; TearDown() clears them so that none
        // is left pointing at a destroyed object.
        BridgeCallbacks::onSetTimeOffset = [this](int s) {
            // Proves that the effect runs where the queue is drained, even when Java answers from
            // another thread.
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            offsets.push_back(s);
        };
        BridgeCallbacks::onInAppPurchase = [this](int id) { purchases.push_back(id); };
        BridgeCallbacks::onGooglePlusLoginSuccess = [this](const std::string& n, const std::string& e,
                                                           const std::string& u) {
            login = n + "," + e + "," + u;
        };
        BridgeCallbacks::onLogouted = [this] { ++logouts; };
    }
    void TearDown() override {
        BridgeCallbacks::onSetTimeOffset = nullptr;
        BridgeCallbacks::onInAppPurchase = nullptr;
        BridgeCallbacks::onGooglePlusLoginSuccess = nullptr;
        BridgeCallbacks::onLogouted = nullptr;
        engine::MainQueue::shared().clear();
    }

    // Taken when the fixture is built, on the thread that runs the test body and drains the queue.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> offsets, purchases;
    std::string login;
    int logouts = 0;
    engine::LogCapture log;
};

TEST_F(JniBridgeTest, KindTwoCallsTheStaticMethodAndTheAnswerWaitsForTheMainLoop) {
    JNITool::gojava(kBridgeClassPath, "getTimeOffset", "", 0, 2);
    EXPECT_EQ(takeJavaCalls(), "getTimeOffset");
    EXPECT_TRUE(log.contains("jni:getTimeOffset have."));
    // The closing line comes after the lookup result, so it has to be the last one logged.
    EXPECT_EQ(log.lines().back(), "jni-javaover");

    // The Java thread has answered, but nothing has touched the game yet.
    EXPECT_TRUE(offsets.empty());
    EXPECT_EQ(engine::MainQueue::shared().pending(), 1u);
    engine::MainQueue::shared().drain();
    EXPECT_EQ(offsets, (std::vector<int>{-50}));
    EXPECT_TRUE(log.contains("Offset: -50"));

    GameTime clock(0, 0);
    clock.setOffset(offsets[0]);
    // -50 comes out as 70, which is 120 higher, so a negative offset is not kept as given.
    EXPECT_EQ(clock.nOffset, 70);
}

TEST_F(JniBridgeTest, LateClockAnswerOutsideTheLoadingSceneIsIgnored) {
    // Replaces the loading scene from SetUp(). The drain then neither calls the callback nor logs
    // an offset, so a late answer cannot shift the clock of a game under way.
    SCENEID = SCENE_MAIN;
    JNITool::gojava(kBridgeClassPath, "getTimeOffset", "", 0, 2);
    engine::MainQueue::shared().drain();
    EXPECT_TRUE(offsets.empty());
    EXPECT_FALSE(log.contains("Offset: "));
}

TEST_F(JniBridgeTest, KindZeroPassesTheNumber) {
    // The 7 travels to Java as the argument and comes back through the purchase export, so both
    // directions are checked with one number.
    JNITool::gojava(kBridgeClassPath, "buy", "", 7, 0);
    EXPECT_EQ(takeJavaCalls(), "buy 7");
    EXPECT_TRUE(purchases.empty()) << "the answer came on the calling thread but must wait";
    engine::MainQueue::shared().drain();
    EXPECT_EQ(purchases, (std::vector<int>{7}));
}

TEST_F(JniBridgeTest, MissingMethodOrClassIsLoggedAndNotCalled) {
    JNITool::gojava(kBridgeClassPath, "noSuchMethod", "", 0, 2);
    EXPECT_TRUE(log.contains("jni:noSuchMethod is undefined."));
    // "buy" exists only with "(I)V".
    JNITool::gojava(kBridgeClassPath, "buy", "", 0, 2);
    EXPECT_TRUE(log.contains("jni:buy is undefined."));
    JNITool::gojava("qel/game/mobrun/Missing", "buy", "", 1, 0);
    // Empty for all three calls together: neither a wrong name, a wrong signature nor an unknown
    // class reached a Java method.
    EXPECT_EQ(takeJavaCalls(), "");
    int over = 0;
    for (const auto& line : log.lines()) over += line == "jni-javaover";
    // One closing line per call, including the one whose class does not exist.
    EXPECT_EQ(over, 3);
}

TEST_F(JniBridgeTest, SignInStringsSignOutAndIndicatorCallbacks) {
    testsupport::TempDir dir("lustrax-jni");
    engine::FileUtils::setWritablePath(dir.path());
    // A known value to start from, so the test can tell when signing out changes it: still "abc"
    // after the Java calls, different after the drain.
    engine::KeyValueStore::shared().setString("ClientKey", "abc");

    JNITool::gojava(kBridgeClassPath, "googlePlusLogin", "", 0, 2);
    JNITool::gojava(kBridgeClassPath, "logOut", "", 0, 2);
    JNITool::gojava(kBridgeClassPath, "hideBanner", "", 0, 2);
    EXPECT_EQ(takeJavaCalls(), "googlePlusLogin|logOut|hideBanner");
    EXPECT_EQ(engine::KeyValueStore::shared().getString("ClientKey"), "abc");
    // Each of the three calls leads to one queued task, and drain() returns how many it ran.
    EXPECT_EQ(engine::MainQueue::shared().drain(), 3u);
    // The two escaped bytes are an e with diaeresis in UTF-8, which shows that text outside ASCII
    // survives the way through Java.
    EXPECT_EQ(login, "Zo\xc3\xab,zoe@example.org,http://pics/zoe.png");
    EXPECT_EQ(logouts, 1);
    // The default "unset" would come back for a missing key, so this tells a key that was
    // overwritten from one that was removed.
    EXPECT_EQ(engine::KeyValueStore::shared().getString("ClientKey", "unset"), "");
}

}  // namespace
