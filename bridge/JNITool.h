// JNITool: every call from the game into the app's Java part. With a Java VM attached (Android,
// or the JNI test) gojava calls the static method of the Java class; without one (the desktop)
// it hands the same call to the desktop stand-in in platform/.
#pragma once

// The JNI types, declared the way jni.h declares them for C++, so that callers need not see jni.h.
struct JNIEnv_;
typedef JNIEnv_ JNIEnv;
struct JavaVM_;
typedef JavaVM_ JavaVM;

// The Java class of the app's bridge.
inline constexpr const char* kBridgeClassPath = "qel/game/mobrun/Bridge";

class JNITool {
public:
    // Looks the static method up by name and signature (kind 0: "(I)V" with `number`, kind 2:
    // "()V"), logs whether it exists, calls it when found, then logs "jni-javaover". `text` is
    // unused by every call ("").
    static void gojava(const char* classPath, const char* method, const char* text, int number, int kind);

    // The VM the library runs in; null (the default) means the desktop stand-in answers.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's JNI environment (attached on demand), or null without a VM.
    static JNIEnv* getEnv();
    // Binds the five native methods of the bridge class to our exported functions and keeps a
    // global reference to the class, so that threads the VM did not start still find it.
    static bool registerNatives(JNIEnv* env);
};
