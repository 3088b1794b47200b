// ClippingNode: draws its children only where its stencil node has shape (a round photo: a
// circle sprite as the stencil, the photo as the child). With an alpha threshold below 1, a
// stencil pixel counts when its alpha is above threshold*255 and the edge is hard; at 1 the
// stencil's own alpha shapes the mask (soft edges).
#pragma once
#include <map>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;

class ClippingNode : public Node {
public:
    static ClippingNode* create(Node* stencil = nullptr);
    bool initWithStencil(Node* stencil);

    // The stencil is drawn in this node's space but is not a child (it is never shown itself).
    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setAlphaThreshold(float threshold) {
        if (threshold != threshold_) markRedraw();
        threshold_ = threshold;
    }
    float getAlphaThreshold() const { return threshold_; }

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const DrawState& parentState) override;

protected:
    ClippingNode() = default;

private:
    void drawStencil(Renderer& renderer, Node* node, const DrawState& parentState);
    Texture* thresholded(Texture* source);

    RefPtr<Node> stencil_;
    float threshold_ = 1;
    struct Cut {
        unsigned version = 0;
        float threshold = 0;
        RefPtr<Texture> texture;
    };
    // Keyed by the source texture, which the stencil sprites keep alive.
    std::map<const Texture*, Cut> cuts_;
};

}  // namespace engine
