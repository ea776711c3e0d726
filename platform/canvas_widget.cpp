#include "platform/canvas_widget.h"

#include <QCloseEvent>
#include <QPainter>

namespace platform {

CanvasWidget::CanvasWidget(int number, int window, QWidget* parent)
    : QWidget(parent), number_(number), window_(window) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::RebuildPicture() {
    QImage rebuilt(size(), QImage::Format_RGB32);
    rebuilt.fill(Qt::white);
    if (!picture_.isNull()) {
        QPainter painter(&rebuilt);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture_);
    }
    picture_ = std::move(rebuilt);
    update();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect area = event->rect();
    painter.fillRect(area, palette().window());
    painter.drawImage(area.topLeft(), picture_, area);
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
