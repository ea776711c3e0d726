/*
 * Turns the decoded face strip into six numbered images and draws one of them into the tray.
 * DrawFace paints a face and then notes it in the tray's record, while PaintFace only paints, so
 * that a redraw from that record does not record the face again.
 */
#include "draw/faces.h"

#include "platform/geometry.h"
#include "platform/images.h"
#include "draw/tray.h"
#include "draw/tray_record.h"
#include "platform/drawing.h"
#include "state/object_numbers.h"

void SliceFaceSheet() {
    for (int face = FaceImageFirst; face <= FaceImageLast; ++face) {
        // Face image n is cut from x = (n - 1) * kFaceSide, so face 3 starts at x 256 and covers
        // one full cell.
        platform::CopyImageRegion(face, FaceSheet,
                                  platform::Rect{(face - 1) * kFaceSide, 0, kFaceSide, kFaceSide});
    }
    platform::ReleaseImage(FaceSheet);
}

void DrawFace(int value, int x) {
    // A face is noted only when it was painted and a drawing is open, so the record never holds a
    // value that drew nothing.
    if (PaintFace(value, x) && platform::DrawingOpen()) RecordFace(value, x);
}

bool PaintFace(int value, int x) {
    // Only the six face numbers: any other value would draw whatever image shares its number.
    if (value < FaceImageFirst || value > FaceImageLast) return false;
    platform::DrawImage(value, x, 0);
    return true;
}
