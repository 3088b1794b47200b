// GoogleLoginScene: the sign-in scene. The player plays as a guest or signs in through the
// platform, both behind the terms-and-privacy agreement toggle; the terms and privacy buttons
// open those pages.
#pragma once
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class MenuItemToggle;
}  // namespace engine

class GoogleLoginScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static GoogleLoginScene* create();
    bool init() override;

    // Tags: 0 guest, 1 sign-in, 2 terms, 3 privacy, 4 agreement toggle.
    void onClick(engine::Ref* sender, int tag);

    void onEnter() override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    bool isAgreed() const { return bAgree; }

    static constexpr const char* kAgreeText = "You need to agree our Terms of Services and Privacy Policy";
    static constexpr const char* kTermsPage = "Html/help_Legal_TOS.html";
    static constexpr const char* kPrivacyPage = "Html/help_Legal_Privacy.html";

protected:
    GoogleLoginScene() = default;

private:
    bool requireAgreement();
    void playAsGuest();
    void openPage(const char* page);

    engine::MenuItemToggle* btnAgree = nullptr;
    bool bAgree = false;
    bool bListening = false;
};
