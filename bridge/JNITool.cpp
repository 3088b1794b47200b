// JNITool: calls into the Java part over JNI, the desktop fallback, and the five JNI exports
// through which the Java part answers.
#include "bridge/JNITool.h"

#include <jni.h>

#include <atomic>
#include <cstring>
#include <string>

#include "bridge/BridgeCallbacks.h"
#include "engine/base/Log.h"
#include "platform/DesktopPlatform.h"

namespace {

// Carries calls between the game and Java over JNI. Outgoing, gojava finds a static method by name
// and signature and calls it, or turns to DesktopPlatform when there is no JNI environment.
// Incoming, the exported functions hand their arguments to the post functions of BridgeCallbacks.
// JNI_OnLoad has to store the VM first, because getEnv reads it, and then registerNatives binds
// the exports and caches the class that gojava uses.
std::atomic<JavaVM*> g_vm{nullptr};
jclass g_bridgeClass = nullptr;  // global reference, set by registerNatives

// A Java null and a failed conversion both give an empty string, so callers cannot tell them from
// empty text. The bytes are JNI's modified UTF-8, in which a character beyond U+FFFF takes six
// bytes instead of four.
std::string copyString(JNIEnv* env, jstring text) {
    if (!text) return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        // A null result leaves an OutOfMemoryError pending, and most JNI calls are not allowed
        // until it is cleared.
        env->ExceptionClear();
        return std::string();
    }
    // Copied before the release, after which chars is no longer valid.
    std::string out(chars);
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

}  // namespace

// ---- exports: each copies its arguments and posts the effect to the main loop ---------------

extern "C" {

JNIEXPORT void JNICALL Java_qel_game_mobrun_Bridge_googlePlusLoginSuccess(JNIEnv* env, jobject, jstring name,
                                                                          jstring email, jstring url) {
    // The jstring references are valid only on this thread and during this call, so the text is
    // copied here and not in the queued closure.
    BridgeCallbacks::postGooglePlusLoginSuccess(copyString(env, name), copyString(env, email),
                                                copyString(env, url));
}

JNIEXPORT void JNICALL Java_qel_game_mobrun_Bridge_logouted(JNIEnv*, jobject) {
    BridgeCallbacks::postLogouted();
}

JNIEXPORT void JNICALL Java_qel_game_mobrun_Bridge_setTimeOffset(JNIEnv*, jobject, jint seconds) {
    BridgeCallbacks::postSetTimeOffset(static_cast<int>(seconds));
}

JNIEXPORT void JNICALL Java_qel_game_mobrun_Bridge_InAppPurchase(JNIEnv*, jobject, jint itemId) {
    BridgeCallbacks::postInAppPurchase(static_cast<int>(itemId));
}

JNIEXPORT void JNICALL Java_qel_game_mobrun_Bridge_stopActivityIndicator(JNIEnv*, jobject) {
    BridgeCallbacks::postStopActivityIndicator();
}

// Android loads the library with System.loadLibrary and calls this first.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNITool::setJavaVM(vm);
    // The result of the registration is not used: the library still loads when the bridge class is
    // not found.
    if (JNIEnv* env = JNITool::getEnv()) JNITool::registerNatives(env);
    return JNI_VERSION_1_6;
}

}  // extern "C"

// ---- JNITool -----------------------------------------------------------------------------

void JNITool::setJavaVM(JavaVM* vm) {
    g_vm.store(vm);
    if (!vm) g_bridgeClass = nullptr;  // its global reference died with the VM
}

JavaVM* JNITool::getJavaVM() { return g_vm.load(); }

// A JNIEnv belongs to one thread, so it is asked for on each call and must not be stored or passed
// to another thread. Null also covers a VM that refuses the version or the attachment, and gojava
// then takes its desktop branch.
JNIEnv* JNITool::getEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
    } else if (got != JNI_OK) {
        return nullptr;
    }
    return env;
}

