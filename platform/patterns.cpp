#include "platform/patterns.h"

#include <pcre.h>

#include <memory>
#include <string>

#include "platform/registry.h"

namespace platform {
namespace {

// The pattern owns its compiled form, so one still registered when the program ends is freed with
// the registry instead of being lost.
struct FreeCompiled {
    void operator()(pcre* compiled) const { pcre_free(compiled); }
};
using Compiled = std::unique_ptr<pcre, FreeCompiled>;

Registry<Compiled>& Patterns() {
    static Registry<Compiled> patterns([](Compiled& compiled) { compiled.reset(); });
    return patterns;
}

}  // namespace

bool CreatePattern(int number, std::string_view pattern, int options) {
    Patterns().Release(number);
    const std::string terminated(pattern);
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* compiled = pcre_compile(terminated.c_str(), options | PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error,
                                  &errorOffset, nullptr);
    if (compiled == nullptr) return false;
    Patterns().Put(number, Compiled(compiled));
    return true;
}

bool SearchPattern(int number, std::string_view text) {
    Compiled* compiled = Patterns().Find(number);
    if (compiled == nullptr) return false;
    // The matcher is told to trust the text's encoding, so it must never see text that breaks it.
    if (!IsValidUtf8(text)) return false;
    const int result = pcre_exec(compiled->get(), nullptr, text.data(), static_cast<int>(text.size()), 0,
                                 PCRE_NO_UTF8_CHECK, nullptr, 0);
    return result >= 0;
}

bool PatternExists(int number) { return Patterns().Find(number) != nullptr; }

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
        if (size - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace platform
