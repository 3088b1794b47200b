// RemovePopup: asks "Do you want to remove Friend <name>?" and removes the friend
// ("RemoveFriend"), or "Allow taglines from <name>?" and lifts the tagline ban
// ("RemoveTaglineBan"). On success the friends screen reloads the list that changed; a refusal
// shows "Remove Failed!" over the popup, which stays open.
#pragma once
#include <string>

#include "ui/PopupBase.h"

namespace engine {
class Label;
}

class RemovePopup : public PopupBase {
public:
    // taglineBan false: remove a friend; true: lift a tagline ban.
    static RemovePopup* createWithLayer(engine::Node* parent, const std::string& name, bool taglineBan);
    bool initWithLayer(engine::Node* parent, const std::string& name, bool taglineBan);

    // Tag 1 yes, tag 2 no.
    void onClick(engine::Ref* sender, int tag);
    void callbackRemoveFriend(std::string reply);
    void callbackRemoveTagline(std::string reply);

    const std::string& getName() const { return szName; }
    bool isFriendMode() const { return bFriend; }
    engine::Label* getQuestionLabel() const { return lblQuestion; }
    engine::Label* getNameLabel() const { return lblName; }

protected:
    RemovePopup() = default;

private:
    void createContent();
    void createMenu();
    void afterReply(const std::string& reply);

    std::string szName;
    bool bFriend = true;
    engine::Label* lblQuestion = nullptr;
    engine::Label* lblName = nullptr;
};
