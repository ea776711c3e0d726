/*
 * Shows a canvas's retained picture and turns pointer activity and close requests into the
 * program's own events. CanvasWidget keeps one image at the screen's device pixel ratio, and
 * paintEvent copies the damaged part of it to the screen. RebuildPicture replaces the image,
 * ending first any drawing context still painting into it. After the first show, a screen change
 * runs FollowPixelRatio, which rebuilds the image at the new ratio and posts a Redraw event.
 * TopWindow posts a Close event instead of closing.
 */
#include "platform/canvas_widget.h"

#include <QCloseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/drawing_context.h"

namespace platform {

CanvasWidget::CanvasWidget(int number, int window, QWidget* parent)
    : QWidget(parent), number_(number), window_(window) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // paintEvent fills every damaged rectangle itself, so the toolkit need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CanvasWidget::~CanvasWidget() { EndDrawingOn(this); }

void CanvasWidget::RebuildPicture() {
    // The open painter targets the old image, which is about to be replaced.
    EndDrawingOn(this);
    const qreal ratio = devicePixelRatioF();
    // The image is sized in physical pixels: a 100 x 40 widget at ratio 1.5 gives 150 x 60.
    QImage rebuilt(ratio == 1.0 ? size() : (QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
    rebuilt.setDevicePixelRatio(ratio);
    rebuilt.fill(Qt::white);
    // A first build has no old picture, so it stays plain white.
    if (!picture_.isNull()) {
        QPainter painter(&rebuilt);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Resampling is smoothed only when the old picture was made at another ratio.
        if (picture_.devicePixelRatio() != ratio) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(0, 0, picture_);
    }
    picture_ = std::move(rebuilt);
    update();
}

void CanvasWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's native counterpart exists once shown; it says when the window moves to another
    // screen, and so perhaps to another ratio. Every show comes here: the connection is made only once.
    QWindow* handle = window()->windowHandle();
    if (handle == nullptr) return;
    connect(handle, &QWindow::screenChanged, this, &CanvasWidget::FollowPixelRatio, Qt::UniqueConnection);
}

void CanvasWidget::FollowPixelRatio() {
    // With no picture yet, or an unchanged ratio, there is nothing to rebuild, so each repaint
    // costs only this check.
    if (picture_.isNull() || picture_.devicePixelRatio() == devicePixelRatioF()) return;
    RebuildPicture();
    PostEvent({EventKind::Redraw, number_, window_});
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    // Some platforms change the ratio without telling the widgets; the repaint that follows shows it.
    FollowPixelRatio();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect area = event->rect();
    // The background shows wherever the damaged area reaches past the picture, as before a rebuild
    // after a resize.
    painter.fillRect(area, palette().window());
    const qreal ratio = picture_.devicePixelRatio();
    if (ratio == 1.0) {
        painter.drawImage(area.topLeft(), picture_, area);
    } else {
        // The source rectangle is in picture pixels: area (10, 20, 30 x 5) at ratio 2 reads (20,
        // 40, 60 x 10).
        painter.drawImage(QRectF(area), picture_,
                          QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    }
}

void CanvasWidget::Report() { PostEvent({EventKind::Widget, number_, window_}); }
void CanvasWidget::mousePressEvent(QMouseEvent*) { Report(); }
void CanvasWidget::mouseReleaseEvent(QMouseEvent*) { Report(); }
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent*) { Report(); }
void CanvasWidget::mouseMoveEvent(QMouseEvent*) { Report(); }
void CanvasWidget::enterEvent(QEnterEvent*) { Report(); }
void CanvasWidget::leaveEvent(QEvent*) { Report(); }
void CanvasWidget::wheelEvent(QWheelEvent*) { Report(); }

TopWindow::TopWindow(int number) : number_(number) {}

void TopWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the request keeps the window open.
    event->ignore();
    PostEvent({EventKind::Close, number_, number_});
}

}  // namespace platform
