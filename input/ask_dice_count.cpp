/*
 * Judges a dice-count answer in a fixed order: empty, pattern failing to compile, no digit from 1
 * to 6, and only then the number is read. AskDiceCount shows the prompt and puts any error title
 * in a box.
 */
#include "input/ask_dice_count.h"

#include <cstdint>
#include <string>

#include "input/number_text.h"
#include "platform/dialogs.h"
#include "platform/patterns.h"
#include "state/object_numbers.h"

CountVerdict JudgeCountAnswer(std::string_view answer) {
    if (answer.empty()) return {5, "Erreur"};
    // A pattern that cannot be compiled gives count 0 with no error box.
    if (!platform::CreatePattern(CountPattern, "[1-6]{1}", platform::PatternExtended)) return {0, nullptr};
    // A digit from 1 to 6 anywhere is enough to pass: "x9 3" passes, yet its number at the start
    // reads 0.
    if (!platform::SearchPattern(CountPattern, answer)) return {5, "Error"};
    // Only the low 8 bits are kept, read as two's complement: 300 gives 44, 255 gives -1.
    return {static_cast<std::int8_t>(static_cast<std::uint8_t>(TextToNumber(answer) & 0xFF)), nullptr};
}

int AskDiceCount() {
    const std::string answer =
        platform::AskText("How Many Dices", "How many dices do you want (1 to 6)", "", MainWindow);
    const CountVerdict verdict = JudgeCountAnswer(answer);
    if (verdict.errorTitle != nullptr) platform::ShowErrorBox(verdict.errorTitle, kWrongValueMessage, MainWindow);
    return verdict.count;
}
