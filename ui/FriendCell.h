// FriendCell: one row of the friends list: photo, name, tagline, best score and country. It asks
// the server for the friend's data ("GetFriendData") and then for the photo address
// ("GetLeaderboardExtras"); each reply fills in its part whenever it comes. A tap selects the
// row; one friend row at a time is selected.
#pragma once
#include <string>

#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Label;
class MenuItem;
}  // namespace engine
class SocialSprite;

class FriendCell : public engine::Sprite {
public:
    // The selected row, or null. A row that leaves the stage (or dies) while selected clears it:
    // a reply in flight may keep it alive for a while.
    static FriendCell* selectedCell;

    static FriendCell* createWithParent(engine::Node* parent, const std::string& name,
                                        const engine::Vec2& position);
    bool initWithParent(engine::Node* parent, const std::string& name, const engine::Vec2& position);

    void updateTagline(const std::string& tagline);
    void updateScore(int score);
    void selectCell(bool selected);
    void onClick(engine::Ref* sender);
    void onExit() override;
    // "GetFriendData": tagline, country and best score.
    void callback(std::string reply);
    // "GetLeaderboardExtras": the photo's address.
    void callbackUrl(std::string reply);

    std::string szName;
    SocialSprite* sprPhoto = nullptr;
    engine::Label* lblTagline = nullptr;
    engine::Label* lblScore = nullptr;
    engine::Sprite* sprClick = nullptr;
    bool bSelected = false;

    engine::Label* getNameLabel() const { return lblName; }
    engine::Sprite* getFlag() const { return sprFlag; }
    engine::Label* getCountryLabel() const { return lblCountry; }
    engine::MenuItem* getButton() const { return btnCell; }

protected:
    FriendCell() = default;
    ~FriendCell() override;

private:
    void fitName();

    engine::Label* lblName = nullptr;
    engine::Sprite* sprFlag = nullptr;
    engine::Label* lblCountry = nullptr;
    engine::MenuItem* btnCell = nullptr;
};
