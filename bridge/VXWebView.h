// VXWebView: the native web view the help pages are shown in. On Android it is the Java class
// org/mirtel/utilities/VXWebView, called directly over JNI (not through the bridge class); each
// missing method is logged and skipped. Without a Java VM (the desktop) the desktop web view of
// platform/ takes the same three calls.
#pragma once
#include "engine/base/Ref.h"

struct _jobject;

inline constexpr const char* kVXWebViewJNIPakageName = "org/mirtel/utilities/VXWebView";

// The Java web-view object ("getVXWebView" of the class), a local reference the caller deletes;
// null without a VM, without the class or method, or when it returns null.
_jobject* getVXWebView();

class VXWebView : public engine::Ref {
public:
    ~VXWebView() override;

    bool init() { return true; }
    // The rectangle is in screen pixels, y from the top edge.
    void showWebView(const char* url, float x, float y, float width, float height);
    void _privateShowWebView(const char* url, float x, float y, float width, float height);
    // Also safe when no web view is shown.
    void removeWebView();
};
