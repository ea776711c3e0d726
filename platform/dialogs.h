#pragma once
// Modal dialogs. While one is open every other window of the program takes no input and any
// stay-on-top window stops staying on top, so the dialog is never hidden behind it.
#include <string>
#include <string_view>

namespace platform {

// A small fixed-size dialog centred on the screen and brought to the front: the prompt on one line,
// a one-line edit field that starts with the initial text and has the focus, and one default "OK"
// button. Returns the field's text (UTF-8) on OK or Enter; the empty text on Escape, on the close
// box, or when no dialog can be shown. ownerWindow is a window number, or 0 for none.
std::string AskText(std::string_view title, std::string_view prompt, std::string_view initial, int ownerWindow);

// A modal message box with the error icon and a single OK button.
void ShowErrorBox(std::string_view title, std::string_view text, int ownerWindow);

}  // namespace platform
