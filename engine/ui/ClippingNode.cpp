// ClippingNode: the stencil as an alpha mask through the renderer's mask layer.
#include "engine/ui/ClippingNode.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

namespace engine {

ClippingNode* ClippingNode::create(Node* stencil) {
    return makeAutoreleased(new ClippingNode, [&](ClippingNode* c) { return c->initWithStencil(stencil); });
}

bool ClippingNode::initWithStencil(Node* stencil) {
    if (!Node::init()) return false;
    stencil_ = stencil;
    return true;
}

// The stencil is not a child, so its enter and exit are passed on by hand, and only while this
// node runs. The old stencil exits before the assignment, which may drop the last reference to it.
// The cuts go too: their keys are bare pointers that the old stencil's sprites kept alive.
void ClippingNode::setStencil(Node* stencil) {
    if (stencil_ && isRunning()) stencil_->onExit();
    stencil_ = stencil;
    cuts_.clear();
    markRedraw();
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

Texture* ClippingNode::thresholded(Texture* source) {
    // A source seen for the first time gets an empty Cut here; its null texture forces the build
    // below.
    Cut& cut = cuts_[source];
    if (cut.texture && cut.version == source->getVersion() && cut.threshold == threshold_)
        return cut.texture.get();
    const std::vector<uint8_t>& in = source->getPixels();
    std::vector<uint8_t> out(in.size());
    // A threshold of 0.5 gives 127.5: alpha 127 becomes 0 and alpha 128 becomes 255.
    const float limit = threshold_ * 255;
    for (size_t i = 0; i + 3 < in.size(); i += 4) {
        out[i] = out[i + 1] = out[i + 2] = 255;
        out[i + 3] = in[i + 3] > limit ? 255 : 0;
    }
    cut.texture = Texture::createWithPixels(source->getPixelsWide(), source->getPixelsHigh(), std::move(out));
    cut.version = source->getVersion();
    cut.threshold = threshold_;
    return cut.texture.get();
}

void ClippingNode::drawStencil(Renderer& renderer, Node* node, const DrawState& parentState) {
    if (!node->isVisible()) return;
    const DrawState state = node->computeDrawState(parentState);
    if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->getTexture()) {
        Texture* texture = threshold_ < 1 ? thresholded(sprite->getTexture()) : sprite->getTexture();
        // White: the mask's colour must leave the picture's colour as it is (multiply).
        renderer.drawTexture(texture, sprite->getTextureRect(), sprite->getContentSize(), state.transform,
                             Color4B(255, 255, 255, threshold_ < 1 ? 255 : state.opacity),
                             sprite->isFlippedX(), sprite->isFlippedY());
    }
    // Only the transform goes down to the children, so a stencil parent's opacity does not thin
    // their part of the mask.
    DrawState pass;
    pass.transform = state.transform;
    for (Node* child : node->getChildren()) drawStencil(renderer, child, pass);
}

void ClippingNode::visit(Renderer& renderer, const DrawState& parentState) {
    if (!isVisible()) return;
    if (!stencil_) {
        Node::visit(renderer, parentState);
        return;
    }
    // The stencil is placed by this node's own transform. Node::visit() below still gets the
    // parent's state, just as in the path without a stencil. The three mask calls must keep their
    // order: shape, content, end.
    DrawState inside;
    inside.transform = parentState.transform * getNodeToParentTransform();
    renderer.beginMask();
    drawStencil(renderer, stencil_.get(), inside);
    renderer.beginMaskedContent();
    Node::visit(renderer, parentState);
    renderer.endMask();
}

}  // namespace engine
