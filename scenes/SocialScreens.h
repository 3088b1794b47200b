// Hands the main scene the screens its buttons open: the friends and statistics screens and the
// tagline editor over its profile. Called once at start-up (and by tests that need them).
#pragma once

void installSocialScreens();
