// HouseBanner: "showBanner" and "hideBanner". The house's own banner bar over the running scene,
// standing in for an ad banner; one at a time, moved to the new scene when shown again.
#pragma once

namespace engine {
class Node;
}

namespace HouseBanner {
void show();
void hide();
engine::Node* get();  // null when hidden
}  // namespace HouseBanner
