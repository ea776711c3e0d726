/*
 * Checks that TextToNumber reads the number at the start of a text and that NumberToText writes
 * one back. Reading allows only spaces and tabs before the number, then at most one sign, then
 * either decimal digits, "$" and hex digits, or "%" and binary digits, and it stops at the first
 * character that doesn't fit. A text with no digits reads as 0, and values wrap modulo 2^64. The
 * last test writes each value as text and reads it back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "input/number_text.h"

namespace {

struct Reading {
    const char* text;
    std::int64_t value;
};

// Reading stops at the first digit that doesn't fit the base: "%102" reads binary 10, which is 2.
// "0x10" reads the 0 and then stops at the x. "$G1" has no hex digit after the "$", so it reads as
// 0.
TEST(TextToNumber, ReadsTheNumberAtTheStartOfTheText) {
    const Reading cases[] = {
        {"42", 42},         {"   7", 7},        {"\t\t9", 9},        {" \t 8", 8},
        {"-12", -12},       {"+5", 5},          {"2.5", 2},          {"4x", 4},
        {"4 ", 4},          {"06", 6},          {"$1F", 31},         {"$1f", 31},
        {"-$ff", -255},     {"%110", 6},        {"%102", 2},         {"- 3", 0},
        {"a3", 0},          {"", 0},            {"-", 0},            {"$", 0},
        {"$G1", 0},         {"--3", 0},         {"+-3", 0},          {"\n5", 0},
        {"\r5", 0},         {"\v5", 0},         {"\xC2\xA0" "5", 0}, {"\xD9\xA3", 0},  // U+0663, not ASCII
        {"12abc34", 12},    {"1e3", 1},         {"0x10", 0},         {"%", 0},
    };
    for (const Reading& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

// A worked case: "-18446744073709551615" is 2^64 - 1, which wraps to -1, and the minus sign turns
// that into 1. In "$1FFFFFFFFFFFFFFFF", shifting in the seventeenth hex digit pushes the leading 1
// out, which leaves sixteen F's, or -1.
TEST(TextToNumber, WrapsModulo2To64) {
    EXPECT_EQ(TextToNumber("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(TextToNumber("9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TextToNumber("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TextToNumber("18446744073709551615"), -1);
    EXPECT_EQ(TextToNumber("18446744073709551616"), 0);
    EXPECT_EQ(TextToNumber("18446744073709551617"), 1);
    EXPECT_EQ(TextToNumber("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(TextToNumber("$1FFFFFFFFFFFFFFFF"), -1);  // the seventeenth digit falls off the top
    EXPECT_EQ(TextToNumber("-18446744073709551615"), 1);
    // A very long run of digits keeps wrapping instead of stopping or failing.
    EXPECT_EQ(TextToNumber(std::string(1000, '0') + "77"), 77);
}

TEST(NumberToText, WritesPlainDecimalDigits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {2016, "2016"},
        {-12, "-12"},
        {612201616418, "612201616418"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    // Each value is also read back, including the minimum, whose size has no positive int64
    // counterpart.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberToText(value), text);
        EXPECT_EQ(TextToNumber(NumberToText(value)), value);
    }
}

}  // namespace
