// AllTimeBoardPopup: the all-time board popup of the desktop stand-in.
#include "platform/AllTimeBoardPopup.h"

#include <algorithm>
#include <cmath>

#include "app/GameState.h"
#include "app/TextRules.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextBounds.h"
#include "net/HttpTools.h"
#include "net/ServerApi.h"
#include "platform/DesktopPlatform.h"
#include "ui/WidgetFactory.h"

namespace {

// Builds the board popup, gets the board from the server and lays the reply out as rows.
// initWithLayer creates the widgets first and then starts one request: the board itself when its
// URL is known, otherwise the configuration, whose handler goes on to the board. onBoard checks
// the reply and copies names and scores for showRows. Failures on the way end in showMessage,
// which shares the window with the rows. URLs learned here stay in g_mApi, so later popups can
// skip the configuration step.
const char* const kBoardOperations[] = {"SubmitScore", "GetAllTimeBoard"};
const char* const kFont = "Fonts/ROBOTO-BLACK.TTF";
const engine::Color3B kText(115, 84, 36);
// Used both to size the window and to place the rows; the whole-row fit depends on the two
// agreeing.
constexpr float kRowHeight = 46;

constexpr int kRowFontSize = 24;
constexpr int kMessageFontSize = 24;

// anchorX decides which edge x refers to: 0 puts the text's left edge there, 1 its right edge.
// Returns nullptr when the label could not be made.
engine::Label* rowLabel(const std::string& text, float x, float y, float anchorX, engine::Node* parent,
                        const std::string& name) {
    engine::Label* label = newLabel(text, kFont, kRowFontSize, x, y, parent, 1, SCALE_NONE);
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(anchorX, 0.5f));
    label->setColor(kText);
    label->setName(name);
    return label;
}

}  // namespace

const char* const AllTimeBoardPopup::kUnreachableMessage =
    "The leaderboard server cannot be reached.\nPlease try again later.";

// True means only that the reply was an "OK" document; it may list neither operation. Callers
// therefore ask getApi again before they send. An operation the reply lacks keeps the URLs it
// already had.
bool rememberAllTimeApis(const std::string& configReply) {
    rapidjson::Document doc = parseToJson(configReply);
    if (!isOkReply(doc)) return false;
    for (const char* op : kBoardOperations) {
        std::vector<std::string> urls = convert(getValueFromJson(doc, op));
        if (!urls.empty()) g_mApi[op] = std::move(urls);
    }
    return true;
}

void AllTimeBoardPopup::showOnRunningScene() {
    engine::Node* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) {
        engine::log("showLeaderboard: no scene to show it on");
        return;
    }
    createWithLayer(scene);
}

AllTimeBoardPopup* AllTimeBoardPopup::createWithLayer(engine::Node* parent) {
    return engine::makeAutoreleased(new AllTimeBoardPopup(),
                                    [&](AllTimeBoardPopup* p) { return p->initWithLayer(parent); });
}

