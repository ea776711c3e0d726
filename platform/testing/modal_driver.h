#pragma once
// Test support: answers the program's real modal dialogs as a user would, and records what they showed.
#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

enum class PromptExit { OkButton, EnterKey, EscapeKey, CloseBox };

// What one modal dialog showed while it was open.
struct ModalSeen {
    bool isPrompt = false;  // the text-input dialog; otherwise a message box
    std::string title;
    std::string text;  // the prompt line, or the message
    std::vector<std::string> buttons;
    std::string defaultButton;
    bool errorIcon = false;
    bool hasEditField = false;
    bool editFieldHasFocus = false;
    std::string initialText;
    bool fixedSize = false;
    bool isActiveWindow = false;
    int centreOffsetX = 0;  // centre of the inner area minus screen centre, pixels
    int centreOffsetY = 0;
};

// Queues the answer to the next prompt: the text is typed key by key, then the prompt is left as asked.
// `whileOpen` runs while the prompt is open, before the answer is typed.
void AnswerNextPrompt(std::string text, PromptExit exit, std::function<void()> whileOpen = {});
// Queues pressing OK on the next message box.
void AcknowledgeNextMessageBox(std::function<void()> whileOpen = {});
// Every modal dialog seen since the last call, oldest first.
std::vector<ModalSeen> TakeSeenModals();
// Forgets the answers still queued.
void ClearQueuedAnswers();

}  // namespace platform::testing
