/*
 * One static context holds the canvas being drawn on and a painter on its picture. OpenDrawing
 * fills both, while CloseDrawing and EndDrawingOn empty them. OpenPainter hands out the painter
 * only while the canvas still exists.
 */
#include "platform/drawing.h"

#include <QPointer>
#include <memory>

#include "platform/drawing_context.h"
#include "platform/internal.h"

namespace platform {
namespace {

struct Context {
    // QPointer turns null when the widget is destroyed, which makes OpenPainter return nullptr.
    QPointer<CanvasWidget> canvas;
    std::unique_ptr<QPainter> painter;
};

Context& Open() {
    static Context context;
    return context;
}

}  // namespace

QPainter* OpenPainter() {
    Context& context = Open();
    return context.canvas ? context.painter.get() : nullptr;
}

bool OpenDrawing(int canvas) {
    if (DrawingOpen()) return false;
    CanvasWidget* widget = FindCanvas(canvas);
    // A null picture has not been built yet and cannot be painted on.
    if (widget == nullptr || widget->Picture().isNull()) return false;
    Context& context = Open();
    context.canvas = widget;
    context.painter = std::make_unique<QPainter>(&widget->Picture());
    // Pixels are copied as they are: no blending with what was there before.
    context.painter->setCompositionMode(QPainter::CompositionMode_Source);
    return true;
}

void CloseDrawing() {
    Context& context = Open();
    if (context.painter == nullptr) return;
    context.painter.reset();
    // The canvas may be gone by now; then there is nothing to repaint.
    if (context.canvas) context.canvas->update();
    context.canvas = nullptr;
}

bool DrawingOpen() { return Open().painter != nullptr; }

void EndDrawingOn(const CanvasWidget* canvas) {
    Context& context = Open();
    // The canvas is compared by address, so a context on any other canvas stays open.
    if (context.painter == nullptr || context.canvas.data() != canvas) return;
    context.painter.reset();
    context.canvas = nullptr;
}

void FillBox(int x, int y, int width, int height, Colour colour) {
    if (QPainter* painter = OpenPainter()) painter->fillRect(x, y, width, height, ToQColor(colour));
}

double CanvasPixelRatio(int canvas) {
    CanvasWidget* widget = FindCanvas(canvas);
    return widget == nullptr ? 0.0 : widget->Picture().devicePixelRatio();
}

}  // namespace platform
