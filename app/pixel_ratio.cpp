#include "app/pixel_ratio.h"

#include "draw/faces.h"
#include "draw/tray_redraw.h"
#include "media/media.h"
#include "platform/drawing.h"
#include "platform/images.h"
#include "state/object_numbers.h"

void MatchFacesToTray() {
    const double ratio = platform::CanvasPixelRatio(TrayCanvas);
    if (ratio <= 0.0) return;
    if (platform::ImagePixelRatio(FaceImageFirst) == ratio) return;
    if (ratio > 1.0) DecodeDoubleFaceSheet();
    // Without the larger strip, the 1x art resampled smoothly is the next best thing.
    if (platform::ImagePixelRatio(FaceSheet) == 0.0) DecodeFaceSheet();
    SliceFaceSheet();
    for (int value = FaceImageFirst; value <= FaceImageLast; ++value) platform::ResampleImage(value, ratio);
}

void FollowTrayPixelRatio() {
    MatchFacesToTray();
    RedrawTray();
}