bool AllTimeBoardPopup::initWithLayer(engine::Node* parent) {
    // The base initialisation has to succeed first, since everything below measures and fills
    // `panel`.
    if (!PopupBase::initWithLayer(parent, "Images/Common/sprDialog", 1500, false)) return false;
    setName("AllTimeBoard");
    engine::Size size = panel->getContentSize();
    float cx = size.width / 2;

    if (engine::Label* title =
            newLabel("All-time leaderboard", kFont, 32, cx, size.height - 40, panel, 1, SCALE_NONE)) {
        title->setColor(kText);
    }
    lblMine = newLabel("", kFont, 22, cx, size.height - 80, panel, 1, SCALE_NONE);
    if (lblMine) lblMine->setColor(kText);

    // The rows sit between the headings and the close button, a whole number of them in view so
    // that no half-cut row stands on the button.
    float top = size.height - 105, bottom = 100;
    // Moves the lower edge up to a row boundary. With a panel 700 high, top is 595 and 495 units
    // are free; that is 10 whole rows or 460 units, so bottom becomes 135.
    bottom = top - kRowHeight * std::floor((top - bottom) / kRowHeight);
    scrollView = engine::ScrollView::create(engine::Size(size.width - 60, top - bottom));
    scrollView->setPosition(30, bottom);
    scrollView->setName("AllTimeRows");
    panel->addChild(scrollView, 1);

    lblMessage = newLabel("Loading the all-time leaderboard...", kFont, kMessageFontSize, cx,
                          (top + bottom) / 2, panel, 2, SCALE_NONE);
    if (lblMessage) {
        lblMessage->setColor(kText);
        lblMessage->setName("Message");
        // The unreachable message has two lines: both centred. A refusal's text is the server's:
        // it wraps in the rows' window and what does not fit there is not shown.
        lblMessage->setHorizontalAlignment(engine::TextHAlignment::Center);
        lblMessage->setVerticalAlignment(engine::TextVAlignment::Center);
        // Same size as the rows' window. showMessage reads these dimensions back to work out how
        // much text fits, so they must be set before it is called.
        lblMessage->setDimensions(engine::Size(size.width - 60, top - bottom));
    }

    auto onClose = [this](engine::MenuItem*) {
        playEffect("Sound/action_click.mp3");
        close();
    };
    engine::MenuItem* closeButton = newButton("Images/Common/btnDismiss", cx, 55, onClose, true, SCALE_NONE);
    // If the image button cannot be made, a text button with the same handler takes its place, so
    // the popup can still be closed.
    if (!closeButton) closeButton = newLabelButton("Close", kFont, 34, cx, 55, onClose, kText, 1.0f);
    if (closeButton) {
        closeButton->setName("Close");
        engine::Menu* menu = engine::Menu::createWithItems({closeButton});
        menu->setPosition(engine::Vec2(0, 0));
        menu->setName("CloseMenu");
        panel->addChild(menu, 2);
    }

    // Requests start only after the labels and the scroll view exist, because the reply handlers
    // write to them. Whichever branch runs, the popup stays open and reports the outcome in its
    // message line.
    if (!getApi("GetAllTimeBoard").empty()) {
        requestBoard();
    } else if (!DesktopPlatform::getConfigUrl().empty()) {
        HttpTools::requestGet(DesktopPlatform::getConfigUrl(), this,
                              static_cast<HttpCallback>(&AllTimeBoardPopup::onConfig));
    } else {
        engine::log("showLeaderboard: no server configuration URL");
        showMessage(kUnreachableMessage);
    }
    return true;
}

void AllTimeBoardPopup::close() { onCancel(false); }

std::string AllTimeBoardPopup::getMessage() const {
    // showRows hides the label without clearing its text, so visibility decides whether there is a
    // message.
    return lblMessage && lblMessage->isVisible() ? lblMessage->getString() : std::string();
}

void AllTimeBoardPopup::requestBoard() {
    std::string url = getApi("GetAllTimeBoard");
    // A guest sees the board without a rank of its own.
    if (!g_szClientKey.empty()) url += "?k=" + htmlEscapedString(g_szClientKey);
    HttpTools::requestGet(url, this, static_cast<HttpCallback>(&AllTimeBoardPopup::onBoard));
}

void AllTimeBoardPopup::onConfig(std::string reply) {
    // The tests run in this order on purpose: rememberAllTimeApis fills the table that getApi then
    // reads. A configuration without the board ends here, so the configuration is not requested
    // again in a loop.
    if (reply == "error" || !rememberAllTimeApis(reply) || getApi("GetAllTimeBoard").empty()) {
        engine::log("showLeaderboard: the server's configuration has no all-time board");
        showMessage(kUnreachableMessage);
        return;
    }
    requestBoard();
}

void AllTimeBoardPopup::onBoard(std::string reply) {
    if (reply == "error") {
        showMessage(kUnreachableMessage);
        return;
    }
    rapidjson::Document doc = parseToJson(reply);
    if (!isOkReply(doc)) {
        // A refusal says why (an expired sign-in, for example); anything else is a broken server.
        std::optional<std::string> msg = doc.IsObject() ? jsonString(doc, "msg") : std::nullopt;
        // A refusal whose "msg" is missing, not a string or empty falls back to the unreachable
        // message, so the popup is not left blank.
        showMessage(msg && !msg->empty() ? *msg : kUnreachableMessage);
        return;
    }
    // Both pointers look into `doc`, which must outlive the loop below; the names are copied out
    // as strings.
    const rapidjson::Value* names = jsonArray(doc, "u");
    const rapidjson::Value* scores = jsonArray(doc, "sc");
    if (!names || !scores) {
        showMessage(kUnreachableMessage);
        return;
    }
    std::vector<std::string> vName;
    std::vector<long long> vScore;
    // Rows pair up only as far as both arrays hold the right types.
    for (rapidjson::SizeType i = 0; i < names->Size() && i < scores->Size() && vName.size() < kMaxRows; ++i) {
        const rapidjson::Value& n = (*names)[i];
        const rapidjson::Value& s = (*scores)[i];
        // Stops instead of skipping, because a row's rank is its position: leaving out a bad row
        // would move everyone below it up by one. Names "A", "B", 7 with scores 9, 8, 5 give two
        // rows.
        if (!n.IsString() || !s.IsInt64()) break;
        vName.emplace_back(n.GetString(), n.GetStringLength());
        vScore.push_back(s.GetInt64());
    }
    // A missing rank or best score becomes 0, and showRows treats rank 0 as "no entry of your
    // own".
    showRows(vName, vScore, jsonInt(doc, "rk").value_or(0), jsonInt64(doc, "bs").value_or(0));
}

