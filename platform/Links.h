// Links: the methods that open a page ("googleCommunity", "facebookPage", ...). The page is the
// one set with DesktopPlatform::setLinkUrl, else LUSTRAX_LINK_<METHOD> from the environment,
// else the method's default in the platform's table. Opened by DesktopPlatform::openUrl.
#pragma once
#include <string>

namespace Links {
// The page set for a link method by the shell or the environment; "" when none is.
std::string configuredUrl(const std::string& method);
}  // namespace Links
