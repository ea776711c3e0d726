// The acceptance of an answer to the dice-count prompt over any bytes, of any length, valid UTF-8 or
// not. Besides never crashing, every verdict is checked against PCRE judging the same bytes on its
// own, with its own UTF-8 check switched on: the program's pattern must never see text PCRE would
// call malformed, and must find a digit from 1 to 6 exactly when PCRE does.
#include <pcre.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "input/ask_dice_count.h"
#include "input/number_text.h"

namespace {

const pcre* Reference() {
    static const pcre* compiled = [] {
        const char* error = nullptr;
        int offset = 0;
        return pcre_compile("[1-6]", PCRE_UTF8, &error, &offset, nullptr);
    }();
    return compiled;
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
    const int found = pcre_exec(Reference(), nullptr, answer.data(), static_cast<int>(answer.size()), 0, 0,
                                nullptr, 0);
    FUZZ_CHECK(found >= 0 || found == PCRE_ERROR_NOMATCH || found == PCRE_ERROR_BADUTF8 ||
               found == PCRE_ERROR_SHORTUTF8);
    if (found < 0) {
        // Malformed text, or no digit from 1 to 6: the "Error" box and five dice.
        FUZZ_CHECK(verdict.count == 5 && verdict.errorTitle != nullptr &&
                   std::strcmp(verdict.errorTitle, "Error") == 0);
        return 0;
    }
    FUZZ_CHECK(verdict.errorTitle == nullptr);
    FUZZ_CHECK(verdict.count == static_cast<std::int8_t>(TextToNumber(answer) & 0xFF));
    return 0;
}
