// VXWebView against the real JVM of the bridge test and the test's Java web view: the rectangle
// reaches displayWebView truncated toward zero, the URL reaches updateURL whole (UTF-8 too), and
// removing calls removeWebView, also when nothing is shown and when the object is let go.
#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "bridge/JNITool.h"
#include "bridge/VXWebView.h"
#include "engine/base/Log.h"

namespace {

std::string takeWebViewCalls() {
    JNIEnv* env = JNITool::getEnv();
    jclass cls = env->FindClass(kVXWebViewJNIPakageName);
    if (!cls) {
        env->ExceptionClear();
        return "no class";
    }
    jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, take));
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out(chars);
    env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
    return out;
}

TEST(VXWebViewJni, ShowsAtTheTruncatedRectangleAndRemoves) {
    ASSERT_NE(JNITool::getJavaVM(), nullptr);
    takeWebViewCalls();
    engine::LogCapture log;
    auto* view = new VXWebView();
    ASSERT_TRUE(view->init());
    view->showWebView("file:///android_asset/Html/help_Legal_TOS.html", 0, 189.9f, 1080, 1730.99f);
    EXPECT_EQ(takeWebViewCalls(),
              "displayWebView 0 189 1080 1730|updateURL file:///android_asset/Html/help_Legal_TOS.html");
    EXPECT_TRUE(log.contains("jni:showWebView 1."));
    EXPECT_TRUE(log.contains("jni:getVXWebView have."));
    EXPECT_TRUE(log.contains("jni:showWebView 2."));
    EXPECT_FALSE(log.contains("is undefined"));

    view->showWebView("file:///android_asset/Html/Zo\xc3\xab.html", 0, 0, 10, 10);
    EXPECT_EQ(takeWebViewCalls(),
              "displayWebView 0 0 10 10|updateURL file:///android_asset/Html/Zo\xc3\xab.html");

    view->removeWebView();
    view->removeWebView();
    EXPECT_EQ(takeWebViewCalls(), "removeWebView|removeWebView");
    view->release();
    EXPECT_EQ(takeWebViewCalls(), "removeWebView") << "letting the view go removes it";
}

}  // namespace
