// The acceptance of an answer to the dice-count prompt over any bytes, of any length, valid UTF-8 or
// not. Besides never crashing, every verdict is checked against the plain rule the pattern stands
// for: an answer is accepted exactly when it is well-formed UTF-8 and holds a digit from 1 to 6.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "input/ask_dice_count.h"
#include "input/number_text.h"

namespace {

// Well-formed UTF-8 as the Unicode standard tabulates it: the lead bytes of each length, and the
// narrower range its second byte must fall in (no overlong forms, no surrogates, nothing above
// U+10FFFF). Written apart from the program's own check, so that the two can disagree.
struct Lead {
    unsigned char first, last;
    std::size_t continuations;
    unsigned char secondLow, secondHigh;
};
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

bool WellFormedUtf8(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    std::size_t at = 0;
    while (at < text.size()) {
        if (byte(at) < 0x80) {
            ++at;
            continue;
        }
        const Lead* lead = nullptr;
        for (const Lead& candidate : kLeads) {
            if (byte(at) >= candidate.first && byte(at) <= candidate.last) lead = &candidate;
        }
        if (lead == nullptr || text.size() - at <= lead->continuations) return false;
        if (byte(at + 1) < lead->secondLow || byte(at + 1) > lead->secondHigh) return false;
        for (std::size_t k = 2; k <= lead->continuations; ++k) {
            if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return false;
        }
        at += 1 + lead->continuations;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const CountVerdict verdict = JudgeCountAnswer(answer);

    if (answer.empty()) {
        FUZZ_CHECK(verdict.count == 5 && verdict.errorTitle != nullptr &&
                   std::strcmp(verdict.errorTitle, "Erreur") == 0);
        return 0;
    }
    if (!WellFormedUtf8(answer) || answer.find_first_of("123456") == std::string_view::npos) {
        // Malformed text, or no digit from 1 to 6: the "Error" box and five dice.
        FUZZ_CHECK(verdict.count == 5 && verdict.errorTitle != nullptr &&
                   std::strcmp(verdict.errorTitle, "Error") == 0);
        return 0;
    }
    FUZZ_CHECK(verdict.errorTitle == nullptr);
    FUZZ_CHECK(verdict.count == static_cast<std::int8_t>(TextToNumber(answer) & 0xFF));
    return 0;
}