bool JNITool::registerNatives(JNIEnv* env) {
    if (!env) return false;
    jclass cls = env->FindClass(kBridgeClassPath);
    if (!cls) {
        env->ExceptionClear();
        engine::log("jni:%s is undefined.", kBridgeClassPath);
        return false;
    }
    // JNI does not check a function pointer against its signature, so the name, the signature and
    // the C function of a row must be changed together.
    const JNINativeMethod methods[] = {
        {const_cast<char*>("googlePlusLoginSuccess"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_qel_game_mobrun_Bridge_googlePlusLoginSuccess)},
        {const_cast<char*>("logouted"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_qel_game_mobrun_Bridge_logouted)},
        {const_cast<char*>("setTimeOffset"), const_cast<char*>("(I)V"),
         reinterpret_cast<void*>(&Java_qel_game_mobrun_Bridge_setTimeOffset)},
        {const_cast<char*>("InAppPurchase"), const_cast<char*>("(I)V"),
         reinterpret_cast<void*>(&Java_qel_game_mobrun_Bridge_InAppPurchase)},
        {const_cast<char*>("stopActivityIndicator"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_qel_game_mobrun_Bridge_stopActivityIndicator)},
    };
    // A failure here leaves an exception pending but does not stop the caching below, so gojava
    // can still use the class after this returns false.
    bool ok = env->RegisterNatives(cls, methods, sizeof(methods) / sizeof(methods[0])) == JNI_OK;
    if (!ok) env->ExceptionClear();
    // On a repeated call the previous global reference is released first, otherwise it would keep
    // the class pinned.
    if (g_bridgeClass) env->DeleteGlobalRef(g_bridgeClass);
    g_bridgeClass = static_cast<jclass>(env->NewGlobalRef(cls));
    env->DeleteLocalRef(cls);
    return ok;
}

void JNITool::gojava(const char* classPath, const char* method, const char* text, int number, int kind) {
    (void)text;
    // Kind 0 passes the number and kind 2 passes nothing. Another value, such as 1, has no
    // signature and ends below as undefined, without reaching Java or the desktop.
    const char* signature = kind == 0 ? "(I)V" : kind == 2 ? "()V" : nullptr;
    if (!classPath || !method || !signature) {
        engine::log("jni:%s is undefined.", method ? method : "(null)");
        engine::log("jni-javaover");
        return;
    }

    JNIEnv* env = getEnv();
    if (!env) {
        // No VM: the desktop stand-in answers the same calls.
        if (DesktopPlatform::handles(method)) {
            engine::log("jni:%s have.", method);
            DesktopPlatform::call(method, number);
        } else {
            engine::log("jni:%s is undefined.", method);
        }
        engine::log("jni-javaover");
        return;
    }

    jclass cls = nullptr;
    bool local = false;
    // Class paths are compared by content, so an equal string at another address also finds the
    // cached class. The flag records who owns cls: the cached global reference must not reach
    // DeleteLocalRef at the end.
    if (g_bridgeClass && std::strcmp(classPath, kBridgeClassPath) == 0) {
        cls = g_bridgeClass;
    } else {
        cls = env->FindClass(classPath);
        local = true;
        if (!cls) env->ExceptionClear();
    }
    jmethodID id = cls ? env->GetStaticMethodID(cls, method, signature) : nullptr;
    if (!id) {
        // Does nothing when no exception is pending, as when the class was already missing.
        env->ExceptionClear();
        engine::log("jni:%s is undefined.", method);
    } else {
        engine::log("jni:%s have.", method);
        if (kind == 0)
            env->CallStaticVoidMethod(cls, id, static_cast<jint>(number));
        else
            env->CallStaticVoidMethod(cls, id);
        // A Java exception does not unwind C++ code; it stays pending until cleared and would
        // upset the next JNI call made on this thread.
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            engine::log("jni:%s threw an exception", method);
        }
    }
    if (local && cls) env->DeleteLocalRef(cls);
    engine::log("jni-javaover");
}
