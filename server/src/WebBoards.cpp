/*
 * Builds the web pages as strings: the boards, one player's profile, and the answer to a name that
 * was not found. Each page starts with head(), appends its own parts in reading order and ends
 * with FOOT, which closes the elements head() left open. The functions keep no state between calls
 * and do no lookups, so the rows must arrive already chosen and sorted. Text from players is
 * escaped at the point where it enters the page, while numbers and the fixed labels go in as they
 * are.
 */
#include "server/src/WebBoards.h"

namespace lustrax::server::web {

namespace {

// Indexed by league number, so the order matters. Both pages test for 0..5 before they index, and
// that bound must change together with this list.
const char* const LEAGUES[] = {"Unrated", "Bronze", "Silver", "Gold", "Diamond", "Platinum"};

// One style sheet for both pages: a single column that fits a phone, tables that never need
// sideways scrolling (long names wrap).
const char* const STYLE = R"(<style>
:root { color-scheme: light dark; --accent: #7b3fe4; --line: #8884; }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.45 system-ui, -apple-system, "Roboto", sans-serif; }
header { background: var(--accent); color: #fff; padding: 14px 16px; }
header h1 { margin: 0; font-size: 1.35em; }
header a { color: #fff; }
main { max-width: 640px; margin: 0 auto; padding: 8px 12px 32px; }
h2 { font-size: 1.15em; margin: 22px 0 6px; }
p.note { margin: 4px 0 10px; opacity: .75; font-size: .92em; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; }
th, td { padding: 7px 6px; border-bottom: 1px solid var(--line); text-align: left;
         overflow-wrap: anywhere; vertical-align: top; }
th { font-size: .8em; text-transform: uppercase; letter-spacing: .04em; opacity: .7; }
td.rank, th.rank { width: 2.6em; text-align: right; }
td.num, th.num { width: 5.2em; text-align: right; font-variant-numeric: tabular-nums; }
td.cc, th.cc { width: 2.8em; }
.tagline { display: block; font-size: .85em; opacity: .7; }
form { display: flex; gap: 8px; margin: 14px 0 4px; }
input[type=text] { flex: 1; min-width: 0; font: inherit; padding: 8px; border: 1px solid var(--line);
                   border-radius: 6px; }
button { font: inherit; padding: 8px 14px; border: 0; border-radius: 6px; background: var(--accent);
         color: #fff; }
dl { display: grid; grid-template-columns: auto 1fr; gap: 4px 14px; margin: 8px 0; }
dt { opacity: .7; }
dd { margin: 0; font-variant-numeric: tabular-nums; }
</style>)";

// Leaves body and main open for the page's content. The title is escaped in both places because a
// profile page passes the player's name here. The boards page's own title is cut to "boards" in
// the heading, where the link before it already says Lustrax.
std::string head(std::string_view title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           escapeHtml(title) + "</title>" + STYLE +
           "</head><body><header><h1><a href=\"/boards\">Lustrax</a> " +
           escapeHtml(title == "Lustrax boards" ? std::string_view("boards") : title) +
           "</h1></header><main>";
}

const char* const FOOT = "</main></body></html>\n";

// Works byte by byte, so a character outside ASCII becomes several escapes: "é" is the bytes C3 A9
// and gives %C3%A9, and a space gives %20. parseParams in Text.h reads this form back.
std::string percentEncodeName(std::string_view name) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0..15; as a signed char, a byte above 7F could be
    // negative and index before the start of HEX.
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// The name is encoded twice for two places: percent escapes in the address, entities in the
// visible text. The address needs no entities on top, since percentEncodeName leaves only letters,
// digits and '%'.
std::string playerLink(const std::string& name) {
    return "<a href=\"/boards/player?n=" + percentEncodeName(name) + "\">" + escapeHtml(name) + "</a>";
}

// The value sits inside a quoted attribute, so its quotes must be escaped too, or a name holding
// one would end the attribute early. The maxlength of 24 repeats NAME_MAX_CHARS from Text.h and
// has to follow it.
std::string searchForm(std::string_view value) {
    return "<form action=\"/boards/player\" method=\"get\"><input type=\"text\" name=\"n\" maxlength=\"24\" "
           "placeholder=\"A player's name\" aria-label=\"A player's name\" value=\"" +
           escapeHtml(value) + "\"><button type=\"submit\">Find</button></form>";
}

}  // namespace

// A single pass over the input, so the '&' of an entity just written is not escaped again: "a<b"
// becomes "a&lt;b". The bytes of multi-byte UTF-8 characters are all above 7F, match no case and
// pass through whole.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Writes the last game's leagues in the order given, then the all-time table. Each part has its
// own sentence for when there is nothing to show, so an empty server still gets a complete page.
std::string boardsPage(const std::vector<AllTimeRow>& allTime, std::int64_t game,
                       const std::vector<LeagueBoard>& leagues) {
    std::string html = head("Lustrax boards");
    html += searchForm("");
    html += "<h2 id=\"last-game\">The last game</h2><p class=\"note\">Game " + std::to_string(game) +
            ", best first in each league.</p>";
    bool any = false;
    for (const LeagueBoard& board : leagues) {
        // A league without rows gets no heading or table. Only when every league is skipped does
        // `any` stay false and the sentence below the loop appear.
        if (board.rows.empty()) continue;
        any = true;
        const char* league = board.league >= 0 && board.league < 6 ? LEAGUES[board.league] : "?";
        html += "<h2 class=\"league\">" + std::string(league) + "</h2><table class=\"board\" data-league=\"" +
                std::to_string(board.league) +
                "\"><tr><th class=\"rank\">#</th><th>Player</th><th class=\"cc\"></th><th "
                "class=\"num\">Score</th><th class=\"num\">Gems</th></tr>";
        // The rank is the row's position and starts again at 1 in each league. Rows with equal
        // scores therefore get different numbers, in the order they were passed.
        int rank = 0;
        for (const ResultRow& r : board.rows) {
            html += "<tr><td class=\"rank\">" + std::to_string(++rank) + "</td><td class=\"name\">" +
                    playerLink(r.name);
            if (!r.tagline.empty()) html += "<span class=\"tagline\">" + escapeHtml(r.tagline) + "</span>";
            html += "</td><td class=\"cc\">" + escapeHtml(r.country) + "</td><td class=\"num\">" +
                    std::to_string(r.score) + "</td><td class=\"num\">" + std::to_string(r.gems) +
                    "</td></tr>";
        }
        html += "</table>";
    }
    if (!any) html += "<p>Nobody has posted a score for this game yet.</p>";
    html += "<h2 id=\"all-time\">All time</h2><p class=\"note\">Each player's best game.</p>";
    if (allTime.empty()) {
        html += "<p>No scores yet.</p>";
    } else {
        html +=
            "<table class=\"board\" data-league=\"all-time\"><tr><th class=\"rank\">#</th><th>Player</th>"
            "<th class=\"cc\"></th><th class=\"num\">Best</th></tr>";
        int rank = 0;
        for (const AllTimeRow& r : allTime) {
            html += "<tr><td class=\"rank\">" + std::to_string(++rank) + "</td><td class=\"name\">" +
                    playerLink(r.name) + "</td><td class=\"cc\">" + escapeHtml(r.country) +
                    "</td><td class=\"num\">" + std::to_string(r.score) + "</td></tr>";
        }
        html += "</table>";
    }
    return html + FOOT;
}

std::string profilePage(const Profile& p) {
    std::string html = head(p.player.name);
    if (!p.player.tagline.empty()) html += "<p class=\"tagline\">" + escapeHtml(p.player.tagline) + "</p>";
    const char* league = p.league >= 0 && p.league < 6 ? LEAGUES[p.league] : "?";
    // Inserts the value as HTML without escaping it, so a caller passing text from a player has to
    // escape it first, as the country row does. The other rows pass numbers or a fixed league
    // name.
    auto row = [&](const char* what, const std::string& value) {
        html += "<dt>" + std::string(what) + "</dt><dd>" + value + "</dd>";
    };
    html += "<dl>";
    row("League", league);
    if (!p.player.country.empty()) row("Country", escapeHtml(p.player.country));
    row("Games", std::to_string(p.stats.games));
    row("Rating", std::to_string(p.rating));
    row("Best game", std::to_string(p.stats.bestScore));
    row("Most gems", std::to_string(p.stats.bestGems));
    row("All points", std::to_string(p.stats.totalScore));
    // Rank 0 stands for no all-time score, so the row is left out instead of showing place 0.
    if (p.allTimeRank > 0) row("All-time place", std::to_string(p.allTimeRank));
    html += "</dl>";
    if (!p.stats.recentScores.empty()) {
        html +=
            "<h2>The latest games</h2><p class=\"note\">Newest first.</p><table class=\"recent\"><tr><th "
            "class=\"rank\">#</th><th>Score</th></tr>";
        int n = 0;
        // Read from the back because the newest score is stored last: scores 10, 20, 30 are listed
        // as 1: 30, 2: 20, 3: 10.
        for (auto it = p.stats.recentScores.rbegin(); it != p.stats.recentScores.rend(); ++it) {
            html += "<tr><td class=\"rank\">" + std::to_string(++n) + "</td><td>" + std::to_string(*it) +
                    "</td></tr>";
        }
        html += "</table>";
    }
    html += searchForm("");
    return html + FOOT;
}

std::string noSuchPlayerPage(std::string_view name) {
    std::string html = head("No such player");
    html += name.empty() ? std::string("<p>Type a player's name.</p>")
                         : "<p>Nobody plays under the name <strong>" + escapeHtml(name) + "</strong>.</p>";
    // Puts the name back into the search box, so a mistyped one can be corrected without typing it
    // all again.
    html += searchForm(name);
    return html + FOOT;
}

}  // namespace lustrax::server::web
