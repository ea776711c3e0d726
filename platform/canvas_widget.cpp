#include "platform/canvas_widget.h"

#include <QCloseEvent>
#include <QPainter>

#include "platform/drawing_context.h"

namespace platform {

CanvasWidget::CanvasWidget(int number, int window, QWidget* parent)
    : QWidget(parent), number_(number), window_(window) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CanvasWidget::~CanvasWidget() { EndDrawingOn(this); }

void CanvasWidget::RebuildPicture() {
    EndDrawingOn(this);
    const qreal ratio = devicePixelRatioF();
    QImage rebuilt(ratio == 1.0 ? size() : (QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
    rebuilt.setDevicePixelRatio(ratio);
    rebuilt.fill(Qt::white);
    if (!picture_.isNull()) {
        QPainter painter(&rebuilt);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (picture_.devicePixelRatio() != ratio) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(0, 0, picture_);
    }
    picture_ = std::move(rebuilt);
    update();
}

bool CanvasWidget::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) FollowPixelRatio();
    return QWidget::event(event);
}

void CanvasWidget::FollowPixelRatio() {
    if (picture_.isNull() || picture_.devicePixelRatio() == devicePixelRatioF()) return;
    RebuildPicture();
    PostEvent({EventKind::Redraw, number_, window_, Activity::None});
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    // Some platforms change the ratio without telling the widgets; the repaint that follows shows it.
    FollowPixelRatio();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect area = event->rect();
    painter.fillRect(area, palette().window());
    const qreal ratio = picture_.devicePixelRatio();
    if (ratio == 1.0) {
        painter.drawImage(area.topLeft(), picture_, area);
    } else {
        painter.drawImage(QRectF(area), picture_,
                          QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    }
}

void CanvasWidget::Report(Activity activity) { PostEvent({EventKind::Widget, number_, window_, activity}); }
void CanvasWidget::mousePressEvent(QMouseEvent*) { Report(Activity::Press); }
void CanvasWidget::mouseReleaseEvent(QMouseEvent*) { Report(Activity::Release); }
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent*) { Report(Activity::DoubleClick); }
void CanvasWidget::mouseMoveEvent(QMouseEvent*) { Report(Activity::Move); }
void CanvasWidget::enterEvent(QEnterEvent*) { Report(Activity::Enter); }
void CanvasWidget::leaveEvent(QEvent*) { Report(Activity::Leave); }
void CanvasWidget::wheelEvent(QWheelEvent*) { Report(Activity::Wheel); }

TopWindow::TopWindow(int number) : number_(number) {}

void TopWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    PostEvent({EventKind::Close, number_, number_, Activity::None});
}

}  // namespace platform
