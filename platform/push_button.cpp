#include "platform/push_button.h"

#include <QKeyEvent>

namespace platform {
namespace {

bool IsEnter(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsSpace(const QKeyEvent* event) { return event->key() == Qt::Key_Space; }

}  // namespace

void PushButton::keyPressEvent(QKeyEvent* event) {
    if (!IsEnter(event) && !IsSpace(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // A repeat is marked as one, or, where the server sends a held key as repeated presses without
    // releases between them, comes while the key is still down.
    if (event->isAutoRepeat() || held_.contains(event->key())) {
        event->accept();
        return;
    }
    held_.insert(event->key());
    if (IsEnter(event)) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PushButton::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat()) held_.remove(event->key());
    QPushButton::keyReleaseEvent(event);
}

void PushButton::focusOutEvent(QFocusEvent* event) {
    // The release of a key held while the focus left goes elsewhere.
    held_.clear();
    QPushButton::focusOutEvent(event);
}

}  // namespace platform
