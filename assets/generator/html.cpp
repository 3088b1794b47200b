// ---------------------------------------------------------------------------------------------
// Help pages under Html/: short, correct help for this game, valid HTML5 sharing one small
// stylesheet (Html/help.css).
// ---------------------------------------------------------------------------------------------
#include <string>
#include <vector>

#include "Asset.h"

namespace gen {

namespace {

// Holds the help texts as a table of pages plus one stylesheet, and turns them into text jobs.
// addHtml takes each table row, sets its title and body into a fixed HTML frame and queues the
// result with Pack::text; the stylesheet goes out once and the pages link to it. Nothing is
// escaped on the way, so the strings in the table must already be valid HTML. All three fields of
// a row must be set, since they are appended as C strings and a null pointer there is undefined
// behaviour.
struct Page {
    // A bare name without a folder, as addHtml puts Html/ in front. A subfolder in the name would
    // break the page's relative link to help.css. The name must be unique and listed in the
    // manifest, because main stops on a path that is made twice or not listed.
    const char* file;
    // Used twice by addHtml: in the title element, followed by the Lustrax help suffix, and as the
    // h1 of the page. A character such as an ampersand or a less-than sign has to be written as an
    // HTML entity here.
    const char* title;
    // Headings in here start at h2, because the frame already supplies the h1. The fragment must
    // close its own elements, or the closing tags that addHtml appends would end up nested in
    // them.
    const char* body;  // HTML inside <main>
};

// A raw string, so line breaks and quotes reach the file just as they stand here; the text may not
// contain a closing parenthesis directly followed by a double quote, which ends the literal. The
// classes tip and small are used by page bodies below, so renaming one means editing those bodies
// too. Since pages link to this text and do not embed it, a change here makes main rewrite
// help.css alone.
const char* kStyle = R"(/* Lustrax help pages */
html { background: #142a5c; }
body { margin: 0; padding: 16px; font-family: Roboto, sans-serif; color: #1c204a; background: #142a5c; }
main { max-width: 40em; margin: 0 auto; padding: 16px 20px; background: #faf4e4; border: 4px solid #be8c46; border-radius: 18px; }
h1 { margin: 0 0 12px; font-weight: 900; font-size: 1.5em; color: #2b4fa8; }
h2 { font-weight: 900; font-size: 1.1em; color: #2b4fa8; margin: 18px 0 6px; }
p, li { line-height: 1.45; }
ul, ol { padding-left: 1.4em; }
.tip { background: #fff3c0; border-left: 5px solid #ffc428; padding: 8px 12px; border-radius: 6px; }
.small { font-size: 0.85em; color: #555b7a; }
)";

// The table is built on the first call and lives until the program ends, so the returned reference
// and the pointers in it, which point at string literals, stay valid. The order of the rows
// decides only the order of the jobs; main keys its hashes by path, so moving a row does not cause
// a rebuild.
const std::vector<Page>& pages() {
    // The compiler joins neighbouring literals with nothing between them, so each piece has to
    // carry its own space at the break. A forgotten comma is just as silent: without the one after
    // a title, title and body would merge into one field and body would be null. The numbers in
    // the texts, such as two minutes per game start, 20 characters for a tagline or five lives,
    // are plain prose that no code here compares with the game, so a changed game rule needs an
    // edit here by hand.
    static const std::vector<Page> p = {
        {"help_Learn_Leaderboards.html", "Leaderboards",
         "<p>Every Lustrax game is played by everybody at the same moment on the same board. Games start "
         "every two minutes "
         "and end for all players at the same second.</p>"
         "<h2>The instant leaderboard</h2><p>When a game ends your score is posted, with your level bonus "
         "added. A few "
         "seconds later, once every player has finished, the instant leaderboard shows everyone who played "
         "that board, best "
         "score first. Your own row is highlighted in gold, your friends' rows in green.</p>"
         "<h2>Overall leaderboards</h2><p>Signed-in players also appear on the game's overall leaderboard, "
         "opened with the "
         "trophy button on the main screen. Guests can play, but their scores are not posted.</p>"},
        {"help_Learn_Taglines.html", "Taglines",
         "<p>A tagline is a short line of up to 20 characters that other players see under your name on the "
         "leaderboards.</p>"
         "<h2>Setting yours</h2><p>Tap the tagline on the main screen, type your line and press OK. An empty "
         "line removes it.</p>"
         "<h2>Hiding other players' taglines</h2><p>If you do not want to see someone's tagline, open their "
         "options on a "
         "leaderboard and hide it. You can allow it again under Friends, on the Tagline Bans page.</p>"
         "<p class=\"tip\">Keep it friendly: offensive names and taglines can be reported, and are "
         "removed.</p>"},
        {"help_Learn_Ratings.html", "Player ratings",
         "<h2>Levels</h2><p>Every point you score also counts as experience. Fill the bar on the main screen "
         "to reach the next "
         "level; each level-up gives you gold and an extra life, and part of the level's experience carries "
         "over.</p>"
         "<h2>Score bonus</h2><p>Your level raises every score you post: one per cent per level, up to 20 "
         "per cent.</p>"
         "<h2>Leagues</h2><p>Regular players are placed in one of five leagues, shown by the emblem on the "
         "main screen. "
         "The more stars on the emblem, the higher the league.</p>"},
        {"help_Learn_Tips.html", "Tips",
         "<ul><li>Crush quickly: crushes in the same or the next second build a combo, and the crush sound "
         "rises with it.</li>"
         "<li>Eleven crushes in a row light bonus mode: for five seconds the screen burns, gems explode with "
         "fire and every "
         "gem counts double.</li>"
         "<li>Crushing fills the energy bar; when it is full a fireball or plasma gem appears. A fireball "
         "clears its column "
         "and the bottom row, plasma clears the gems around it.</li>"
         "<li>Pick up to three powerups in the shop before a game: Bomb, Color Change, Vortex and Grouper. "
         "They drop onto the "
         "board during play; touch one to fire it.</li>"
         "<li>Stuck? Wait a few seconds and the game shows you a move.</li>"
         "<li>The last ten seconds tick: use them.</li></ul>"},
        {"help_Support_Leaderboards.html", "My score is missing or wrong",
         "<p>Scores are posted when the game ends and the leaderboard is fetched a few seconds later. If "
         "your row is missing:</p>"
         "<ol><li>Check that you are signed in. Guest games are not posted.</li>"
         "<li>Check your connection. A score that could not be sent is not shown.</li>"
         "<li>Make sure the clock of your phone is right; the game corrects small differences, but a game "
         "that was joined "
         "too late does not count.</li></ol>"
         "<p>The score shown includes your level bonus, so it can be higher than the one during play.</p>"},
        {"help_Support_Bonus.html", "I did not get my bonus",
         "<p>Level-up rewards (gold and a life) are added when the result screen counts up your experience. "
         "The score bonus "
         "(your level in per cent, at most 20) is added to the score of every game you finish.</p>"
         "<p>Lives refill one every five minutes up to five; a level-up can take you above five. If a "
         "purchase did not arrive, "
         "restart the game while connected: the store delivers pending purchases again.</p>"},
        {"help_Support_Uninstall.html", "Uninstalling",
         "<p>Uninstall Lustrax like any other app, from your phone's settings or by holding its icon.</p>"
         "<p>Your gold, gems, lives and powerups are kept on this phone and are lost when you uninstall. "
         "Your name, tagline, "
         "friends and scores are kept on our server and come back when you sign in again with the same "
         "Google account.</p>"},
        {"help_Feedback_Offline.html", "Offline play",
         "<p>Lustrax is a shared game: the board of each game comes from our server so that everybody plays "
         "the same one, and "
         "the leaderboard needs everyone's scores. That is why a connection is needed to start a game.</p>"
         "<p>Would you like an offline practice mode? Tell us in the community, we read every message.</p>"},
        {"help_Feedback_Languages.html", "Other languages",
         "<p>Lustrax is in English for now. Names and taglines may be written in any language.</p>"
         "<p>If you would like to help translate the game into yours, please get in touch through the "
         "community page.</p>"},
        {"help_Feedback_MoreTime.html", "More time to play",
         "<p>Each game lasts until the same second for everyone, so that all scores can be compared at once. "
         "Join as early as "
         "you can: the main screen counts down to the next game, and the result screen starts the next game "
         "for you.</p>"
         "<p>Would you prefer longer games? Let us know in the community.</p>"},
        {"help_Feedback_LetterBug.html", "Report another issue",
         "<p>Found a bug or something that looks wrong? Please tell us what you did, what you expected and "
         "what happened, "
         "with your phone's model. A screenshot helps: the camera button on the leaderboards saves one.</p>"
         "<p>Write to us in the community page (Help, Connect).</p>"},
        {"help_Legal_Permissions.html", "Permissions",
         "<p>Lustrax asks only for what it needs:</p><ul>"
         "<li><b>Internet and network state</b>: to fetch the shared board, post scores and show "
         "leaderboards.</li>"
         "<li><b>Google account</b> (only when you sign in with Google): your name and picture for the "
         "leaderboards.</li>"
         "<li><b>In-app purchases</b>: to buy gold and gems; nothing is bought without your "
         "confirmation.</li>"
         "<li><b>Notifications</b>: to tell you when your lives are full; you can switch this off in the "
         "settings.</li>"
         "<li><b>Storage</b>: to save a screenshot when you ask for one.</li></ul>"},
        {"help_Legal_TOS.html", "Terms of Service",
         "<p>By playing Lustrax you agree to these terms.</p>"
         "<h2>Fair play</h2><p>Play with one account, do not use tools that play for you or change the game, "
         "and do not attack "
         "our servers. Accounts that cheat may have their scores removed or be closed.</p>"
         "<h2>Names and taglines</h2><p>You are responsible for the name and tagline you show. Do not use "
         "text that is "
         "offensive, hateful, impersonates others or advertises. Reported text is reviewed and may be "
         "removed.</p>"
         "<h2>Virtual items</h2><p>Gold, gems, lives and powerups are a licence to use game features; they "
         "have no money value "
         "and cannot be exchanged outside the game. Purchases are final unless the law or the store's rules "
         "say otherwise.</p>"
         "<h2>Service</h2><p>We work to keep the game running but cannot promise it is always available. We "
         "may change or "
         "end features, with notice in the app where we can.</p>"
         "<p class=\"small\">These terms may be updated; the version in the app is the current one.</p>"},
        {"help_Legal_Privacy.html", "Privacy Policy",
         "<h2>What we keep</h2><ul><li>When you sign in with Google: your display name, profile picture "
         "address and an "
         "identifier of your account.</li><li>Your country code, scores, level, tagline, friends and hidden "
         "taglines.</li>"
         "<li>Reports you send about other players.</li></ul>"
         "<h2>What we do not keep</h2><p>No contacts, location or payment details; purchases are handled by "
         "the app store. "
         "Guests send us nothing but the requests needed to fetch a board.</p>"
         "<h2>Who sees it</h2><p>Other players see your name, picture, country, tagline and scores on the "
         "leaderboards. We do "
         "not sell your data.</p>"
         "<h2>Your choices</h2><p>You can change your tagline at any time, and ask us through the community "
         "page to delete your "
         "account and its data.</p>"},
    };
    return p;
}

}  // namespace

// Queues fifteen jobs, the stylesheet and fourteen pages, and writes no file itself; main does
// that later, after it has compared the paths with the manifest. A new page therefore needs a row
// in the table and a line in the manifest, but no change in this function.
void addHtml(Pack& pack) {
    // The name and folder must agree with the href in the page frame below, which is relative to
    // the page's own folder.
    pack.text("Html/help.css", kStyle);
    for (auto& page : pages()) {
        // The explicit std::string at the front is needed because C++ cannot add two character
        // pointers; from there on, each plus appends to a string. The charset line says utf-8 and
        // the table's bytes are copied unchanged, so this source has to be saved as UTF-8. The
        // viewport line makes phone browsers lay the page out at the width of the screen instead
        // of a wide desktop page. For the row Tips the title becomes Tips - Lustrax help and the
        // h1 is Tips.
        std::string html =
            std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n") +
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>" +
            page.title +
            " - Lustrax help</title>\n<link rel=\"stylesheet\" "
            "href=\"help.css\"/>\n</head>\n<body>\n<main>\n<h1>" +
            page.title + "</h1>\n" + page.body + "\n</main>\n</body>\n</html>\n";
        // Gives paths such as Html/help_Learn_Tips.html. The finished text is what main hashes, so
        // editing one row rewrites one page, while editing the frame above rewrites all of them.
        pack.text(std::string("Html/") + page.file, html);
    }
}

}  // namespace gen
