// OptionsPopup: four choices about another player selected on the result scene's leaderboard:
// add them to (or remove them from) the friends list, hide their tagline, report their name,
// report their tagline. OK acts on the marked choice; the reports go through ReportPopup. A
// change the server accepted is handed to the result scene so that the row shows it.
#pragma once
#include <string>

#include "ui/PopupBase.h"

namespace engine {
class Label;
class MenuItemToggle;
}  // namespace engine

// The choices' texts, in order; the first takes "Add" or "Remove" and the name.
extern const char* const szOption[4];

class OptionsPopup : public PopupBase {
public:
    static OptionsPopup* createWithLayer(engine::Node* parent, const std::string& name, bool notFriend);
    bool initWithLayer(engine::Node* parent, const std::string& name, bool notFriend);

    // Tag 1 dismiss, tag 2 OK, tags 3 to 6 mark choice tag - 3.
    void onClick(engine::Ref* sender, int tag);
    // Marks one choice and unmarks the three others.
    void updateOption(int choice);
    void callbackAddFriend(std::string reply);
    void callbackRemoveFriend(std::string reply);
    void callbackHideTagline(std::string reply);

    int getOption() const { return nOption; }
    engine::MenuItemToggle* getToggle(int choice) const { return vToggles[choice]; }
    engine::Label* getOptionLabel(int choice) const { return vLabels[choice]; }

protected:
    OptionsPopup() = default;

private:
    void createContent();
    void createMenu();
    // The result scene's operation for a reply the server accepted, then close.
    void afterReply(const std::string& reply, void (*apply)(engine::Node* scene, const std::string& name));

    std::string szName;
    bool bNotFriend = true;
    int nOption = 0;
    engine::MenuItemToggle* vToggles[4] = {};
    engine::Label* vLabels[4] = {};
};
