// The dice-count prompt through the real dialog and message boxes, answered key by key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "input/ask_dice_count.h"
#include "platform/patterns.h"
#include "platform/testing/looks.h"
#include "platform/testing/modal_driver.h"
#include "platform/testing/probe.h"
#include "state/object_numbers.h"

namespace {

using platform::testing::AcknowledgeNextMessageBox;
using platform::testing::AnswerNextPrompt;
using platform::testing::ModalSeen;
using platform::testing::PromptExit;
using platform::testing::TakeSeenModals;

// The count AskDiceCount returned and every modal it showed, in the order they came up.
struct Outcome {
    int count;
    std::vector<ModalSeen> seen;
};

// Both answers are queued before AskDiceCount, because the modals run inside that call.
// ClearQueuedAnswers drops whatever went unused, such as the box acknowledgement left over when
// the answer was accepted.
Outcome Ask(const std::string& typed, PromptExit exit = PromptExit::OkButton) {
    TakeSeenModals();
    AnswerNextPrompt(typed, exit);
    AcknowledgeNextMessageBox();  // used only when the answer is rejected
    const int count = AskDiceCount();
    platform::testing::ClearQueuedAnswers();
    return {count, TakeSeenModals()};
}

struct Row {
    const char* typed;
    int returned;
    const char* box;  // nullptr: accepted without a box
};

// As the table shows, an answer is accepted when it holds a digit 1 to 6 anywhere, while the count
// comes from reading its leading number into a signed byte. So "257" gives 1, "300" gives 44,
// "255" gives -1, "$1F" gives 31 and "%110" gives 6. "a3" and "- 3" read 0 but are still accepted.
// Every rejection gives 5 and the same text; only the empty answer is titled "Erreur".
TEST(DiceCountPrompt, EveryAnswerGivesItsCountAndBox) {
    const Row rows[] = {
        {"", 5, "Erreur"},   {"3", 3, nullptr},    {"7", 5, "Error"},      {"0", 5, "Error"},
        {"17", 17, nullptr}, {"a3", 0, nullptr},   {"-3", -3, nullptr},    {"257", 1, nullptr},
        {"300", 44, nullptr}, {" 4", 4, nullptr},  {"4 ", 4, nullptr},     {" ", 5, "Error"},
        {"+2", 2, nullptr},  {"2.5", 2, nullptr},  {"128", -128, nullptr}, {"255", -1, nullptr},
        {"256", 0, nullptr}, {"$1F", 31, nullptr}, {"%110", 6, nullptr},   {"- 3", 0, nullptr},
        {"06", 6, nullptr},  {"9", 5, "Error"},    {"seven", 5, "Error"},  {"\xC3\xA9" "6", 0, nullptr},
        {"\xD9\xA3", 5, "Error"},  // ARABIC-INDIC DIGIT THREE is not one of the digits 1 to 6
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("typed \"") + row.typed + "\"");
        const Outcome outcome = Ask(row.typed);
        EXPECT_EQ(outcome.count, row.returned);
        ASSERT_GE(outcome.seen.size(), 1u);
        EXPECT_TRUE(outcome.seen[0].isPrompt);
        if (row.box == nullptr) {
            EXPECT_EQ(outcome.seen.size(), 1u) << "no message box for an accepted answer";
            continue;
        }
        ASSERT_EQ(outcome.seen.size(), 2u);
        const ModalSeen& box = outcome.seen[1];
        EXPECT_FALSE(box.isPrompt);
        EXPECT_EQ(box.title, row.box);
        EXPECT_EQ(box.text, "Wrong value, defaut number is 5");
        EXPECT_TRUE(box.errorIcon);
        EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    }
}

// Leaving by Escape or the close box throws away the typed "4" and is judged as the empty answer.
TEST(DiceCountPrompt, EscapeAndTheCloseBoxGiveTheEmptyAnswer) {
    for (PromptExit exit : {PromptExit::EscapeKey, PromptExit::CloseBox}) {
        const Outcome outcome = Ask("4", exit);
        EXPECT_EQ(outcome.count, 5);
        ASSERT_EQ(outcome.seen.size(), 2u);
        EXPECT_EQ(outcome.seen[1].title, "Erreur");
    }
}

