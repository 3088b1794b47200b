// WebKeyboard: a hidden input element standing in for the text field on the canvas.
#include "engine/backend/web/WebKeyboard.h"

#include <SDL.h>
#include <emscripten.h>

#include "engine/ui/TextField.h"

// clang-format off
EM_JS(void, lx_keyboard_show, (int on), {
    let field = Module.lxKeyboard;
    if (!field) {
        field = document.createElement("input");
        field.type = "text";
        field.autocomplete = "off";
        field.setAttribute("autocapitalize", "none");
        field.setAttribute("autocorrect", "off");
        field.spellcheck = false;
        field.setAttribute("aria-hidden", "true");
        // 16 px: a smaller font makes iOS zoom the page on focus.
        field.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;" +
                              "padding:0;font-size:16px;";
        document.body.appendChild(field);
        Module.lxKeyboard = field;
        // A key SDL read itself (a physical keyboard names its keys; a virtual one often does not).
        let sdlHasIt = false;
        field.addEventListener("keydown", (event) => {
            sdlHasIt = event.key !== "Unidentified" && event.key !== "Process" && !event.isComposing;
        });
        field.addEventListener("input", (event) => {
            if (!sdlHasIt) {
                if ((event.inputType || "").startsWith("delete")) {
                    _lx_keyboard_delete();
                } else if (event.data) {
                    const length = lengthBytesUTF8(event.data) + 1;
                    const text = _malloc(length);
                    stringToUTF8(event.data, text, length);
                    _lx_keyboard_text(text);
                    _free(text);
                }
            }
            sdlHasIt = false;
            // One character always there, so that the next backspace has something to delete.
            field.value = " ";
            field.setSelectionRange(1, 1);
        });
    }
    if (on) {
        field.value = " ";
        field.focus({preventScroll: true});
        field.setSelectionRange(1, 1);
    } else {
        field.blur();
    }
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void lx_keyboard_text(const char* text) {
    if (engine::TextField* field = engine::TextField::getActive()) field->insertText(text);
}

extern "C" EMSCRIPTEN_KEEPALIVE void lx_keyboard_delete() {
    if (engine::TextField* field = engine::TextField::getActive()) field->deleteBackward();
}

namespace engine {

void installWebKeyboard() {
    TextField::setTextInputHook([](bool on) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        lx_keyboard_show(on ? 1 : 0);
    });
}

}  // namespace engine
