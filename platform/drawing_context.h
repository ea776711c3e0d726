#pragma once
// Internal to the toolkit layer: the painter of the open drawing context, for the image and text
// operations that draw into it.
#include <QColor>
#include <QPainter>

#include "platform/drawing.h"

namespace platform {

// The open context's painter, or nullptr when no context is open.
QPainter* OpenPainter();

class CanvasWidget;
// Ends the open context if it draws on this canvas, without a repaint. A canvas calls it before its
// picture is replaced or freed, so that no painter is left drawing into freed memory.
void EndDrawingOn(const CanvasWidget* canvas);

inline QColor ToQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace platform
