/*
 * Rebuilds the tray's pixels from its record using only the painting calls, so the record stays as
 * it is.
 */
#include "draw/tray_redraw.h"

#include "draw/banner.h"
#include "draw/faces.h"
#include "draw/tray.h"
#include "draw/tray_record.h"
#include "platform/drawing.h"
#include "state/object_numbers.h"

void RedrawTray() {
    // PaintFittedBanner opens and closes its own drawing, so it has to run before the faces'
    // drawing opens.
    if (BannerOnTray()) PaintFittedBanner();
    platform::OpenDrawing(TrayCanvas);
    if (!BannerOnTray()) DarkenTray();
    for (const ShownFace& face : FacesOnTray()) PaintFace(face.value, face.x);
    platform::CloseDrawing();
}
