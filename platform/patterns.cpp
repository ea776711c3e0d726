/*
 * Compiles regular expressions with PCRE2 in 8-bit UTF mode and keeps each one, with its match
 * data, in a registry under a number. CreatePattern releases the number first, then checks the
 * pattern with IsValidUtf8 before compiling. SearchPattern checks the subject text the same way,
 * so PCRE2's own UTF checks can be skipped. A failed compile or match-data allocation leaves the
 * number empty.
 */
#include "platform/patterns.h"
#include "platform/internal.h"

// Must be defined before pcre2.h is included, so that the names without a width suffix mean the
// 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>

#include "platform/registry.h"

namespace platform {
namespace {

struct FreeCode {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct FreeMatchData {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// A compiled pattern with the match data its searches write into, made once beside it. It owns
// both, so one still registered when the program ends is freed with the registry instead of being
// lost.
struct Compiled {
    std::unique_ptr<pcre2_code, FreeCode> code;
    std::unique_ptr<pcre2_match_data, FreeMatchData> matchData;
};

Registry<Compiled>& Patterns() {
    static Registry<Compiled> patterns([](Compiled& compiled) {
        // The match data goes first, then the code it was sized from.
        compiled.matchData.reset();
        compiled.code.reset();
    });
    return patterns;
}

}  // namespace

bool CreatePattern(int number, std::string_view pattern, int options) {
    Patterns().Release(number);
    // The compiler and the matcher are told to trust the encoding, so neither may see text that
    // breaks it.
    if (!IsValidUtf8(pattern)) return false;
    std::uint32_t flags = PCRE2_UTF | PCRE2_NO_UTF_CHECK;
    if ((options & PatternExtended) != 0) flags |= PCRE2_EXTENDED;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    Compiled compiled;
    compiled.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                      &error, &errorOffset, nullptr));
    // On either failure `compiled` goes out of scope, and its unique_ptrs free whatever was made.
    if (compiled.code == nullptr) return false;
    compiled.matchData.reset(pcre2_match_data_create_from_pattern(compiled.code.get(), nullptr));
    if (compiled.matchData == nullptr) return false;
    Patterns().Put(number, std::move(compiled));
    return true;
}

bool SearchPattern(int number, std::string_view text) {
    Compiled* compiled = Patterns().Find(number);
    if (compiled == nullptr) return false;
    if (!IsValidUtf8(text)) return false;
    const int result = pcre2_match(compiled->code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   0, PCRE2_NO_UTF_CHECK, compiled->matchData.get(), nullptr);
    // Negative results are no match or a matching error; zero means the match data was too small,
    // which still counts as a match.
    return result >= 0;
}

bool HoldsPattern(int number) { return Patterns().Find(number) != nullptr; }

void ReleasePatterns() { Patterns().ReleaseAll(); }

bool IsValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        // ASCII bytes stand alone. A continuation byte (10xxxxxx) or a byte of 0xF8 or above in
        // lead position falls to the final branch and is refused.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        // i < size here, so the subtraction cannot wrap; a sequence whose lead promises more bytes
        // than remain is truncated.
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // For example, C0 80 decodes to 0 below its smallest 0x80 (overlong), ED A0 80 gives
        // 0xD800 (surrogate), and F4 90 80 80 gives 0x110000 (too large); all three are refused.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace platform
