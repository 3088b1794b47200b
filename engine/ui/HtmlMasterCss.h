// The user-agent stylesheet HtmlView lays pages out with (Debian's litehtml ships none).
#pragma once

namespace engine {

extern const char* const kHtmlMasterCss;

}  // namespace engine
