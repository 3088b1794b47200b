// The "GetLeaderboardExtras" reply: any text through a leaderboard row's handler, on a real row
// of the result scene's list. A reply that is not "OK" changes nothing; whatever tagline, photo
// address and country code an "OK" reply carries, the row's texts stay inside the row.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/GameState.h"
#include "engine/ui/Label.h"
#include "fuzz/AppFixture.h"
#include "fuzz/FuzzRequire.h"
#include "net/ServerApi.h"
#include "ui/LeaderboardCell.h"

using fuzzsupport::require;

namespace {

fuzzsupport::AppFixture* fixture = nullptr;
LeaderboardCell* cell = nullptr;

// The row is 640 by 130; a text may reach a little past it, never far.
bool insideRow(const engine::Label* label) {
    if (!label) return true;
    const engine::Size size = label->getTextSize();
    return size.width * label->getScaleX() <= 700 && size.height * label->getScaleY() <= 140;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture = new fuzzsupport::AppFixture();
    SCENEID = SCENE_RESULT;
    cell = LeaderboardCell::createWithParent(fixture->layer, "Ann", 1234, 2, engine::Vec2(320, 400), 17);
    if (!cell) std::abort();
    std::atexit([] {
        delete fixture;
        fixture = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::string taglineBefore = cell->lblTagline->getString();
    engine::Label* countryBefore = cell->getCountryLabel();
    cell->callback(reply);
    if (!isOkReply(parseToJson(reply))) {
        require(cell->lblTagline->getString() == taglineBefore && cell->getCountryLabel() == countryBefore);
    } else {
        require(cell->getFlag() != nullptr || cell->getCountryLabel() != nullptr);
    }
    require(insideRow(cell->lblTagline) && insideRow(cell->getCountryLabel()));
    // Photo downloads fail at the proxy; their replies and the frame run here.
    fixture->app->step();
    return 0;
}
