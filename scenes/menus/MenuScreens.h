// The settings and help screens: the main settings screen (the main scene's settings button),
// the help screen and its five topics. Each is a full-screen layer on a scene of its own whose
// buttons open the next screen, a help page or an outside page.
#pragma once
#include "scenes/menus/MenuScreen.h"

class MainSettingScene : public MenuScreenOf<MainSettingScene> {
public:
    bool init() override;
};

class HelpScene : public MenuScreenOf<HelpScene> {
public:
    bool init() override;
};

// Its five buttons scroll in a window below the bar.
class LearnScene : public MenuScreenOf<LearnScene> {
public:
    bool init() override;

protected:
    void createMenu() override;
};

class SupportScene : public MenuScreenOf<SupportScene> {
public:
    bool init() override;
};

class FeedbackScene : public MenuScreenOf<FeedbackScene> {
public:
    bool init() override;
};

class ConnectScene : public MenuScreenOf<ConnectScene> {
public:
    bool init() override;
};

class LegalScene : public MenuScreenOf<LegalScene> {
public:
    bool init() override;
};

// Where the navigation bar's back button leads from these screens and the viewer, and the main
// scene's settings button; installed once at start-up.
void installMenuScreens();
