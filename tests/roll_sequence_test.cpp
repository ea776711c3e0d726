// LAUNCH and the reveal ticks on the real tray canvas.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/fixed_clock.h"
#include "support/program_fixture.h"
#include "support/tray_reading.h"
#include "platform/drawing.h"
#include "platform/testing/looks.h"
#include "state/program_state.h"

namespace {

using tray_reading::kDark;
using tray_reading::TrayShows;

// Die faces read back from the tray are 1 to 6, so kDark and any other value the reading reports
// fall outside that range.
bool IsFace(int shown) { return shown >= 1 && shown <= 6; }

// Adds nothing to ProgramTest, which supplies Start, Launch and Tick and shuts the program down
// after each test.
class RollSequence : public ProgramTest {};

TEST_F(RollSequence, LaunchDarkensTheWholeTrayAtOnceAndStartsARoll) {
    Start("4");
    ASSERT_TRUE(tray_reading::ShowsBanner());
    Launch();
    EXPECT_EQ(TrayShows(), (std::vector<int>{kDark, kDark, kDark, kDark}));
    int notDark = 0;  // every pixel, edges included: the slots above are sampled
    // Scans 128 rows across the tray's width and counts every pixel that differs from 0x111111, so
    // banner leftovers at the edges show up even where the slot reading does not look.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < TrayWidth; ++x) notDark += platform::testing::CanvasPixel(TrayCanvas, x, y) != 0x111111u;
    EXPECT_EQ(notDark, 0);
    // LAUNCH only arms the roll: no slot is revealed yet and the reveal position is back at the
    // left edge.
    EXPECT_EQ(Rolling, 1);
    EXPECT_EQ(RevealedCount, 0);
    EXPECT_EQ(RevealX, 0);
}

TEST_F(RollSequence, EachTickRevealsTheNextSlotUntilEveryDieShows) {
    Start("6");
    Launch();
    for (int k = 0; k < 6; ++k) {
        Tick();
        const std::vector<int> shown = TrayShows();
        for (int slot = 0; slot < 6; ++slot) {
            if (slot <= k) {
                EXPECT_TRUE(IsFace(shown[slot])) << "slot " << slot << " after tick " << k;
            } else {
                EXPECT_EQ(shown[slot], kDark) << "slot " << slot << " after tick " << k;
            }
        }
        // Each of the first five ticks moves RevealX on by one 128-pixel slot. After the third
        // tick (k = 2), RevealedCount is 3 and RevealX is 384. The sixth tick reveals the last
        // die, ends the roll and zeroes both.
        EXPECT_EQ(Rolling, k < 5 ? 1 : 0);
        EXPECT_EQ(RevealedCount, k < 5 ? k + 1 : 0);
        EXPECT_EQ(RevealX, k < 5 ? 128 * (k + 1) : 0);
    }
    // With Rolling at 0, the two extra ticks must leave the final faces as they were.
    const std::vector<int> final = TrayShows();
    Tick();
    Tick();
    EXPECT_EQ(TrayShows(), final) << "ticks after the roll change nothing";
}

TEST_F(RollSequence, OneDieFillsTheLeftHalfAndTheRollEndsAfterOneTick) {
    Start("1");
    Launch();
    Tick();
    const std::vector<int> shown = TrayShows();
    // A single die still reads as two slots, with the second one left dark.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(IsFace(shown[0]));
    EXPECT_EQ(shown[1], kDark);
    EXPECT_EQ(Rolling, 0);
}

TEST_F(RollSequence, TicksWhileIdleChangeNothing) {
    Start("3");
    const std::vector<int> banner = TrayShows();
    // Samples one banner pixel directly as well as taking the slot reading.
    const auto pixel = platform::testing::CanvasPixel(TrayCanvas, 190, 64);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(TrayShows(), banner);
    EXPECT_EQ(platform::testing::CanvasPixel(TrayCanvas, 190, 64), pixel);
    EXPECT_EQ(Rolling, 0);
}

TEST_F(RollSequence, LaunchDuringARollClearsAndGoesOnInTheNextSlot) {
    Start("5");
    Launch();
    Tick();
    Tick();
    Launch();
    EXPECT_EQ(TrayShows(), (std::vector<int>{kDark, kDark, kDark, kDark, kDark}));
    // The relaunch darkens the tray but keeps the count at 2 and RevealX at 256, so reveals resume
    // at the third slot rather than the first.
    EXPECT_EQ(RevealedCount, 2);
    EXPECT_EQ(RevealX, 256);
    Tick();
    std::vector<int> shown = TrayShows();
    EXPECT_EQ(shown[0], kDark);
    EXPECT_EQ(shown[1], kDark);
    EXPECT_TRUE(IsFace(shown[2]));
    Tick();
    Tick();
    EXPECT_EQ(Rolling, 0) << "the roll still ends after five reveals in all";
    shown = TrayShows();
    // The relaunch cleared slots 0 and 1 and they are never revealed again, so they stay dark
    // while slots 2 to 4 show faces.
    EXPECT_EQ(shown, (std::vector<int>{kDark, kDark, shown[2], shown[3], shown[4]}));
    for (int slot = 2; slot < 5; ++slot) EXPECT_TRUE(IsFace(shown[slot]));
}

TEST_F(RollSequence, LaunchAfterARollStartsAgainAtTheFirstSlot) {
    Start("2");
    Launch();
    Tick();
    Tick();
    // Two ticks reveal both dice and end the roll, so the next LAUNCH starts again from slot 0.
    ASSERT_EQ(Rolling, 0);
    Launch();
    Tick();
    const std::vector<int> shown = TrayShows();
    EXPECT_TRUE(IsFace(shown[0]));
    EXPECT_EQ(shown[1], kDark);
}

TEST_F(RollSequence, ARollRevealsTheFacesTheClockSeedGives) {
    // The faces are the generator's first draws for the seed of the clock at LAUNCH (worked out in
    // clock_seed_test), whatever the clock read when the banner was drawn and whatever was drawn
    // before: each LAUNCH reseeds, so a second roll at the same moment shows the same faces.
    struct Moment {
        const char* when;
        std::array<int, 6> fields;
        std::vector<int> faces;
    };
    const Moment moments[] = {
        {"Saturday 2016-12-10 16:04:18", {6, 12, 2016, 16, 4, 18}, {1, 2, 6, 6, 4, 1}},
        {"Sunday 2017-01-01 00:00:00", {0, 1, 2017, 0, 0, 0}, {1, 2, 3, 3, 4, 5}},
        {"a clock that cannot be read", {0, 0, 0, 0, 0, 0}, {6, 3, 4, 5, 5, 3}},
    };
    // Sets a time before Start that none of the moments match, so the banner is drawn under a
    // different clock.
    fixed_clock::StopAt({3, 12, 2099, 23, 59, 59});
    Start("6");
    for (const Moment& moment : moments) {
        fixed_clock::StopAt(moment.fields);
        for (int roll = 0; roll < 2; ++roll) {
            Launch();
            // Six ticks reveal all six dice before the tray is read.
            for (int i = 0; i < 6; ++i) Tick();
            EXPECT_EQ(TrayShows(), moment.faces) << moment.when << ", roll " << roll + 1;
        }
    }
}

}  // namespace
