/*
 * Checks how a requested dice count becomes a dice count and tray width, and where the tray's
 * canvas and buttons sit in the window; each row pairs a count with the dice and width expected.
 */
#include <gtest/gtest.h>

#include "app/tray_layout.h"

namespace {

struct Row {
    int count;
    int dice;
    int width;
};

// At startup only counts 1 to 6 are kept; zero, negatives and anything above six give five dice on
// a 640-wide tray.
TEST(TrayLayout, StartupCountsGiveTheirTray) {
    const Row rows[] = {{1, 1, 256},   {2, 2, 256},  {3, 3, 384},  {4, 4, 512},     {5, 5, 640},
                        {6, 6, 768},   {0, 5, 640},  {7, 5, 640},  {-1, 5, 640},    {-128, 5, 640},
                        {127, 5, 640}, {17, 5, 640}, {44, 5, 640}, {1000, 5, 640}};
    for (const Row& r : rows) {
        const TrayChoice choice = StartupTrayChoice(r.count);
        EXPECT_EQ(choice.diceCount, r.dice) << r.count;
        EXPECT_EQ(choice.trayWidth, r.width) << r.count;
    }
}

TEST(TrayLayout, AfterAChangeZeroMeansSixDice) {
    const Row rows[] = {{0, 6, 768},  {1, 1, 256},  {2, 2, 256},   {6, 6, 768},
                        {7, 5, 640},  {-3, 5, 640}, {127, 5, 640}, {-128, 5, 640}};
    for (const Row& r : rows) {
        const TrayChoice choice = ChangedTrayChoice(r.count);
        EXPECT_EQ(choice.diceCount, r.dice) << r.count;
        EXPECT_EQ(choice.trayWidth, r.width) << r.count;
    }
}

TEST(TrayLayout, WidgetsSpanTheTrayWidthWithOneRowBetweenThem) {
    EXPECT_EQ(TrayCanvasRect(384), (platform::Rect{0, 0, 384, 128}));
    // The canvas fills rows 0 to 127, so the launch button starts at 129 and the second button at
    // 155 (129 + 25 + 1).
    EXPECT_EQ(LaunchButtonRect(384), (platform::Rect{0, 129, 384, 25}));
    EXPECT_EQ(ChangeCountButtonRect(384), (platform::Rect{0, 155, 384, 25}));
    // The second button ends two rows below the inner area.
    EXPECT_EQ(ChangeCountButtonRect(384).y + ChangeCountButtonRect(384).height, kWindowInnerHeight + 2);
}

}  // namespace
