// The web pages' escaping: a player's text never becomes markup, in element text or in an
// attribute value.
#include <gtest/gtest.h>

#include "server/src/WebBoards.h"

using namespace lustrax::server;

TEST(WebBoards, PlayersTextIsEscapedWhereverItLands) {
    EXPECT_EQ(web::escapeHtml(R"(<a href="x" title='y'>&amp;</a>)"),
              "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
    const std::string hostile = "\"><script>alert(1)</script>";
    // The unknown name goes back into the search field's value attribute.
    std::string page = web::noSuchPlayerPage(hostile);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("value=\"&quot;&gt;&lt;script&gt;"), std::string::npos);

    web::Profile p;
    p.player.name = hostile;
    p.player.tagline = "<b>bold</b>";
    page = web::profilePage(p);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);

    ResultRow row{hostile, "<i>x</i>", "<u", 10, 1};
    page = web::boardsPage({AllTimeRow{hostile, "DE", 10}}, 7, {web::LeagueBoard{0, {row}}});
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_EQ(page.find("<u"), std::string::npos);
    // The profile link carries the name percent-encoded.
    EXPECT_NE(page.find("/boards/player?n=%22%3E%3Cscript%3Ealert%281%29%3C%2Fscript%3E"), std::string::npos);
}
