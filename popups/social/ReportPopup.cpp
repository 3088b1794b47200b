// ReportPopup: layout, the report and its reply.
#include "popups/social/ReportPopup.h"

#include "app/GameState.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Menu.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "popups/PopupParts.h"
#include "ui/WidgetFactory.h"

// Shows a confirmation for reporting a player's name or tagline and sends the report when the
// button with tag 2 is pressed. bReportName, set at creation, goes into the request along with
// szName. The reply comes back to callback, which ends the indicator and decides whether the popup
// closes.
ReportPopup* ReportPopup::createWithLayer(engine::Node* parent, bool reportName, const std::string& name) {
    return engine::makeAutoreleased(
        new ReportPopup(), [&](ReportPopup* p) { return p->initWithLayer(parent, reportName, name); });
}

bool ReportPopup::initWithLayer(engine::Node* parent, bool reportName, const std::string& name) {
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 100, true)) return false;
    szName = name;
    bReportName = reportName;

    // With reportName false this gives "Images/Leaderboards/lblReportTagline".
    const std::string title =
        std::string("Images/Leaderboards/") + (reportName ? "lblReportPlayername" : "lblReportTagline");
    if (engine::Sprite* sprite = newSprite(title, 287.5f, 492, panel, 1, SCALE_NONE)) sprite->setScale(0.6f);
    if (engine::Sprite* question =
            newSprite("Images/Leaderboards/lblReport", 287.5f, 310, panel, 1, SCALE_NONE))
        question->setScale(0.5f);

    auto click = [this](engine::MenuItem* item) { onClick(item, item->getTag()); };
    engine::Menu* menu = engine::Menu::create();
    menu->setPosition(engine::Vec2(0, 0));
    if (engine::MenuItem* cancel = newButton("Images/Common/btnCancel", 160, 108, click, true, SCALE_NONE)) {
        // Here tag 1 is the cancel button and tag 2 the one that sends; onClick relies on this
        // order.
        cancel->setTag(1);
        menu->addItem(cancel);
    }
    if (engine::MenuItem* report = newButton("Images/Common/btnReport", 415, 108, click, true, SCALE_NONE)) {
        report->setTag(2);
        menu->addItem(report);
    }
    panel->addChild(menu, 1);
    return true;
}

void ReportPopup::onClick(engine::Ref*, int tag) {
    if (tag == 1) {
        onCancel(false);
        return;
    }
    if (tag != 2) return;
    playEffect("Sound/action_click.mp3");
    startIndicator(this);
    // The flag is inverted for the URL: a name report passes false, a tagline report true.
    HttpTools::requestGet(urlReportPlayer(playerClientKey(), szName, !bReportName), this,
                          static_cast<HttpCallback>(&ReportPopup::callback));
}

void ReportPopup::callback(std::string reply) {
    stopIndicator();
    // Tests isJsonReply rather than isOkReply, so the server's verdict is not looked at and the
    // player sees no difference between an accepted and a refused report.
    if (isJsonReply(reply)) onCancel(false);
}
