// The clock seed (from an injected clock, and from the real clock at fixed moments, 2038 and later
// included) and the face generator it seeds: exact sequences, bounds and an even spread.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "chance/clock_seed.h"
#include "chance/face_draw.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace {

using platform::CalendarField;

constexpr std::array<CalendarField, 6> kFieldOrder = {CalendarField::DayOfWeek, CalendarField::Month,
                                                      CalendarField::Year,      CalendarField::Hour,
                                                      CalendarField::Minute,    CalendarField::Second};

// Fields in the order above: day of the week, month, year, hour, minute, second.
using Fields = std::array<int, 6>;

ClockReader FixedClock(Fields fields) {
    return [fields](CalendarField field) { return fields[static_cast<std::size_t>(field)]; };
}

// --- The seed ------------------------------------------------------------------------------------

TEST(ClockSeed, JoinsTheSixFieldsAsDigitsAndKeepsTheLow32Bits) {
    struct Case {
        const char* moment;
        Fields fields;
        std::int32_t seed;
    };
    const Case cases[] = {
        // 612201616418 is above 2^32: it wraps to 2316260386, negative as a signed value.
        {"Saturday 2016-12-10 16:04:18", {6, 12, 2016, 16, 4, 18}, -1978706910},
        // A Sunday's 0 leads the text "012017000" and adds no digit to the number.
        {"Sunday 2017-01-01 00:00:00", {0, 1, 2017, 0, 0, 0}, 12017000},
        // Unpadded fields: these two times join to the same digits, 61220161125.
        {"Saturday 2016-12-10 01:12:05", {6, 12, 2016, 1, 12, 5}, 1090618981},
        {"Saturday 2016-12-10 11:02:05", {6, 12, 2016, 11, 2, 5}, 1090618981},
        // The longest text, 13 digits: 3122099235959.
        {"Wednesday 2099-12-31 23:59:59", {3, 12, 2099, 23, 59, 59}, -341988233},
        {"Sunday 2040-07-01 14:00:00", {0, 7, 2040, 14, 0, 0}, 720401400},
        {"a clock that cannot be read", {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockSeedFrom(FixedClock(c.fields)), c.seed) << c.moment;
    EXPECT_EQ(static_cast<std::uint32_t>(ClockSeedFrom(FixedClock(cases[0].fields))), 2316260386u);
}

TEST(ClockSeed, ReadsTheClockOncePerFieldInTheFieldOrder) {
    std::vector<CalendarField> asked;
    // Each reading answers differently, so the seed shows which reading went where.
    const ClockReader recording = [&asked](CalendarField field) {
        asked.push_back(field);
        return static_cast<int>(asked.size()) * 10;
    };
    // "10" "20" "30" "40" "50" "60" = 102030405060, which wraps to 3246157252.
    EXPECT_EQ(ClockSeedFrom(recording), -1048810044);
    EXPECT_EQ(asked, std::vector<CalendarField>(kFieldOrder.begin(), kFieldOrder.end()));
}

// --- The local clock -----------------------------------------------------------------------------

// Runs in Central European time, with its daylight saving, whatever the machine's own zone.
class LocalClock : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    static Fields FieldsAt(std::int64_t seconds) {
        Fields fields{};
        for (const CalendarField field : kFieldOrder)
            fields[static_cast<std::size_t>(field)] = platform::LocalClockField(seconds, field);
        return fields;
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(LocalClock, MomentsOnBothSidesOf2038ReadTheirRealFields) {
    struct Case {
        const char* moment;  // in UTC
        std::int64_t seconds;
        Fields local;
    };
    const Case cases[] = {
        {"1970-01-01 00:00:00", 0, {4, 1, 1970, 1, 0, 0}},
        {"2016-12-10 15:04:18", 1481382258, {6, 12, 2016, 16, 4, 18}},
        {"2038-01-19 03:14:07, the last second a 32-bit count holds", 2147483647, {2, 1, 2038, 4, 14, 7}},
        {"2038-01-19 03:14:08", 2147483648, {2, 1, 2038, 4, 14, 8}},
        {"2040-02-29 23:59:59, a leap day, already March locally", 2214172799, {4, 3, 2040, 0, 59, 59}},
        {"2040-07-01 12:00:00, summer time", 2224756800, {0, 7, 2040, 14, 0, 0}},
        {"2106-02-07 06:28:16, past an unsigned 32-bit count", 4294967296, {0, 2, 2106, 7, 28, 16}},
        // The year is the one field that can outgrow an int: it reads 0 there, the others as they are.
        {"the last second of local year 2147483647", 67767976233529199, {2, 12, INT_MAX, 23, 59, 59}},
        {"the first second of local year 2147483648", 67767976233529200, {3, 1, 0, 0, 0, 0}},
        {"a moment with no calendar date", INT64_MAX, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(FieldsAt(c.seconds), c.local) << c.moment;
}

TEST_F(LocalClock, FollowsAChangeOfTimeZoneWhileRunning) {
    EXPECT_EQ(platform::LocalClockField(0, CalendarField::Hour), 1);
    setenv("TZ", "UTC0", 1);  // as when the user picks another zone; nobody tells the program
    EXPECT_EQ(platform::LocalClockField(0, CalendarField::Hour), 0);
}

TEST_F(LocalClock, ASeedAfter2038FollowsTheClock) {
    const auto at = [](std::int64_t seconds) {
        return [seconds](CalendarField field) { return platform::LocalClockField(seconds, field); };
    };
    EXPECT_EQ(ClockSeedFrom(at(2224756800)), 720401400);                  // Sunday 2040-07-01 14:00:00
    EXPECT_EQ(ClockSeedFrom(at(2224756801)), 720401401);                  // one second later
    EXPECT_EQ(ClockSeedFrom(at(1481382258)), -1978706910);                // Saturday 2016-12-10 16:04:18
}

TEST_F(LocalClock, ReadsThePresentMoment) {
    for (const CalendarField field : kFieldOrder) {
        const std::time_t before = std::time(nullptr);
        const int reading = platform::ReadLocalClock(field);
        const std::time_t after = std::time(nullptr);
        EXPECT_TRUE(reading == platform::LocalClockField(before, field) ||
                    reading == platform::LocalClockField(after, field))
            << "field " << static_cast<int>(field) << " read " << reading;
    }
    EXPECT_GE(platform::ReadLocalClock(CalendarField::Year), 2024);
}

// --- The face generator --------------------------------------------------------------------------

std::vector<int> Faces(std::int32_t seed, int count) {
    SeedFaceGenerator(seed);
    std::vector<int> faces;
    for (int i = 0; i < count; ++i) faces.push_back(DrawFaceValue());
    return faces;
}

TEST(FaceGenerator, ASeedGivesTheSameFacesOnEveryBuild) {
    // Worked out independently of this code, from the published definition of PCG32 and of the
    // bounded draw. A change here changes the faces every seed shows.
    EXPECT_EQ(Faces(-1978706910, 24), (std::vector<int>{1, 2, 6, 6, 4, 1, 5, 1, 1, 6, 5, 2,
                                                        6, 1, 6, 1, 3, 5, 6, 6, 6, 5, 3, 1}));
    EXPECT_EQ(Faces(12017000, 24), (std::vector<int>{1, 2, 3, 3, 4, 5, 6, 3, 2, 4, 2, 5,
                                                     4, 2, 3, 3, 1, 5, 4, 5, 4, 5, 2, 5}));
    EXPECT_EQ(Faces(0, 24), (std::vector<int>{6, 3, 4, 5, 5, 3, 1, 2, 5, 1, 6, 2,
                                              6, 5, 6, 2, 3, 4, 1, 4, 5, 1, 6, 1}));
}

TEST(FaceGenerator, ReseedingReplacesTheWholeState) {
    // Two rolls launched within one second: the same seed, whatever was drawn in between.
    const std::vector<int> first = Faces(1090618981, 6);
    Faces(12017000, 1000);
    for (int i = 0; i < 17; ++i) DrawFaceValue();
    EXPECT_EQ(Faces(1090618981, 6), first);
}

TEST(FaceGenerator, EveryFaceIsEquallyLikely) {
    constexpr int kDraws = 600000;
    SeedFaceGenerator(-1978706910);
    std::array<int, 8> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const int face = DrawFaceValue();
        ++counts[static_cast<std::size_t>(face >= 0 && face <= 7 ? face : 7)];
    }
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[7], 0) << "values above 6 or below 0";
    double chiSquare = 0;
    for (int face = 1; face <= 6; ++face) {
        EXPECT_GT(counts[static_cast<std::size_t>(face)], 0) << face;
        const double expected = kDraws / 6.0;
        const double off = counts[static_cast<std::size_t>(face)] - expected;
        chiSquare += off * off / expected;
    }
    EXPECT_LT(chiSquare, 20.515);  // 5 degrees of freedom, p = 0.001
}

TEST(RandomBetween, ARangeThatDoesNotDivide2To32IsStillEven) {
    // 3 × 2^30 values, so 2^32 draws cannot fall evenly on them. Taken modulo the range, a draw
    // lands in the lowest third half the time; scaled by multiply-and-shift without the redraw,
    // every third value gets twice the share of the others.
    constexpr int kDraws = 300000;
    constexpr int kHigh = (1 << 30) - 1;  // INT_MIN .. kHigh holds 3 × 2^30 values
    platform::SeedRandom(7);
    std::array<int, 3> thirds{};
    std::array<int, 3> residues{};
    int outside = 0;
    for (int i = 0; i < kDraws; ++i) {
        const int value = platform::RandomBetween(INT_MIN, kHigh);
        if (value > kHigh) {
            ++outside;
            continue;
        }
        const std::int64_t offset = static_cast<std::int64_t>(value) - INT_MIN;
        ++thirds[static_cast<std::size_t>(offset >> 30)];
        ++residues[static_cast<std::size_t>(offset % 3)];
    }
    EXPECT_EQ(outside, 0);
    const auto chiSquare = [](const std::array<int, 3>& counts) {
        double sum = 0;
        for (const int count : counts) sum += (count - kDraws / 3.0) * (count - kDraws / 3.0) / (kDraws / 3.0);
        return sum;
    };
    EXPECT_LT(chiSquare(thirds), 13.816);  // 2 degrees of freedom, p = 0.001
    EXPECT_LT(chiSquare(residues), 13.816);
}

TEST(RandomBetween, BoundsAreIncludedAndNeverPassed) {
    struct Case {
        int low, high;
    };
    platform::SeedRandom(2316260386u);
    for (const Case c : {Case{1, 6}, Case{6, 1}, Case{-3, 3}, Case{INT_MAX - 1, INT_MAX}, Case{INT_MIN, INT_MIN + 1},
                         Case{INT_MIN, INT_MAX}, Case{5, 5}}) {
        const int low = std::min(c.low, c.high), high = std::max(c.low, c.high);
        bool sawLow = false, sawHigh = false, sawNegative = false, sawPositive = false;
        for (int i = 0; i < 2000; ++i) {
            const int value = platform::RandomBetween(c.low, c.high);
            ASSERT_GE(value, low) << c.low << " .. " << c.high;
            ASSERT_LE(value, high) << c.low << " .. " << c.high;
            sawLow |= value == low, sawHigh |= value == high;
            sawNegative |= value < 0, sawPositive |= value > 0;
        }
        if (static_cast<std::int64_t>(high) - low < 100) {
            EXPECT_TRUE(sawLow && sawHigh) << c.low << " .. " << c.high;
        } else {
            EXPECT_TRUE(sawNegative && sawPositive) << c.low << " .. " << c.high;
        }
    }
}

}  // namespace
