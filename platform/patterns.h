#pragma once
// Compiled regular expressions addressed by object number, matched on UTF-8 text.
#include <string_view>

namespace platform {

// Option bit asking for the extended syntax, where white space in a pattern is ignored.
constexpr int PatternExtended = 0x8;

// Compiles a pattern (UTF-8) under a number, releasing the number's earlier pattern first.
// Returns false, leaving the number empty, when the pattern is not valid UTF-8 or does not compile.
bool CreatePattern(int number, std::string_view pattern, int options);

// True when the pattern matches anywhere in the text. Text that is not valid UTF-8, a number that
// holds no pattern, and any matching error all count as no match.
bool SearchPattern(int number, std::string_view text);

void ReleasePatterns();

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view text);

}  // namespace platform
