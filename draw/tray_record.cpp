#include "draw/tray_record.h"

#include <algorithm>
#include <vector>

#include "draw/tray.h"
#include "state/program_state.h"

namespace {

struct TrayContents {
    bool banner = false;
    std::vector<ShownFace> faces;  // one per position on the tray, in the order drawn
};

TrayContents& Shown() {
    static TrayContents contents;
    return contents;
}

}  // namespace

void RecordDarkTray() { Shown() = {}; }

void RecordBanner() { Shown() = {.banner = true, .faces = {}}; }

void RecordFace(int value, int x) {
    // A face wholly off the tray shows nothing, and is not kept.
    if (x >= TrayWidth || x <= -kFaceSide) return;
    std::vector<ShownFace>& faces = Shown().faces;
    std::erase_if(faces, [x](const ShownFace& face) { return face.x == x; });
    faces.push_back({value, x});
}

const std::vector<ShownFace>& FacesOnTray() { return Shown().faces; }

bool BannerOnTray() { return Shown().banner; }
