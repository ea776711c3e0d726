#pragma once
// Internal to the toolkit layer: the tray canvas widget and the top-level window class.
#include <QImage>
#include <QWidget>

#include "platform/events.h"

namespace platform {

// A widget that shows a retained 24-bit picture of its own size and reports pointer activity.
// The picture has the screen's device pixel ratio, so whatever is drawn into it is drawn at the
// screen's own resolution.
class CanvasWidget final : public QWidget {
public:
    CanvasWidget(int number, int window, QWidget* parent);
    // Ends a drawing still open on the picture, which goes with the widget.
    ~CanvasWidget() override;

    QImage& Picture() { return picture_; }
    // Rebuilds the picture at the widget's current size and ratio: white, the old picture in its
    // top-left corner.
    // A drawing open on the old picture is ended first.
    void RebuildPicture();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Report();
    // When the window has moved to a screen of another ratio, rebuilds the picture at that ratio and
    // posts a redraw event: the old drawing, resampled, stands in until the program draws again.
    void FollowPixelRatio();
    int number_;
    int window_;
    QImage picture_;
};

// The program's top-level window: a close request becomes a close event for the program instead of
// closing the window, which stays until the program releases it.
class TopWindow final : public QWidget {
public:
    explicit TopWindow(int number);
    int Number() const { return number_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int number_;
};

// The canvas under a number, or nullptr.
CanvasWidget* FindCanvas(int number);

}  // namespace platform
