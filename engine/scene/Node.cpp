// Node: tree management, geometry, transforms, life cycle, and the action/tick shortcuts.
#include "engine/scene/Node.h"

#include <algorithm>
#include <cassert>

#include "engine/actions/ActionManager.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

// Keeps a tree of reference-counted nodes and derives transforms, colours, life-cycle calls and
// draw order from it. The overloads of addChild end in one that retains the child, files it by z
// and enters it if this node is running; removal goes through detachChild, which undoes those
// steps. Geometry setters only mark the local transform dirty, and it is rebuilt when next read.
// Drawing passes a DrawState from parent to child. Actions, ticks and listeners live in the
// director's managers, keyed by node, so cleanup and destruction must clear them there.
Node::Node() = default;

Node::~Node() {
    for (Node* child : children_) {
        // A child may outlive this node through another reference, so its back pointer is cleared
        // before the retain from addChild is given back.
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActionsFromTarget(this);
    // Scheduler entries hold a plain owner pointer. Cancelling them here also makes a pass already
    // under way skip them in its snapshot.
    director->getScheduler()->unscheduleAllForOwner(this);
    director->getEventDispatcher()->removeEventListenersForTarget(this);
}

Node* Node::create() {
    return makeAutoreleased(new Node, [](Node* n) { return n->init(); });
}

bool Node::init() { return true; }

// -- Tree ------------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the child is added, so its onEnter already sees the tag.
    child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->name_ = name;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    assert(child && "addChild: child is null");
    assert(child != this && "addChild: a node cannot be its own child");
    assert(child->parent_ == nullptr && "addChild: the child already has a parent");
    // With asserts compiled out, the same three cases become calls that do nothing.
    if (!child || child->parent_ || child == this) return;
    child->retain();
    child->parent_ = this;
    insertChild(child, localZOrder);
    // Under a parent that is not running the child just waits; the parent's own onEnter will enter
    // it later.
    if (running_) {
        child->onEnter();
        // The child may have been removed by its own onEnter.
        if (child->parent_ == this && running_) child->onEnterTransitionDidFinish();
    }
}

// Needs children_ sorted by z and the child not yet in it. With z values -1, 0, 0, 5, a new child
// of z 0 goes in at index 3, after its equals and before the 5.
void Node::insertChild(Node* child, int localZOrder) {
    markRedraw();
    child->localZOrder_ = localZOrder;
    // After every child of the same or lower z: stable by insertion.
    auto it = std::upper_bound(children_.begin(), children_.end(), localZOrder,
                               [](int z, const Node* n) { return z < n->localZOrder_; });
    children_.insert(it, child);
}

// The index must be valid on entry and is used only once, because the hooks below can shift the
// list. Exit comes before cleanup, and both run while parent_ is still set.
void Node::detachChild(size_t index, bool cleanup) {
    Node* child = children_[index];
    // Keep the child alive across its own exit hooks.
    RefPtr<Node> keep(child);
    if (running_ && child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // Exit hooks may have changed our children: find the child again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // If a hook has already removed the child, its reference was released then; going on would
    // release it twice.
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    // Balances the retain in addChild. The local reference keeps the child valid until this method
    // returns.
    child->release();
    markRedraw();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(size_t(it - children_.begin()), cleanup);
}

// A tag with no match gives null, which removeChild ignores.
void Node::removeChildByTag(int tag, bool cleanup) { removeChild(getChildByTag(tag), cleanup); }

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Takes the last child each time and reads the size afresh, so hooks that add or remove siblings
// cannot leave a stale index. Children that hooks add are removed too.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent may hold the last reference, so this node can be gone when the call returns;
    // touch no member after it.
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // The child is taken out first so that the search in insertChild sees a sorted list. It keeps
    // its reference and gets no exit or enter calls. Even with an unchanged z it moves behind its
    // equals, and so is drawn after them.
    children_.erase(it);
    insertChild(child, localZOrder);
}

