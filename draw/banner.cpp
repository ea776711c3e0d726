#include "draw/banner.h"

#include "chance/clock_seed.h"
#include "chance/face_draw.h"
#include "draw/tray.h"
#include "draw/tray_record.h"
#include "draw/tray_words.h"
#include "platform/drawing.h"
#include "platform/fonts.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

constexpr platform::Colour kTextColour = 0xFFFFFF;
// The fitting never goes below this size: a tray too narrow even here still gets its banner,
// cut off at the edges, instead of a size of zero or an endless loop.
constexpr int kSmallestBannerSize = 2;

}  // namespace

void LoadBannerFont() {
    platform::LoadFont(BannerFont, "Verdana", BannerFontSize,
                       {.weight = 400, .italic = false, .underline = false, .strikeOut = false, .bestQuality = true});
}

void DrawBanner() {
    // Both callers rely on the banner to reseed, so a roll never draws from a stale generator.
    SeedFaceGenerator(ClockSeed());
    RecordBanner();
    PaintFittedBanner();
    TellBannerShown();
}

void PaintFittedBanner() {
    if (BannerFontSize < kSmallestBannerSize) BannerFontSize = kSmallestBannerSize;
    for (;;) {
        LoadBannerFont();
        platform::OpenDrawing(TrayCanvas);
        DarkenTray();
        platform::SelectFont(BannerFont);
        const platform::Size text = platform::MeasureText(kBannerText);
        if (text.width > TrayWidth && BannerFontSize - 2 >= kSmallestBannerSize) {
            BannerFontSize -= 2;
            platform::CloseDrawing();
            continue;
        }
        platform::DrawText(TrayWidth / 2 - text.width / 2, kFaceSide / 2 - text.height / 2, kBannerText,
                           kTextColour, kTrayColour);
        platform::CloseDrawing();
        return;
    }
}
