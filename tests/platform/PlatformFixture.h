// What the platform tests share: a call into the desktop stand-in as the game makes it, and a
// popup fixture that steps the app until a condition holds.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PopupAssets.h"
#include "bridge/JNITool.h"

namespace platformtest {

inline void callJava(const char* method, int number = 0, int kind = 2) {
    JNITool::gojava(kBridgeClassPath, method, "", number, kind);
}

class PlatformFixture : public ::testing::Test, public popuptest::PopupFixture {
protected:
    // Steps frames until done() holds; false when the time runs out first.
    template <typename Condition>
    bool pumpUntil(Condition done, int timeoutMs = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

}  // namespace platformtest
