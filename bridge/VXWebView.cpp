// VXWebView over JNI, or the desktop web view without a VM.
#include "bridge/VXWebView.h"

#include <jni.h>

#include "bridge/JNITool.h"
#include "engine/base/Log.h"
#include "platform/DesktopWebView.h"

namespace {

// Shows and removes a Java web view, looking up its class, object and methods afresh on each call.
// Without a JNI environment the same requests go to DesktopWebView. The lookup helpers turn a
// failure into null with the exception cleared, and clearException does the same service after a
// Java method has run, so one failed step does not block the next. Destroying a VXWebView also
// removes the view.
jclass findWebViewClass(JNIEnv* env) {
    jclass cls = env->FindClass(kVXWebViewJNIPakageName);
    if (!cls) env->ExceptionClear();
    return cls;
}

// Takes a null class and answers null, so callers can pass on a failed class lookup unchecked.
jmethodID findMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    jmethodID id = cls ? env->GetMethodID(cls, name, signature) : nullptr;
    if (!id) env->ExceptionClear();
    return id;
}

void clearException(JNIEnv* env, const char* method) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
    engine::log("jni:%s threw an exception", method);
}

}  // namespace

_jobject* getVXWebView() {
    JNIEnv* env = JNITool::getEnv();
    if (!env) return nullptr;
    jclass cls = findWebViewClass(env);
    if (!cls) return nullptr;
    jobject view = nullptr;
    jmethodID id = env->GetStaticMethodID(cls, "getVXWebView", "()Ljava/lang/Object;");
    if (!id) {
        env->ExceptionClear();
    } else {
        engine::log("jni:getVXWebView have.");
        view = env->CallStaticObjectMethod(cls, id);
        clearException(env, "getVXWebView");
    }
    env->DeleteLocalRef(cls);
    return view;
}

VXWebView::~VXWebView() { removeWebView(); }

void VXWebView::showWebView(const char* url, float x, float y, float width, float height) {
    _privateShowWebView(url, x, y, width, height);
}

void VXWebView::_privateShowWebView(const char* url, float x, float y, float width, float height) {
    engine::log("jni:showWebView 1.");
    JNIEnv* env = JNITool::getEnv();
    if (!env) {
        engine::log("jni:showWebView 2.");
        // The casts drop the fraction: a width of 320.9 becomes 320. The JNI branch below rounds
        // the same way.
        DesktopWebView::display(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                                static_cast<int>(height));
        DesktopWebView::updateURL(url ? url : "");
        return;
    }
    jobject view = getVXWebView();
    engine::log("jni:showWebView 2.");
    jclass cls = findWebViewClass(env);
    // Displaying and loading are separate steps: if this method is missing, the address is still
    // sent. With a null view neither method is called, though missing ones are still logged.
    jmethodID display = findMethod(env, cls, "displayWebView", "(IIII)V");
    if (!display) {
        engine::log("jni:displayWebView is undefined.");
    } else if (view) {
        env->CallVoidMethod(view, display, static_cast<jint>(x), static_cast<jint>(y),
                            static_cast<jint>(width), static_cast<jint>(height));
        clearException(env, "displayWebView");
    }
    jmethodID update = findMethod(env, cls, "updateURL", "(Ljava/lang/String;)V");
    if (!update) {
        engine::log("jni:updateURL is undefined.");
    } else if (view) {
        // A null url becomes an empty Java string, as in the desktop branch.
        jstring text = env->NewStringUTF(url ? url : "");
        env->CallVoidMethod(view, update, text);
        clearException(env, "updateURL");
        if (text) env->DeleteLocalRef(text);
    }
    if (cls) env->DeleteLocalRef(cls);
    if (view) env->DeleteLocalRef(view);
}

void VXWebView::removeWebView() {
    JNIEnv* env = JNITool::getEnv();
    if (!env) {
        DesktopWebView::remove();
        return;
    }
    jobject view = getVXWebView();
    // Returning here leaks nothing, since getVXWebView has released its own class reference and no
    // other has been taken yet.
    if (!view) return;
    jclass cls = findWebViewClass(env);
    jmethodID remove = findMethod(env, cls, "removeWebView", "()V");
    if (!remove) {
        engine::log("jni:removeWebView is undefined.");
    } else {
        env->CallVoidMethod(view, remove);
        clearException(env, "removeWebView");
    }
    if (cls) env->DeleteLocalRef(cls);
    env->DeleteLocalRef(view);
}
