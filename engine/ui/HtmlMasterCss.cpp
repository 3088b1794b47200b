// A browser's defaults for the elements pages use: block boxes, headings, lists, links, tables.
#include "engine/ui/HtmlMasterCss.h"

namespace engine {

// Rules here are the lowest layer of the cascade, so a page's own stylesheet can override them. An
// element not listed keeps CSS's initial display, inline. Margins in em scale with the element's
// own font size: under 16px text an h1 is 32px, so its 0.67em margin is about 21px. Hiding head,
// style, script and title keeps their text off the page. A ul inside another list drops its
// vertical margins, while a nested ol keeps them. An anchor without href gets no link styling. The
// raw string ends at the first closing parenthesis followed by css and a quote, so the sheet must
// not contain that sequence.
const char* const kHtmlMasterCss = R"css(
html { display: block; }
head, style, script, link, meta, title, template { display: none; }
body { display: block; margin: 8px; }
main, div, section, article, header, footer, nav, aside, address, blockquote, figure, form, hr,
p, pre, dl, dt, dd, h1, h2, h3, h4, h5, h6, ul, ol, center { display: block; }
p, dl, pre, blockquote, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
a[href] { color: #1a55c4; text-decoration: underline; cursor: pointer; }
ul, ol { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dd { margin-left: 40px; }
hr { border: 1px inset #888; margin-top: 0.5em; margin-bottom: 0.5em; }
br { display: block; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
)css";

}  // namespace engine
