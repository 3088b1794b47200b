// ScreenshotSharing in the browser: the captured screen goes to the browser's share sheet when
// it can share files, else it is saved as a download, the browser's pictures folder.
#include "platform/ScreenshotSharing.h"

#include <emscripten.h>

#include <ctime>

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/director/MessageBox.h"
#include "engine/services/FileUtils.h"
#include "platform/DesktopPlatform.h"
#include "platform/DesktopSettings.h"

// clang-format off
// 1: handed to the share sheet (which answers on its own), 2: saved as a download, 0: neither.
EM_JS(int, lx_share_png, (const unsigned char* bytes, int length, const char* name), {
    try {
        const file = new File([HEAPU8.slice(bytes, bytes + length)], UTF8ToString(name), {type: 'image/png'});
        if (navigator.canShare && navigator.share && navigator.canShare({files: [file]})) {
            navigator.share({files: [file], title: 'Lustrax'}).catch((error) => console.log('Share: ' + error));
            return 1;
        }
        const link = document.createElement('a');
        link.href = URL.createObjectURL(file);
        link.download = file.name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        return 2;
    } catch (error) {
        console.log('Share: ' + error);
        return 0;
    }
});
// clang-format on

void ScreenshotSharing::share() {
    const std::string png =
        engine::FileUtils::getStringFromFile(engine::FileUtils::writablePath() + "screenshot.png");
    if (png.empty()) {
        engine::showMessageBox("There is no captured screen to share yet.", "Share");
        return;
    }
    std::tm local = engine::WallClock::localTime(engine::WallClock::now());
    char name[48];
    std::strftime(name, sizeof name, "Lustrax-%Y%m%d-%H%M%S.png", &local);
    switch (lx_share_png(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()),
                         name)) {
        case 1:
            engine::log("Share: screenshot handed to the browser's share sheet");
            break;
        case 2:
            engine::log("Share: screenshot saved as the download %s", name);
            engine::showMessageBox(std::string("Screenshot saved to your downloads as ") + name, "Share");
            break;
        default:
            engine::showMessageBox("This browser can neither share nor save the screenshot.", "Share");
            break;
    }
}

// The browser chooses where downloads go; the setting is kept for callers that read it back.
void DesktopPlatform::setPicturesDirectory(const std::string& directory) {
    DesktopSettings::current().picturesDirectory = directory;
}

std::string DesktopPlatform::getPicturesDirectory() { return DesktopSettings::current().picturesDirectory; }
