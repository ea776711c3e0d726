#include "draw/tray_words.h"

#include <array>
#include <string>

#include "draw/tray.h"
#include "draw/tray_record.h"
#include "platform/accessibility.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

constexpr int kBlank = 0;

// The face in each slot since the tray was last cleared, or kBlank. A roll cut short by LAUNCH goes on
// in a later slot, so blank slots can stand before a face.
std::array<int, 6> ShownFaces() {
    std::array<int, 6> slots{};
    for (const ShownFace& face : FacesOnTray()) {
        const int slot = face.x / kFaceSide;
        if (face.x >= 0 && face.x < TrayWidth && slot < static_cast<int>(slots.size())) slots[slot] = face.value;
    }
    return slots;
}

std::string FaceList() {
    const std::array<int, 6> slots = ShownFaces();
    int last = -1;
    for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot) {
        if (slots[slot] != kBlank) last = slot;
    }
    std::string words;
    for (int slot = 0; slot <= last; ++slot) {
        if (slot > 0) words += ", ";
        words += slots[slot] == kBlank ? "blank" : std::to_string(slots[slot]);
    }
    return words;
}

int FacesShown() {
    int count = 0;
    for (const int face : ShownFaces()) count += face != kBlank ? 1 : 0;
    return count;
}

int Total() {
    int total = 0;
    for (const int face : ShownFaces()) total += face;
    return total;
}

}  // namespace

void TellBannerShown() {
    const std::string dice = DiceCount == 1 ? "1 die" : std::to_string(DiceCount) + " dice";
    platform::DescribeWidget(TrayCanvas, dice + ", ready to roll", "");
    platform::WithdrawAnnouncement(MainWindow);
}

void TellTrayCleared() {
    platform::DescribeWidget(TrayCanvas, "Rolling: 0 of " + std::to_string(DiceCount) + " shown", "");
    platform::WithdrawAnnouncement(MainWindow);
}

void TellFaceShown() {
    if (RevealedCount < DiceCount) {
        platform::DescribeWidget(TrayCanvas, "Rolling: " + std::to_string(FacesShown()) + " of " +
                                                 std::to_string(DiceCount) + " shown: " + FaceList(), "");
        return;
    }
    const std::string faces = "Dice: " + FaceList();
    const std::string total = "Total " + std::to_string(Total());
    platform::DescribeWidget(TrayCanvas, faces, total);
    platform::Announce(MainWindow, faces + ". " + total + ".");
}
