// Node: the element of the scene tree. Position, anchor, size, scale, rotation, colour and
// opacity, children in draw order, actions, scheduled ticks and the enter/exit life cycle.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/Redraw.h"
#include "engine/base/Ref.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"

namespace engine {

class Action;
class Renderer;

// Sentinel for "repeat forever" in schedule() and the Repeat action.
inline constexpr unsigned kRepeatForever = 0xFFFFFFFFu - 1;

// A node's place in the world as drawing sees it: the node-to-world transform and the colour and
// opacity the parent passes down (white and 255 unless the parent cascades).
struct DrawState {
    AffineTransform transform;
    Color3B color;
    uint8_t opacity = 255;
};

class Node : public Ref {
public:
    static Node* create();
    virtual bool init();

    // -- Tree ------------------------------------------------------------------------------
    // The parent retains its children. Children are ordered by local z-order, then by the
    // order in which they were added (stable).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // cleanup = stop the child's actions, ticks and listeners (and those of its subtree).
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();  // with cleanup
    void removeFromParentAndCleanup(bool cleanup);
    void reorderChild(Node* child, int localZOrder);

    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Walks the subtree depth-first (self included); stop by returning true from `visitor`.
    // The walk runs over a copy, so the visitor may change the tree.
    bool enumerate(const std::function<bool(Node*)>& visitor);

    // -- Identity ----------------------------------------------------------------------------
    static constexpr int kInvalidTag = -1;
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getLocalZOrder() const { return localZOrder_; }
    void setLocalZOrder(int z);
    // Free-form user value the engine never reads.
    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

    // -- Geometry (parent's space, points, y up) ----------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // Normalised: (0,0) bottom-left, (0.5,0.5) centre of the content size.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    // The x scale; meaningful as "the" scale only when x and y scales are equal.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees, clockwise positive.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible) {
        if (visible != visible_) markRedraw();
        visible_ = visible;
    }
    bool isVisible() const { return visible_; }

    // Content rectangle transformed into the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // -- Colour and opacity --------------------------------------------------------------------
    // A node's own colour and opacity apply to what it draws. They reach the children only when
    // the node cascades (off by default, as the game expects: a transparent panel keeps its
    // contents visible).
    virtual void setOpacity(uint8_t opacity) {
        if (opacity != opacity_) markRedraw();
        opacity_ = opacity;
    }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& color) {
        if (!(color == color_)) markRedraw();
        color_ = color;
    }
    const Color3B& getColor() const { return color_; }
    void setCascadeOpacityEnabled(bool on) {
        markRedraw();
        cascadeOpacity_ = on;
    }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on) {
        markRedraw();
        cascadeColor_ = on;
    }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    // The opacity and colour drawing uses, after the cascade from the ancestors.
    uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;

    // -- Transforms and coordinate conversion ---------------------------------------------------
    // Rebuilt lazily when a geometry setter marked it dirty.
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // View space: what the window reports, origin top-left, y down, same points.
    static Vec2 convertViewToWorld(const Vec2& viewPoint);
    static Vec2 convertWorldToView(const Vec2& worldPoint);

    // -- Life cycle ----------------------------------------------------------------------------
    // Called when the node (through its ancestors) joins or leaves the running scene.
    // Overrides must call the base version.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Stops actions, ticks and event listeners of the node and its subtree.
    virtual void cleanup();
    // True between onEnter and onExit: the node is on stage and ticks, actions and listeners run.
    bool isRunning() const { return running_; }

    // -- Actions --------------------------------------------------------------------------------
    // Actions run while the node is running; their first step comes at the next scheduler pass.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // -- Scheduled ticks --------------------------------------------------------------------------
    using TickFn = std::function<void(float)>;
    // interval 0 = every frame. Fires 1 + repeat times (kRepeatForever: until unscheduled),
    // the first time after `delay` (or after one interval when delay is 0). Scheduling a key
    // again replaces its interval, repeat and delay. The node ticks only while it runs.
    void schedule(TickFn fn, const std::string& key, float interval = 0, unsigned repeat = kRepeatForever,
                  float delay = 0);
    void scheduleOnce(TickFn fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Member-function ticks: schedule(&GameScene::timeThread, 1.0f).
    template <class T>
    void schedule(void (T::*method)(float), float interval = 0, unsigned repeat = kRepeatForever,
                  float delay = 0) {
        T* self = static_cast<T*>(this);
        schedule([self, method](float dt) { (self->*method)(dt); }, tickKey(method), interval, repeat, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*method)(float), float delay) {
        schedule(method, 0, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*method)(float)) {
        unschedule(tickKey(method));
    }
    template <class T>
    bool isScheduled(void (T::*method)(float)) const {
        return isScheduled(tickKey(method));
    }
    // Every frame calls update(dt).
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    void unscheduleAllCallbacks();

    // The scheduler key of a member tick (stable for the same member pointer).
    template <class T>
    static std::string tickKey(void (T::*method)(float)) {
        std::string key = typeid(T).name();
        key += '#';
        char bytes[sizeof(method)];
        std::memcpy(bytes, &method, sizeof(method));
        key.append(bytes, sizeof(method));
        return key;
    }

    // -- Drawing ------------------------------------------------------------------------------
    // visit() draws the subtree: children with z < 0, then draw(), then the rest. Subclasses
    // override draw() to draw themselves with `state` (their world transform and displayed
    // colour); visit() is virtual for nodes that wrap their subtree (clipping, masks).
    virtual void visit(Renderer& renderer, const DrawState& parentState);
    virtual void draw(Renderer& renderer, const DrawState& state);
    // The state this node draws with, given its parent's state.
    DrawState computeDrawState(const DrawState& parentState) const;

    // -- Hit testing ----------------------------------------------------------------------------
    // Whether a world point lies inside the node's content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;

protected:
    Node();
    ~Node() override;

    virtual void markTransformDirty() {
        transformDirty_ = true;
        markRedraw();
    }
    void visitChildren(Renderer& renderer, const DrawState& state, bool negative);

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, bool cleanup);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    int tag_ = kInvalidTag;
    std::string name_;
    int localZOrder_ = 0;
    void* userData_ = nullptr;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;

    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    bool running_ = false;

    mutable bool transformDirty_ = true;
    mutable AffineTransform localTransform_;
};

}  // namespace engine
