// The result scene's rules.
#include "scenes/ResultRules.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "net/ServerApi.h"

// Calculations that work only on their arguments and keep nothing between calls. The number
// helpers turn a level into a bonus, a raised score and an XP figure. The list helpers run in
// sequence: a reply becomes rows, the player is merged into them, and the row count with the
// player's index gives the starting offset.
int bonusPercent(int level) { return std::min(level, MAX_SCORE_BONUS); }

// The fraction is cut: 1234 with 7 percent is 1320.38, so 1320.
int scoreWithBonus(int score, int bonus) {
    const float s = static_cast<float>(score);
    return static_cast<int>(s + s * static_cast<float>(bonus) / 100.0f);
}

int bonusXp(int scoreWithBonusAdded, int bonus) {
    return static_cast<int>(static_cast<float>(scoreWithBonusAdded) * static_cast<float>(bonus) / 100.0f);
}

std::optional<std::vector<User>> readInstantLeaderboard(const rapidjson::Document& reply) {
    const rapidjson::Value* names = getValueFromJson(reply, "u");
    if (!names || !names->IsArray()) return std::nullopt;
    auto lengthOf = [&reply](const char* member) -> rapidjson::SizeType {
        const rapidjson::Value* array = getValueFromJson(reply, member);
        return array && array->IsArray() ? array->Size() : 0;
    };
    // The shortest array sets the count, and a missing one counts as 0: five names with three
    // scores give at most three rows.
    const rapidjson::SizeType rows = std::min({names->Size(), lengthOf("s"), lengthOf("t"), lengthOf("tc")});
    if (rows != names->Size())
        engine::log("Instant Leaderboard: the arrays differ in length; %u of %u rows read", rows,
                    names->Size());
    std::vector<User> out;
    if (rows == 0) return out;  // (a missing array among them)
    // A row count above 0 proves that these three members exist and are arrays, so the pointers
    // can be dereferenced.
    const rapidjson::Value& scores = *getValueFromJson(reply, "s");
    const rapidjson::Value& taglines = *getValueFromJson(reply, "t");
    const rapidjson::Value& gems = *getValueFromJson(reply, "tc");
    for (rapidjson::SizeType i = 0; i < rows && out.size() < INSTANT_LEADERBOARD_MAX_ROWS; ++i) {
        const rapidjson::Value &u = (*names)[i], &s = scores[i], &t = taglines[i], &tc = gems[i];
        if (!u.IsString() || !s.IsInt() || !t.IsString() || !tc.IsInt()) {
            engine::log("Instant Leaderboard: row %u skipped (a member of the wrong type)", i);
            continue;
        }
        User row;
        row.szName = u.GetString();
        row.nScore = s.GetInt();
        row.szTagline = t.GetString();
        row.nGem = tc.GetInt();
        out.push_back(std::move(row));
    }
    if (out.size() == INSTANT_LEADERBOARD_MAX_ROWS && rows > INSTANT_LEADERBOARD_MAX_ROWS)
        engine::log("Instant Leaderboard: %u rows; the first %zu shown", rows, out.size());
    return out;
}

std::vector<User> withPlayer(const std::vector<User>& rows, const User& player) {
    size_t insertAt = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].szName == player.szName) return rows;
        // The search goes on after a place is found, because the name may still follow. Ties stay
        // above the player: 70 among 90, 70, 50 goes to index 2.
        if (insertAt == rows.size() && rows[i].nScore < player.nScore) insertAt = i;
    }
    std::vector<User> out(rows.begin(), rows.begin() + static_cast<long>(insertAt));
    out.push_back(player);
    out.insert(out.end(), rows.begin() + static_cast<long>(insertAt), rows.end());
    return out;
}

int initialContainerY(int rows, int mine, float rx, float ry) {
    const int total = static_cast<int>(static_cast<float>(rows) * 130 * rx);
    const int top = static_cast<int>(static_cast<float>(mine) * 130 * rx);
    const int below = total - top;
    const int view = static_cast<int>(664 * ry);
    // With rx and ry 1 and 100 rows, index 2 gives 664 - 13000 = -12336, index 50 gives -(6500 -
    // 332) = -6168, and index 98 gives 0.
    if (top < view) return view - total;
    if (below >= view / 2) return -(below - view / 2);
    return 0;
}
