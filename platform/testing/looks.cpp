/*
 * Reads back, for tests, what the objects behind numbers hold: windows, timers, fonts, canvases,
 * images and sounds through the lookup helpers, plus the open audio output. Each function looks
 * its object up first and returns nothing, 0 or an empty string when the number holds none. A test
 * can then tell a missing object from a real value. Colours come packed with red in the low byte,
 * and the output's progress is worked out from its device clock.
 */
#include "platform/testing/looks.h"

#include <QFontInfo>
#include <QImage>

#include "platform/audio_internal.h"
#include "platform/internal.h"
#include "platform/phased_timer.h"

namespace platform::testing {

bool WindowExists(int number) { return FindWindow(number) != nullptr; }

std::optional<int> TimerPeriodMs(int number) {
    const PhasedTimer* timer = FindTimer(number);
    if (timer == nullptr) return std::nullopt;
    // The period is truncated to whole milliseconds, so a period of 16.7 ms reads as 16.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timer->Period()).count());
}

int FontCharacterHeight(int number) {
    const QFont* font = FindFont(number);
    // This is the pixel size as set on the font; Qt gives -1 for a font sized in points.
    return font == nullptr ? 0 : font->pixelSize();
}

std::string FontFamilyInUse(int number) {
    const QFont* font = FindFont(number);
    // Resolving the family needs the toolkit's font database, so without a running toolkit the
    // answer is empty.
    if (font == nullptr || !ToolkitReady()) return {};
    return QFontInfo(*font).family().toStdString();
}

std::optional<Colour> CanvasPixel(int canvas, int x, int y) {
    CanvasWidget* widget = FindCanvas(canvas);
    // valid() bounds-checks both coordinates, so negative or too-large ones give nothing instead
    // of a read outside the picture.
    if (widget == nullptr || !widget->Picture().valid(x, y)) return std::nullopt;
    const QRgb rgb = widget->Picture().pixel(x, y);
    // Red, green and blue of 0x12, 0x34 and 0x56 pack to 0x563412; alpha is dropped.
    return static_cast<Colour>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

std::optional<Size> CanvasPictureSize(int canvas) {
    CanvasWidget* widget = FindCanvas(canvas);
    if (widget == nullptr) return std::nullopt;
    return Size{widget->Picture().width(), widget->Picture().height()};
}

std::optional<ImageLook> LookAtImage(int number) {
    const QImage* image = FindImage(number);
    if (image == nullptr) return std::nullopt;
    const bool alpha = image->hasAlphaChannel();
    // The depth is reported from the alpha channel alone, not from the format the image is stored
    // in.
    return ImageLook{image->width(), image->height(), alpha ? 32 : 24, alpha};
}

std::optional<std::uint32_t> ImagePixel(int number, int x, int y) {
    const QImage* image = FindImage(number);
    if (image == nullptr || !image->valid(x, y)) return std::nullopt;
    const QRgb rgb = image->pixel(x, y);
    // Unsigned, so that an alpha of 0x80 or more can go into the top byte; opaque images keep that
    // byte at zero.
    std::uint32_t value = static_cast<std::uint32_t>(qRed(rgb)) |
                          static_cast<std::uint32_t>(qGreen(rgb)) << 8 |
                          static_cast<std::uint32_t>(qBlue(rgb)) << 16;
    if (image->hasAlphaChannel()) value |= static_cast<std::uint32_t>(qAlpha(rgb)) << 24;
    return value;
}

std::optional<SoundLook> LookAtSound(int number) {
    const SoundLook* look = FindSoundLook(number);
    if (look == nullptr) return std::nullopt;
    return *look;
}

std::optional<OutputLook> LookAtAudioOutput() {
    const std::optional<OpenOutput> output = CurrentOutput();
    // The frame count comes from the ALC_SOFT_device_clock extension, so an output without it, or
    // without the entry point, gives nothing.
    if (!output || output->al->alcGetInteger64vSOFT == nullptr ||
        !output->al->alcIsExtensionPresent(output->device, "ALC_SOFT_device_clock"))
        return std::nullopt;
    ALCint rate = 0;
    output->al->alcGetIntegerv(output->device, ALC_FREQUENCY, 1, &rate);
    ALCint64SOFT clock = 0;
    output->al->alcGetInteger64vSOFT(output->device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    // A failed rate query leaves rate at 0 and is rejected here.
    if (rate <= 0 || clock < 0) return std::nullopt;
    OutputLook look;
    look.sampleRate = rate;
    look.resting = output->resting;
    // The clock counts nanoseconds of mixed output; round back to the frame it was computed from,
    // in two parts so that a long run cannot overflow.
    constexpr std::int64_t kSecond = 1'000'000'000;
    const std::int64_t nanoseconds = clock;
    // For a clock of 2.5 s at 48000 Hz, the whole seconds give 2 × 48000 = 96000. The remaining
    // half second gives (500000000 × 48000 + 500000000) / 10⁹ = 24000, rounded to the nearest
    // frame. The total is 120000.
    look.framesMixed = nanoseconds / kSecond * rate + (nanoseconds % kSecond * rate + kSecond / 2) / kSecond;
    return look;
}

bool WaitForAudioOutput() { return AudioOutputSettled(std::chrono::seconds(5)); }

bool PatternExists(int number) { return HoldsPattern(number); }

}  // namespace platform::testing