// A z written directly would break the parent's sort order, so only a node without a parent sets
// the field itself.
void Node::setLocalZOrder(int z) {
    if (parent_)
        parent_->reorderChild(this, z);
    else
        localZOrder_ = z;
}

// Looks at direct children only and returns the first match in draw order.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

bool Node::enumerate(const std::function<bool(Node*)>& visitor) {
    RefPtr<Node> keep(this);
    if (visitor(this)) return true;
    // Copied after the visitor has seen this node, so children it adds here are still walked.
    // Later changes do not affect this level: a child removed meanwhile is kept alive and visited
    // all the same.
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& child : copy)
        if (child->enumerate(visitor)) return true;
    return false;
}

// -- Geometry -------------------------------------------------------------------------------

// Each geometry setter marks the frame only when the value changes: screens that set the same
// position every tick must not keep a still screen redrawing.
void Node::setPosition(const Vec2& position) {
    if (position == position_) return;
    position_ = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    markTransformDirty();
}

void Node::setScale(float scale) { setScale(scale, scale); }

void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setScaleX(float sx) {
    if (sx == scaleX_) return;
    scaleX_ = sx;
    markTransformDirty();
}

void Node::setScaleY(float sy) {
    if (sy == scaleY_) return;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    markTransformDirty();
}

const AffineTransform& Node::getNodeToParentTransform() const {
    if (transformDirty_) {
        const Vec2 ap = getAnchorPointInPoints();
        // The rightmost factor applies first: shift by the anchor, scale, rotate, then move. For
        // size 100x50, anchor (0.5,0.5), scale 2, no rotation and position (200,100), the corner
        // (0,0) goes to (-50,-25), (-100,-50) and finally (100,50).
        localTransform_ = AffineTransform::translation(position_.x, position_.y) *
                          AffineTransform::rotationClockwise(rotation_) *
                          AffineTransform::scaling(scaleX_, scaleY_) *
                          AffineTransform::translation(-ap.x, -ap.y);
        transformDirty_ = false;
    }
    return localTransform_;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform m = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so its transform applies after those below it. The
    // result is not cached; each call walks up to the root.
    for (const Node* p = parent_; p; p = p->parent_) m = p->getNodeToParentTransform() * m;
    return m;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// For a 100x50 node anchored at its centre, the bottom-left corner comes out as (-50,-25) and the
// anchor as (0,0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertViewToWorld(const Vec2& viewPoint) {
    // At a visible height of 640, view y 100 becomes world y 540. The same flip undoes itself,
    // which is why convertWorldToView has the same formula.
    return Vec2(viewPoint.x, Director::getInstance()->getVisibleSize().height - viewPoint.y);
}

Vec2 Node::convertWorldToView(const Vec2& worldPoint) {
    return Vec2(worldPoint.x, Director::getInstance()->getVisibleSize().height - worldPoint.y);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

bool Node::hitTest(const Vec2& worldPoint) const {
    // Testing in the node's own space takes rotation and scale into account exactly, unlike the
    // looser getBoundingBox. Visibility is not considered.
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local);
}

// -- Colour -----------------------------------------------------------------------------------

uint8_t Node::getDisplayedOpacity() const {
    // The recursion climbs only while the parent cascades; the first one that does not ends it
    // with full opacity.
    unsigned inherited = (parent_ && parent_->cascadeOpacity_) ? parent_->getDisplayedOpacity() : 255;
    // The division rounds down: 128 under an inherited 128 gives 16384 / 255 = 64.
    return uint8_t(opacity_ * inherited / 255);
}

Color3B Node::getDisplayedColor() const {
    Color3B inherited = (parent_ && parent_->cascadeColor_) ? parent_->getDisplayedColor() : Color3B();
    return Color3B(uint8_t(color_.r * inherited.r / 255), uint8_t(color_.g * inherited.g / 255),
                   uint8_t(color_.b * inherited.b / 255));
}