void AllTimeBoardPopup::showMessage(const std::string& text) {
    if (!lblMessage) return;
    lblMessage->setVisible(true);
    // More than the window holds (a server's text): the whole lines that fit, with "..." after
    // them, rather than a line cut through at the bottom. Lines are counted before rendering;
    // where wrapping at spaces took more, a line fewer.
    const engine::Size box = lblMessage->getDimensions();
    // At least 1, as it is the divisor on the next line.
    const int lineHeight = std::max(1, engine::FontCache::lineHeight(kFont, kMessageFontSize));
    // The cast and the integer division both round down, so a partly fitting line is not counted:
    // a box 460 high with lines of 28 gives 16. At least one line is kept, however small the box.
    int lines = std::max(1, static_cast<int>(box.height) / lineHeight);
    const int width = static_cast<int>(box.width);
    lblMessage->setString(engine::fitTextToLines(kFont, kMessageFontSize, text, width, lines));
    // Measures the rendered text and refits the original text with one line fewer until it fits.
    // It ends at one line at the latest.
    while (lblMessage->getTextSize().height > box.height && lines > 1) {
        --lines;
        lblMessage->setString(engine::fitTextToLines(kFont, kMessageFontSize, text, width, lines));
    }
}

// `scores` must be at least as long as `names`, since the names alone set the number of rows.
// onBoard fills both in step.
void AllTimeBoardPopup::showRows(const std::vector<std::string>& names, const std::vector<long long>& scores,
                                 int myRank, long long myBest) {
    engine::Node* container = scrollView->getContainer();
    // Old rows go first, so a second call replaces the list rather than stacking on it.
    container->removeAllChildren();
    engine::Size view = scrollView->getViewSize();
    nRows = static_cast<int>(names.size());
    float height = kRowHeight * static_cast<float>(nRows);
    container->setContentSize(engine::Size(view.width, height));
    for (int i = 0; i < nRows; ++i) {
        auto* row = engine::Node::create();
        row->setName("row" + std::to_string(i + 1));
        row->setContentSize(engine::Size(view.width, kRowHeight));
        // y grows upwards, so the first row gets the largest value. Three rows make a container
        // 138 high with rows at 92, 46 and 0.
        row->setPosition(0, height - kRowHeight * static_cast<float>(i + 1));
        container->addChild(row);
        float y = kRowHeight / 2;
        rowLabel(std::to_string(i + 1), 10, y, 0, row, "rank");
        // The score is made before the name because its rendered width decides how much room the
        // name has.
        engine::Label* score = rowLabel(std::to_string(scores[i]), view.width - 10, y, 1, row, "score");
        // A long name stops short of the score, cut to what fits with "..." after it.
        const float scoreWidth = score ? score->getTextSize().width : 0;
        // Takes off the right margin (10), the score, a gap (16) and the name's start (80). A view
        // 600 wide with a score 100 wide leaves 394: the name ends by 474 and the score begins at
        // 490.
        const int room = static_cast<int>(view.width - 10 - scoreWidth - 16 - 80);
        rowLabel(engine::fitLineToWidth(kFont, kRowFontSize, shownName(names[i]), room), 80, y, 0, row,
                 "name");
    }
    scrollView->setContentOffset(engine::Vec2(0, scrollView->minOffsetY()));
    if (lblMine) {
        // Rank 4 with best 1200 reads "Your best: 1200 (rank 4)"; without a rank the line is
        // emptied.
        lblMine->setString(myRank > 0 ? "Your best: " + std::to_string(myBest) + " (rank " +
                                            std::to_string(myRank) + ")"
                                      : std::string());
    }
    // An empty board is a valid reply and gets its own text; otherwise the loading message is
    // hidden so it does not cover the rows.
    if (nRows == 0) {
        showMessage("No scores yet.");
    } else if (lblMessage) {
        lblMessage->setVisible(false);
    }
}
