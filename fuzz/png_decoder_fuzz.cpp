// The PNG decoder over any bytes: a file it refuses leaves nothing behind, and a picture it accepts
// is whole: sized within the limits, every corner readable, nothing outside it, and cut into faces
// the way startup cuts the strip.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "platform/images.h"
#include "platform/testing/looks.h"
#include "state/object_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool decoded = platform::DecodePngImage(FaceSheet, data, size);
    const auto look = platform::testing::LookAtImage(FaceSheet);
    FUZZ_CHECK(decoded == look.has_value());
    if (decoded) {
        FUZZ_CHECK(look->width >= 1 && look->width <= 16384 && look->height >= 1 && look->height <= 16384);
        FUZZ_CHECK(look->bitsPerPixel == (look->hasAlpha ? 32 : 24));
        FUZZ_CHECK(platform::testing::ImagePixel(FaceSheet, 0, 0).has_value());
        FUZZ_CHECK(platform::testing::ImagePixel(FaceSheet, look->width - 1, look->height - 1).has_value());
        FUZZ_CHECK(!platform::testing::ImagePixel(FaceSheet, look->width, 0).has_value());
        FUZZ_CHECK(!platform::testing::ImagePixel(FaceSheet, 0, -1).has_value());
        const bool cut = platform::CopyImageRegion(FaceImageFirst, FaceSheet, {0, 0, 128, 128});
        FUZZ_CHECK(cut == (look->width >= 128 && look->height >= 128));
    }
    platform::ReleaseImages();
    return 0;
}
