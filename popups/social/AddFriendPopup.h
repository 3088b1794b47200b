// AddFriendPopup: the player types another player's name and adds that player as a friend
// ("AddFriendByName"). On success the friends screen reloads its lists and an alert confirms;
// a refusal shows the server's message and the popup stays open.
#pragma once
#include <string>

#include "ui/AlertView.h"
#include "ui/PopupBase.h"

namespace engine {
class TextField;
enum class TextFieldEvent;
}  // namespace engine

class AddFriendPopup : public PopupBase, public AlertViewProtocol {
public:
    static AddFriendPopup* createWithLayer(engine::Node* parent);
    bool initWithLayer(engine::Node* parent);

    // Tag 1 search, tag 2 cancel.
    void onClick(engine::Ref* sender, int tag);
    void textfieldEvent(engine::TextField* sender, engine::TextFieldEvent type);
    void callbackAddFriend(std::string reply);
    void onOk(int tag) override;

    const std::string& getTypedName() const { return szName; }
    engine::TextField* getTextField() const { return txtName; }

protected:
    AddFriendPopup() = default;

private:
    void createContent();
    void createMenu();

    std::string szName;
    engine::TextField* txtName = nullptr;
};
