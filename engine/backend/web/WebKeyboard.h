// The on-screen keyboard of a phone for the game's text fields: a canvas cannot call it up, so
// an open text field focuses a hidden input element, and what is typed there (a virtual
// keyboard, an input method, a paste) reaches the field. Keys that SDL already reads from a
// physical keyboard are left to SDL, so nothing arrives twice.
#pragma once

namespace engine {

// Makes TextField's keyboard requests show and hide it (after SdlApp::open, whose own hook it
// replaces and keeps calling).
void installWebKeyboard();

}  // namespace engine
