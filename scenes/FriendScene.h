// FriendScene: two tabs, "Friends" (the players the signed-in player added, with photo, tagline,
// best score and country) and "Tagline Bans" (the players whose taglines are hidden, by name).
// The bar's add button opens the add-friend popup (Friends tab only), its remove button the
// confirmation for the selected row of the current tab; after a change they ask this scene to
// reload the list they changed.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "ui/TabView.h"

namespace engine {
class LayerColor;
class Scene;
class ScrollView;
}  // namespace engine
class NavigateView;

class FriendScene : public engine::Layer, public TabViewProtocol {
public:
    static constexpr float FRIEND_ROW_HEIGHT = 130;
    static constexpr float BAN_ROW_HEIGHT = 60;

    static engine::Scene* createScene();
    static FriendScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Reloads the friends list and, when that reply was JSON, the tagline-ban list after it.
    void updateFriend();
    void updateTaglineBan();
    void onTabChanged() override;
    void callbackFriend(std::string reply);
    void callbackTaglineBan(std::string reply);
    // The bar's remove button: the selected row of the current tab, or an alert asking for one.
    void removeSelected(engine::Node* parent);

    NavigateView* navigateView = nullptr;
    TabView* tabView = nullptr;
    engine::LayerColor* pageFriends = nullptr;
    engine::LayerColor* pageTaglineBans = nullptr;

    // The list's scroll view, null while the list is empty.
    engine::ScrollView* getFriendList() const { return friendList; }
    engine::ScrollView* getTaglineBanList() const { return banList; }

protected:
    FriendScene() = default;

private:
    void resetPage(engine::LayerColor* page);
    engine::ScrollView* buildList(engine::LayerColor* page, const std::vector<std::string>& names,
                                  bool friends);

    engine::ScrollView* friendList = nullptr;
    engine::ScrollView* banList = nullptr;
    bool bLoadRequested = false;
};
