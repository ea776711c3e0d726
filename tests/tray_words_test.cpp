// The tray's words for screen readers, against what the tray really shows, through rolls, rolls cut
// short by LAUNCH and count changes. (Where the keyboard focus goes is for the end-to-end tests: the
// offscreen platform focuses the first button of an activated window by itself.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_fixture.h"
#include "support/tray_reading.h"
#include "platform/accessibility.h"
#include "platform/testing/probe.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

using platform::testing::WidgetAccessibleWords;
using tray_reading::kDark;
using tray_reading::TrayShows;

// The faces the tray shows, read from its pixels, as the words list them: up to the last face, a
// slot without one read as "blank".
std::string FacesOnTheTray(int* total) {
    const std::vector<int> shown = TrayShows();
    int last = -1;
    for (int slot = 0; slot < static_cast<int>(shown.size()); ++slot) {
        if (shown[slot] >= 1) last = slot;
    }
    std::string words;
    *total = 0;
    for (int slot = 0; slot <= last; ++slot) {
        words += (slot > 0 ? ", " : "") + (shown[slot] >= 1 ? std::to_string(shown[slot]) : std::string("blank"));
        *total += shown[slot] >= 1 ? shown[slot] : 0;
    }
    return words;
}

int FacesShown() {
    int count = 0;
    for (const int slot : TrayShows()) count += slot >= 1 ? 1 : 0;
    return count;
}

class TrayWords : public ProgramTest {
protected:
    // The tray's words say what it shows, whatever state the roll is in.
    void ExpectWordsMatchTheTray(const std::string& when) {
        const auto words = WidgetAccessibleWords(TrayCanvas);
        int total = 0;
        const std::string faces = FacesOnTheTray(&total);
        if (Rolling == 1) {
            const std::string shown = "Rolling: " + std::to_string(FacesShown()) + " of " + std::to_string(DiceCount) + " shown";
            EXPECT_EQ(words.name, faces.empty() ? shown : shown + ": " + faces) << when;
            EXPECT_EQ(words.description, "") << when;
        } else {
            EXPECT_EQ(words.name, "Dice: " + faces) << when;
            EXPECT_EQ(words.description, "Total " + std::to_string(total)) << when;
        }
    }
};

TEST_F(TrayWords, TheBannerSaysHowManyDiceAreReady) {
    const struct {
        const char* answer;
        const char* atStart;
        const char* change;
        const char* afterChange;
    } cases[] = {
        {"1", "1 die, ready to roll", "6", "6 dice, ready to roll"},
        {"3", "3 dice, ready to roll", "4", "4 dice, ready to roll"},
        {"9", "5 dice, ready to roll", "2", "2 dice, ready to roll"},
    };
    for (const auto& c : cases) {
        Start(c.answer);
        EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).name, c.atStart) << c.answer;
        Launch();
        Tick();
        ChangeCount(c.change);
        EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).name, c.afterChange) << c.change;
        EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).description, "");
        ShutDownTumblora();
    }
}

TEST_F(TrayWords, EveryStepOfARollIsDescribedAsDrawn) {
    Start("6");
    Launch();
    EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).name, "Rolling: 0 of 6 shown");
    for (int k = 0; k < 6; ++k) {
        Tick();
        ExpectWordsMatchTheTray("after tick " + std::to_string(k));
    }
    EXPECT_EQ(Rolling, 0);
    Tick();
    ExpectWordsMatchTheTray("a tick after the roll");
}

// No screen reader listens here: the end of a roll makes no announcement, not even a hidden one.
TEST_F(TrayWords, WithoutAScreenReaderNothingIsAnnounced) {
    Start("2");
    const int children = platform::testing::ChildWidgetCount(MainWindow);
    Launch();
    Tick();
    Tick();
    ASSERT_EQ(Rolling, 0);
    EXPECT_EQ(platform::testing::ChildWidgetCount(MainWindow), children);
    platform::Announce(MainWindow, "Dice: 1, 2. Total 3.");
    EXPECT_EQ(platform::testing::ChildWidgetCount(MainWindow), children);
}

TEST_F(TrayWords, ARollCutShortByLaunchListsItsDarkSlotsAsBlank) {
    Start("5");
    Launch();
    Tick();
    Tick();
    Launch();
    EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).name, "Rolling: 0 of 5 shown");
    for (int k = 0; k < 3; ++k) {
        Tick();
        ExpectWordsMatchTheTray("after tick " + std::to_string(k) + " of the second roll");
    }
    EXPECT_EQ(Rolling, 0);
    EXPECT_EQ(TrayShows()[0], kDark);
    EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).name.rfind("Dice: blank, blank, ", 0), 0u);
}

TEST_F(TrayWords, ACountChangeThatEndsARollLeavesTheBanner) {
    Start("6");
    Launch();
    for (int k = 0; k < 4; ++k) Tick();
    ChangeCount("3");
    EXPECT_EQ(Rolling, 0);
    Tick();
    EXPECT_EQ(WidgetAccessibleWords(TrayCanvas).name, "3 dice, ready to roll");
}

}  // namespace