TEST(DiceCountPrompt, EnterActsAsOk) {
    const Outcome outcome = Ask("2", PromptExit::EnterKey);
    EXPECT_EQ(outcome.count, 2);
    EXPECT_EQ(outcome.seen.size(), 1u);
}

// The prompt's text, buttons, focus, size and centring as the user sees them.
TEST(DiceCountPrompt, ThePromptLooksAsTheUserExpects) {
    const Outcome outcome = Ask("3");
    ASSERT_EQ(outcome.seen.size(), 1u);
    const ModalSeen& prompt = outcome.seen[0];
    EXPECT_EQ(prompt.title, "How Many Dices");
    EXPECT_EQ(prompt.text, "How many dices do you want (1 to 6)");
    EXPECT_TRUE(prompt.hasEditField);
    EXPECT_TRUE(prompt.editFieldHasFocus);
    EXPECT_EQ(prompt.initialText, "");
    EXPECT_EQ(prompt.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(prompt.defaultButton, "OK");
    EXPECT_TRUE(prompt.fixedSize);
    EXPECT_TRUE(prompt.isActiveWindow);
    // Within the offscreen platform's own 2-pixel frame; the exact placement under a real window
    // manager is checked end to end.
    EXPECT_LE(std::abs(prompt.centreOffsetX), 2);
    EXPECT_LE(std::abs(prompt.centreOffsetY), 2);
}

// A second call shows an empty field, not the "3" typed into the first.
TEST(DiceCountPrompt, EveryCallStartsFromAnEmptyField) {
    Ask("3");
    const Outcome second = Ask("");
    ASSERT_FALSE(second.seen.empty());
    EXPECT_EQ(second.seen[0].initialText, "");
    EXPECT_EQ(second.count, 5);
}

// Each malformed answer is rejected with 5 and "Error", even though each one also holds a digit
// from 2 to 5.
TEST(CountAnswer, TextThatIsNotUtf8HoldsNoDigitOneToSix) {
    // Malformed text must never reach the matcher, which is told to trust the encoding.
    const std::string malformed[] = {
        "3\xFF",             // a byte that never occurs in UTF-8
        "\xC3",              // a sequence cut short
        "\xC0\xB3",          // an overlong "3"
        "\xED\xA0\x80" "4",  // a UTF-16 surrogate
        "\xF4\x90\x80\x80" "2",  // beyond U+10FFFF
        std::string("5\0\x80", 3),
    };
    for (const std::string& answer : malformed) {
        const CountVerdict verdict = JudgeCountAnswer(answer);
        EXPECT_EQ(verdict.count, 5);
        ASSERT_NE(verdict.errorTitle, nullptr);
        EXPECT_STREQ(verdict.errorTitle, "Error");
    }
    // A leading NUL byte is valid UTF-8, so the 3 after it is found and the answer is accepted;
    // its count reads 0, like "a3".
    const CountVerdict embeddedNul = JudgeCountAnswer(std::string("\0" "3", 2));
    EXPECT_EQ(embeddedNul.errorTitle, nullptr);  // valid UTF-8 holding a 3
    EXPECT_EQ(embeddedNul.count, 0);
}

// Left alone, the prompt's caret stops blinking after 10 s, so the process can sleep; a key makes
// it blink again, and closing the prompt leaves the blink as it was.
TEST(DiceCountPrompt, TheCaretRestsTenSecondsAfterTheLastInput) {
    // All but restingAfterTenSeconds start false, so a callback that never runs fails the checks
    // on them.
    bool blinkingAtFirst = false;
    bool blinkingBeforeTenSeconds = false;
    bool restingAfterTenSeconds = true;
    bool blinkingAfterAKey = false;
    AnswerNextPrompt("3", PromptExit::OkButton, [&] {
        blinkingAtFirst = platform::testing::CaretBlinks();
        // 9 s is still under the ten-second limit; the next 1.5 s takes the quiet time past it.
        platform::testing::Pump(9000);
        blinkingBeforeTenSeconds = platform::testing::CaretBlinks();
        platform::testing::Pump(1500);
        restingAfterTenSeconds = !platform::testing::CaretBlinks();
        platform::testing::TouchKeyboard();
        blinkingAfterAKey = platform::testing::CaretBlinks();
    });
    EXPECT_EQ(AskDiceCount(), 3);
    EXPECT_TRUE(blinkingAtFirst);
    EXPECT_TRUE(blinkingBeforeTenSeconds);
    EXPECT_TRUE(restingAfterTenSeconds);
    EXPECT_TRUE(blinkingAfterAKey);
    EXPECT_TRUE(platform::testing::CaretBlinks()) << "the blink as it was once the prompt is gone";
}

// ReleasePatterns empties the slot. The empty answer is judged without compiling the pattern,
// while any non-empty answer compiles it, and a later answer compiles it again over the existing
// one.
TEST(CountAnswer, ThePatternExistsOnlyOnceANonEmptyAnswerCame) {
    platform::ReleasePatterns();
    JudgeCountAnswer("");
    EXPECT_FALSE(platform::testing::PatternExists(CountPattern));
    JudgeCountAnswer("x");
    EXPECT_TRUE(platform::testing::PatternExists(CountPattern));
    EXPECT_EQ(JudgeCountAnswer("6").count, 6);  // compiled anew over the old one, still matching
}

// With PatternExtended the blank in "a b" is ignored, so it matches "ab" inside "xab" but not "a
// b" or "AB". Without the option the blank is literal. A failed CreatePattern empties a slot that
// held a working pattern, so searching it finds nothing.
TEST(Patterns, TheExtendedOptionIgnoresBlanksAndABadPatternLeavesItsNumberEmpty) {
    constexpr int kPattern = 90;
    ASSERT_TRUE(platform::CreatePattern(kPattern, "a b", platform::PatternExtended));
    EXPECT_TRUE(platform::SearchPattern(kPattern, "xab"));
    EXPECT_FALSE(platform::SearchPattern(kPattern, "a b"));
    EXPECT_FALSE(platform::SearchPattern(kPattern, "AB"));
    ASSERT_TRUE(platform::CreatePattern(kPattern, "a b", 0));
    EXPECT_TRUE(platform::SearchPattern(kPattern, "a b"));
    EXPECT_FALSE(platform::SearchPattern(kPattern, "ab"));

    for (const std::string_view bad : {std::string_view("[1-"), std::string_view("\xC3(", 2)}) {
        ASSERT_TRUE(platform::CreatePattern(kPattern, "a", 0));
        EXPECT_FALSE(platform::CreatePattern(kPattern, bad, 0));
        EXPECT_FALSE(platform::testing::PatternExists(kPattern));
        EXPECT_FALSE(platform::SearchPattern(kPattern, "a"));
    }
}

// Accepts the empty string and every sequence up to U+10FFFF. Rejects a cut-short sequence, a lone
// continuation byte, an overlong form and a five-byte lead.
TEST(Utf8, StrictValidation) {
    EXPECT_TRUE(platform::IsValidUtf8(""));
    EXPECT_TRUE(platform::IsValidUtf8("plain 3"));
    EXPECT_TRUE(platform::IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB2"));  // é € 🎲
    EXPECT_TRUE(platform::IsValidUtf8("\xF4\x8F\xBF\xBF"));                      // U+10FFFF
    EXPECT_FALSE(platform::IsValidUtf8("\xE2\x82"));
    EXPECT_FALSE(platform::IsValidUtf8("\x80"));
    EXPECT_FALSE(platform::IsValidUtf8("\xE0\x80\xB3"));  // overlong
    EXPECT_FALSE(platform::IsValidUtf8("\xF8\x88\x80\x80\x80"));
}

}  // namespace
