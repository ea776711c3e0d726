#pragma once
// Conversions between numbers and text, shared by the dice-count prompt and the clock seed.
#include <cstdint>
#include <string>
#include <string_view>

// Reads a signed 64-bit integer from the start of a text: spaces and tabs are skipped, one optional
// sign is read, "$" introduces hexadecimal and "%" binary digits, otherwise decimal digits are read.
// Reading stops at the first character that is not a digit of the base; overflow wraps modulo 2^64.
std::int64_t TextToNumber(std::string_view text);

// Plain decimal digits, "-" before a negative value, "0" for zero.
std::string NumberToText(std::int64_t value);
