// TextToNumber over any bytes: never a crash or undefined behaviour (overflow must wrap, not trap),
// and the reading rules hold whatever the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "input/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int64_t value = TextToNumber(text);
    // Leading spaces and tabs are skipped.
    FUZZ_CHECK(TextToNumber(" \t" + text) == value);
    // Reading stops at the first character that is no digit of the base, and 'z' is a digit of none.
    FUZZ_CHECK(TextToNumber(text + "z") == value);
    // A number written out reads back as itself, the most negative one included.
    FUZZ_CHECK(TextToNumber(NumberToText(value)) == value);
    return 0;
}
