// LeaderboardCell: one row of a leaderboard: photo, name, tagline, score, rank badge and country
// flag, and on the result scene the gems the player crushed. It fetches the player's photo
// address, tagline and country by itself. One cell at a time is selected (by a tap, never the
// player's own row); rows can be marked as the player's own and as a friend's.
#pragma once
#include <string>

#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Label;
class MenuItem;
}  // namespace engine
class SocialSprite;

class LeaderboardCell : public engine::Sprite {
public:
    // The selected cell, or null. A cell that dies while selected clears it.
    static LeaderboardCell* selectedCell;

    static LeaderboardCell* createWithParent(engine::Node* parent, const std::string& name, int score,
                                             int rank, const engine::Vec2& position, int gems);
    bool initWithParent(engine::Node* parent, const std::string& name, int score, int rank,
                        const engine::Vec2& position, int gems);

    void selectCell(bool selected);
    void setFriend(bool isFriend);
    void setMe();
    void visibleTagline(bool visible);
    void updateTagline(const std::string& tagline);
    void onClick(engine::Ref* sender);
    // The reply of the per-player request ("GetLeaderboardExtras").
    void callback(std::string reply);

    std::string szName;
    int nScoreShown = 0;
    int nRank = 0;
    int nGemsCrushed = 0;
    SocialSprite* sprPhoto = nullptr;
    engine::Label* lblTagline = nullptr;
    engine::Label* lblGem = nullptr;
    engine::Sprite* sprClick = nullptr;
    engine::Sprite* sprFriend = nullptr;
    bool bMe = false;
    bool bFriend = false;
    bool bSelected = false;

    // Filled by the reply: the flag picture's name and the country text shown.
    engine::Sprite* getFlag() const { return sprFlag; }
    engine::Label* getCountryLabel() const { return lblCountry; }
    engine::Label* getNameLabel() const { return lblName; }
    engine::MenuItem* getButton() const { return btnCell; }

protected:
    LeaderboardCell() = default;
    ~LeaderboardCell() override;
    // A row taken off the stage stops being the selected one (a pending reply may keep it alive).
    void onExit() override;

private:
    void buildContents();

    engine::Sprite* sprFlag = nullptr;
    engine::Label* lblCountry = nullptr;
    engine::Label* lblName = nullptr;
    engine::MenuItem* btnCell = nullptr;
};
