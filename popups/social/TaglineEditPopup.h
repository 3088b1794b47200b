// TaglineEditPopup: edits the player's tagline, the short public text shown beside the name on
// leaderboards, and sends it ("SetTagline"). On success the player record and the main scene
// show the tagline as the server stored it (it may shorten or clean it), not as typed.
#pragma once
#include <string>

#include "ui/PopupBase.h"

namespace engine {
class TextField;
enum class TextFieldEvent;
}  // namespace engine
class MainScene;

class TaglineEditPopup : public PopupBase {
public:
    // The main scene sets it to itself right before opening the popup; not owned. Cleared on
    // cancel, after every JSON reply and when the popup goes. While it is null OK sends nothing.
    static MainScene* mainScene;

    static TaglineEditPopup* createWithLayer(engine::Node* parent);
    bool initWithLayer(engine::Node* parent);
    void onExit() override;

    // Tag 1 OK, tag 2 cancel.
    void onClick(engine::Ref* sender, int tag);
    void textfieldEvent(engine::TextField* sender, engine::TextFieldEvent type);
    void callBackAddTagline(std::string reply);

    const std::string& getText() const { return szTagline; }
    engine::TextField* getTextField() const { return txtTagline; }

protected:
    TaglineEditPopup() = default;

private:
    void createContent();
    void createMenu();

    std::string szTagline;
    engine::TextField* txtTagline = nullptr;
    MainScene* pOpener = nullptr;  // the mainScene this popup was opened for
};
