// The "GetAllTimeBoard" reply: any text through the all-time board popup's handler, on a
// headless app with real fonts. Rows never exceed the board's hundred, a refusal or a broken
// reply shows a message, and laying out whatever names arrive is defined.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"
#include "engine/ui/FontCache.h"
#include "platform/AllTimeBoardPopup.h"
#include "tests/popups_ui/PopupAssets.h"

namespace {

struct Board : popuptest::PopupFixture {
    Board() {
        popup = AllTimeBoardPopup::createWithLayer(layer);
        app.step();
    }
    AllTimeBoardPopup* popup = nullptr;
};

Board* board = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});
    // The popup's font, from the machine's Roboto (the generated asset folder is not needed).
    std::string fonts = popuptest::makeAssets() + "/Fonts";
    std::filesystem::create_directories(fonts);
    std::filesystem::copy_file("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf",
                               fonts + "/ROBOTO-BLACK.TTF", std::filesystem::copy_options::skip_existing);
    board = new Board();
    if (!board->popup) std::abort();
    // Everything goes before the exit's leak check.
    std::atexit([] {
        delete board;
        engine::FontCache::clear();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AllTimeBoardPopup* popup = board->popup;
    popup->onBoard(std::string(reinterpret_cast<const char*>(data), size));
    if (popup->getRowCount() < 0 || popup->getRowCount() > AllTimeBoardPopup::kMaxRows) std::abort();
    if (popup->getRowCount() == 0 && popup->getMessage().empty()) std::abort();
    board->app.step();
    return 0;
}
