#pragma once
// The dice-count prompt: asks how many dice to use and judges the answer.
#include <string_view>

// The error box a rejected answer brings up, if any.
struct CountVerdict {
    int count = 0;                  // what the prompt returns: a signed 8-bit value
    const char* errorTitle = nullptr;  // "Erreur", "Error", or nullptr when nothing is reported
};

inline constexpr const char* kWrongValueMessage = "Wrong value, defaut number is 5";

// Judges an answer: empty gives 5 with "Erreur"; no digit 1 to 6 (or text that is not UTF-8) gives 5
// with "Error"; otherwise the low 8 bits of the number at its start, as a signed value. Compiles the
// count pattern anew for every non-empty answer.
CountVerdict JudgeCountAnswer(std::string_view answer);

// Shows the prompt (owned by the main window when it is open), reports a rejected answer in an
// error box, and returns the count, a signed 8-bit value not brought into any range.
int AskDiceCount();