// -- Life cycle -------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are entered, so a child added by a hook is entered by addChild at
    // once; the running_ test in the loop then keeps it from entering twice.
    running_ = true;
    // Hooks may change children_, so the loop runs over a copy that holds references, and checks
    // the parent again before each call.
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& child : copy)
        if (child->parent_ == this && running_ && !child->running_) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& child : copy)
        if (child->parent_ == this && child->running_) child->onEnterTransitionDidFinish();
}

void Node::onExit() {
    // Cleared first, so a child added by an exit hook is not entered.
    running_ = false;
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& child : copy)
        if (child->parent_ == this && child->running_) child->onExit();
}

// Leaves running_ and the tree as they are. A node removed without cleanup keeps its ticks: the
// scheduler skips them, without adding up time, until the node runs again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& child : copy) child->cleanup();
}

// -- Actions ------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    assert(action && "runAction: action is null");
    if (action) Director::getInstance()->getActionManager()->addAction(action, this);
    return action;
}

void Node::stopAction(Action* action) { Director::getInstance()->getActionManager()->removeAction(action); }

void Node::stopActionByTag(int tag) {
    Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    Director::getInstance()->getActionManager()->removeAllActionsByTag(tag, this);
}

void Node::stopAllActions() { Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this); }

Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// -- Ticks ----------------------------------------------------------------------------------------

void Node::schedule(TickFn fn, const std::string& key, float interval, unsigned repeat, float delay) {
    Director::getInstance()->getScheduler()->schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::scheduleOnce(TickFn fn, float delay, const std::string& key) {
    // Interval 0 and repeat 0 mean one firing after the delay. The scheduler cancels the entry
    // before calling fn, so fn may schedule the same key again.
    schedule(std::move(fn), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance()->getScheduler()->unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(this, key);
}

// Shares the key space of schedule(), so a tick given this key on the same node would replace the
// update tick.
static const char* const kUpdateKey = "engine.update";

void Node::scheduleUpdate() {
    // Capturing a plain this works because the destructor cancels the entry and the scheduler
    // holds a reference to the owner during the call.
    schedule([this](float dt) { update(dt); }, kUpdateKey, 0);
}

void Node::unscheduleUpdate() { unschedule(kUpdateKey); }

void Node::update(float) {}

void Node::unscheduleAllCallbacks() { Director::getInstance()->getScheduler()->unscheduleAllForOwner(this); }

// -- Drawing --------------------------------------------------------------------------------------

DrawState Node::computeDrawState(const DrawState& parentState) const {
    DrawState s;
    s.transform = parentState.transform * getNodeToParentTransform();
    // 200 under a parent value of 128 gives 25600 / 255 = 100. The cascade flags are not tested
    // here, since visitChildren has already put in 255 and white where the parent does not
    // cascade.
    s.opacity = uint8_t(unsigned(opacity_) * parentState.opacity / 255);
    s.color =
        Color3B(uint8_t(color_.r * parentState.color.r / 255), uint8_t(color_.g * parentState.color.g / 255),
                uint8_t(color_.b * parentState.color.b / 255));
    return s;
}

void Node::visit(Renderer& renderer, const DrawState& parentState) {
    // Hides the whole subtree, as the children are reached only from here.
    if (!visible_) return;
    const DrawState state = computeDrawState(parentState);
    visitChildren(renderer, state, true);
    draw(renderer, state);
    visitChildren(renderer, state, false);
}

void Node::visitChildren(Renderer& renderer, const DrawState& state, bool negative) {
    DrawState pass;
    pass.transform = state.transform;
    pass.opacity = cascadeOpacity_ ? state.opacity : 255;
    pass.color = cascadeColor_ ? state.color : Color3B();
    // Walks the live list, not a copy, so draw() and visit() overrides must not add, remove or
    // reorder children of a node being visited.
    for (Node* child : children_) {
        // A child with z -1 is drawn in the pass before the node itself, one with z 0 in the pass
        // after it.
        if ((child->localZOrder_ < 0) != negative) continue;
        child->visit(renderer, pass);
    }
}

void Node::draw(Renderer&, const DrawState&) {}

}  // namespace engine
