/*
 * Turns the tray's record into the tray canvas's accessible name and description, and announces
 * the end of a roll. The faces are placed into six slots by their left edge and listed up to the
 * last filled slot, with blanks before it. They are totalled once RevealedCount reaches DiceCount.
 */
#include "draw/tray_words.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

#include "draw/tray.h"
#include "draw/tray_record.h"
#include "platform/accessibility.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

constexpr int kBlank = 0;
using Slots = std::array<int, 6>;

// The face in each slot since the tray was last cleared, or kBlank. A roll cut short by LAUNCH goes on
// in a later slot, so blank slots can stand before a face.
Slots ShownFaces() {
    Slots slots{};
    for (const ShownFace& face : FacesOnTray()) {
        // The slot comes from the left edge, so x 256 falls in slot 2; faces at a negative x, past
        // the tray's width or beyond six slots are dropped.
        const int slot = face.x / kFaceSide;
        if (face.x >= 0 && face.x < TrayWidth && slot < static_cast<int>(slots.size())) slots[slot] = face.value;
    }
    return slots;
}

std::string FaceList(const Slots& slots) {
    // This stays -1 when every slot is blank, so an empty tray gives an empty list.
    int last = -1;
    for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
        if (slots[slot] != kBlank) last = slot;
    }
    std::string words;
    for (int slot = 0; slot <= last; ++slot) {
        if (slot > 0) words += ", ";
        // Slots {5, blank, 4, blank, ...} read "5, blank, 4", and nothing is said after the last
        // face.
        words += slots[slot] == kBlank ? "blank" : std::to_string(slots[slot]);
    }
    return words;
}

}  // namespace

void TellBannerShown() {
    const std::string dice = DiceCount == 1 ? "1 die" : std::to_string(DiceCount) + " dice";
    platform::DescribeWidget(TrayCanvas, dice + ", ready to roll", "");
    // The last roll's announcement is hidden, so it does not stay beside the new name.
    platform::WithdrawAnnouncement(MainWindow);
}

void TellTrayCleared() {
    platform::DescribeWidget(TrayCanvas, "Rolling: 0 of " + std::to_string(DiceCount) + " shown", "");
    platform::WithdrawAnnouncement(MainWindow);
}

void TellFaceShown() {
    const Slots slots = ShownFaces();
    if (RevealedCount < DiceCount) {
        // Counts the filled slots rather than RevealedCount, so the text matches what the record
        // shows.
        const auto shown = std::count_if(slots.begin(), slots.end(), [](int face) { return face != kBlank; });
        platform::DescribeWidget(TrayCanvas, "Rolling: " + std::to_string(shown) + " of " +
                                                 std::to_string(DiceCount) + " shown: " + FaceList(slots), "");
        return;
    }
    const std::string faces = "Dice: " + FaceList(slots);
    // Blank slots hold 0, so only the shown faces are added: 5, 1 and 4 give 10.
    const std::string total = "Total " + std::to_string(std::accumulate(slots.begin(), slots.end(), 0));
    platform::DescribeWidget(TrayCanvas, faces, total);
    // The name and the description are set either way, but the spoken announcement is made only
    // while assistive technology listens.
    if (platform::AssistiveTechnologyListens()) platform::Announce(MainWindow, faces + ". " + total + ".");
}
