// ScreenshotSharing: "shareImageToGooglePlus". Copies the captured screen ("screenshot.png" in
// the writable folder) into the pictures folder under a new time-stamped name and says where.
#pragma once

namespace ScreenshotSharing {
void share();
}
