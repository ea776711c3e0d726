// The startup work that is Tumblora's own rather than the toolkit's: decoding the embedded face strip
// and roll sound, slicing the strip into faces, and drawing the first banner. Each is timed once, in a
// fresh process, in the order startup does them, with the same calls; bench/run.sh runs this program
// many times and takes medians, so every figure includes what a first call pays (loading code, filling
// caches) just as startup does.
//
// It runs on Qt's offscreen platform and OpenAL's null output, so it needs neither a display nor a
// sound card; the decoding and drawing do the same work either way. Opening the output is OpenAL's
// own work and is printed apart, outside the total.
//
// Usage: startup_bench [DICE]   (the dice count sizes the tray the banner is fitted to; default 1,
// the narrowest tray, which needs the most fitting passes)
#include <QApplication>
#include <QFontMetrics>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/tray_layout.h"
#include "draw/banner.h"
#include "draw/faces.h"
#include "media/embedded_assets.h"
#include "media/media.h"
#include "platform/audio.h"
#include "platform/fonts.h"
#include "platform/images.h"
#include "platform/testing/looks.h"
#include "platform/toolkit.h"
#include "platform/windows.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int dice = argc > 1 ? std::atoi(argv[1]) : 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);

    ResetProgramState();
    if (!platform::StartToolkit().empty()) return 1;
    BannerFontSize = kBannerStartSize;

    // Startup's order: the banner font, the sound, the strip; then the prompt; then the faces and banner.
    auto start = Clock::now();
    LoadBannerFont();
    const double fontLoad = MillisecondsSince(start);

    start = Clock::now();
    const bool outputOpen = platform::OpenAudioOutput();
    const double outputOpening = MillisecondsSince(start);
    if (!outputOpen) {
        std::fprintf(stderr, "startup_bench: OpenAL's null output did not open\n");
        return 1;
    }
    SoundAvailable = 1;
    platform::EnableOggVorbis();
    start = Clock::now();
    const bool soundDecoded = platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize);
    const double soundDecoding = MillisecondsSince(start);

    start = Clock::now();
    DecodeFaceSheet();
    const double stripDecoding = MillisecondsSince(start);
    if (!soundDecoded || !platform::testing::LookAtImage(FaceSheet)) {
        std::fprintf(stderr, "startup_bench: the embedded media did not decode\n");
        return 1;
    }

    // What the prompt does before the faces and the banner: it lays out text in the application font,
    // which loads the toolkit's font database. That cost is the toolkit's, paid by any Qt program.
    (void)QFontMetrics(QApplication::font()).horizontalAdvance("How many dices do you want (1 to 6)");
    const TrayChoice choice = StartupTrayChoice(dice);
    DiceCount = choice.diceCount;
    TrayWidth = choice.trayWidth;
    platform::OpenWindow(MainWindow, TrayWidth, kWindowInnerHeight, "Tumblora");
    platform::CreateCanvas(TrayCanvas, MainWindow, TrayCanvasRect(TrayWidth));

    start = Clock::now();
    SliceFaceSheet();
    const double slicing = MillisecondsSince(start);

    start = Clock::now();
    DrawBanner();
    const double banner = MillisecondsSince(start);
    if (!platform::testing::LookAtImage(FaceImageLast)) return 1;

    const double total = fontLoad + soundDecoding + stripDecoding + slicing + banner;
    std::printf("strip_decode_ms=%.3f sound_decode_ms=%.3f slice_ms=%.3f banner_ms=%.3f font_load_ms=%.3f "
                "total_ms=%.3f output_open_ms=%.3f banner_size=%d tray_width=%d\n",
                stripDecoding, soundDecoding, slicing, banner, fontLoad, total, outputOpening, BannerFontSize,
                TrayWidth);

    ReleaseAudio();
    platform::ReleaseWidgets();
    platform::ReleaseWindows();
    platform::ReleaseImages();
    platform::ReleaseFonts();
    platform::StopToolkit();
    return 0;
}
