#pragma once
// Internal to the toolkit layer: the program's push button.
#include <QPushButton>
#include <QSet>

namespace platform {

// Space presses it, as anywhere; Enter too, which a push button outside a dialog ignores and a
// keyboard user expects to work as Space does. A key held down presses it once: the repeats a held
// key sends are not new presses.
class PushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QSet<int> held_;  // the activating keys down since they reached this button
};

}  // namespace platform
