// NavigateView: the bar across the top of every secondary screen: the small logo, a back button
// on the left and up to five action buttons on the right (add a friend, remove a friend or a
// tagline ban, share a screenshot, save a screenshot, options for the selected player). The back
// key does what the back button does. Where back leads is NavigateView::eBack.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/events/KeyCode.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Event;
class EventListenerKeyboard;
class MenuItem;
class Scene;
}  // namespace engine

// Where the back button leads.
enum NavigateBack {
    BACK_MAIN = 0,
    BACK_LOGIN = 1,
    BACK_MAIN_SETTING = 2,
    BACK_HELP = 5,
    BACK_LEARN = 6,
    BACK_SUPPORT = 7,
    BACK_FEEDBACK = 8,
    BACK_LEGAL = 10,
};

// Button tags.
enum NavigateButton {
    NAV_BACK = 0,
    NAV_ADD = 1,
    NAV_REMOVE = 2,
    NAV_SHARE = 3,
    NAV_SCREENSHOT = 4,
    NAV_OPTIONS = 5,
};

class NavigateView : public engine::Sprite {
public:
    static int eBack;

    // The scene a back destination opens; null for a destination that has none (no change).
    using SceneFactory = std::function<engine::Scene*()>;
    static void setBackScene(int destination, SceneFactory factory);
    static engine::Scene* createBackScene(int destination);

    // The popups the bar opens belong to the friends and options screens, which install them.
    static inline std::function<void(engine::Node* parent)> openAddFriend;
    static inline std::function<void(engine::Node* parent, const std::string& name, bool notFriend)>
        openPlayerOptions;
    // The friends screen's remove rule (its tab, its selected row), run while SCENEID is 9.
    static inline std::function<void(engine::Node* parent)> removeOnFriends;

    // Each int is the button's slot counted from the right edge (0 = rightmost), -1 for none.
    static NavigateView* createWithLayer(engine::Node* parent, int add, int remove, int share, int screenshot,
                                         int options);
    bool initWithLayer(engine::Node* parent, int add, int remove, int share, int screenshot, int options);

    void onClick(engine::Ref* sender, int tag);
    // Shows or hides the index-th action button (not a tag); an index beyond the list does nothing.
    void setButtonState(int index, bool visible);
    void screenshotSave(bool succeeded, const std::string& path);
    void afterCaptured(bool succeeded, const std::string& path);
    virtual void onKeyReleased(engine::KeyCode key, engine::Event* event);

    void onEnter() override;
    void onExit() override;

    const std::vector<engine::MenuItem*>& getActionButtons() const { return vButtons; }
    engine::MenuItem* getBackButton() const { return btnBack; }

protected:
    NavigateView() = default;

private:
    void goBack();

    engine::Node* pParent = nullptr;
    std::vector<engine::MenuItem*> vButtons;  // children of the bar's menu
    engine::MenuItem* btnBack = nullptr;
    engine::EventListenerKeyboard* pKeyListener = nullptr;
};
