// The node a message alert opens on: CURRENT_LAYER while it is part of the running scene, else
// the running scene itself. Screens that do not announce themselves leave CURRENT_LAYER naming
// an earlier scene's layer, which may be gone; it is compared, never followed, until found.
#pragma once

namespace engine {
class Node;
}

engine::Node* alertLayer();
