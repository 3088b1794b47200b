// AlertView: the one-message dialog with OK and an optional Cancel, reporting the choice to an
// AlertViewProtocol delegate after it has closed. AlertViewProtocol is mixed into the classes
// that want the answer.
#pragma once
#include <string>

#include "ui/PopupBase.h"

namespace engine {
class Label;
class MenuItem;
class Menu;
}

class AlertViewProtocol {
public:
    virtual ~AlertViewProtocol() = default;
    virtual void onOk(int tag) { (void)tag; }
    virtual void onCancel(int tag) { (void)tag; }
};

class AlertView : public PopupBase {
public:
    static AlertView* createWithLayer(engine::Node* parent, const std::string& message, int okTag,
                                      bool hasCancel, int cancelTag);
    bool initWithLayer(engine::Node* parent, const std::string& message, int okTag, bool hasCancel,
                       int cancelTag);

    void setDelegate(AlertViewProtocol* delegate) { pDelegate = delegate; }
    AlertViewProtocol* getDelegate() const { return pDelegate; }
    // Left-aligns the message (vertical alignment unchanged).
    void leftJustify();
    // Both buttons: tag 1 = OK, 2 = Cancel.
    void onClick(engine::MenuItem* sender, int tag);

    const std::string& getMessage() const { return szMessage; }
    engine::Label* getMessageLabel() const { return lblMessage; }
    engine::MenuItem* getOkButton() const { return btnOk; }
    engine::MenuItem* getCancelButton() const { return btnCancel; }

protected:
    AlertView() = default;

private:
    void fitMessage();

    std::string szMessage;
    engine::Label* lblMessage = nullptr;
    engine::MenuItem* btnOk = nullptr;
    engine::MenuItem* btnCancel = nullptr;
    bool bHasCancel = false;
    int nOkTag = 0;
    int nCancelTag = 0;
    AlertViewProtocol* pDelegate = nullptr;
};
