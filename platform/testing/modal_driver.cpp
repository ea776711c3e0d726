/*
 * Answers the program's modal dialogs from a test. AnswerNextPrompt and AcknowledgeNextMessageBox
 * queue answers in one shared Driver, and the first of them starts a 5 ms timer that polls for the
 * active modal dialog. Once that dialog has settled, Poll records what it shows with Describe,
 * takes the front answer, runs its whileOpen callback and acts on it through Act; a dialog nobody
 * queued for is dismissed. TakeSeenModals hands the records over. Everything runs from the
 * toolkit's event loop, so dialogs are only answered while that loop turns, for instance inside a
 * dialog's own exec.
 */
#include "platform/testing/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <deque>

namespace platform::testing {
namespace {

// One queued reply. forPrompt says which kind of dialog it is meant for; text and exit matter only
// for prompts.
struct Answer {
    bool forPrompt = false;
    std::string text;
    PromptExit exit = PromptExit::OkButton;
    std::function<void()> whileOpen;
};

// lastHandled stops a dialog that stays open from being recorded or answered twice. settlingDialog
// and settling time how long the current modal has been active. Being QPointers, these fields read
// null once their object is deleted.
struct Driver {
    std::deque<Answer> answers;
    std::vector<ModalSeen> seen;
    QPointer<QWidget> lastHandled;
    QPointer<QWidget> settlingDialog;
    QElapsedTimer settling;
    QPointer<QTimer> poll;
};

Driver& State() {
    // Built on first use and shared by every call.
    static Driver driver;
    return driver;
}

ModalSeen Describe(QDialog* dialog) {
    ModalSeen seen;
    seen.title = dialog->windowTitle().toStdString();
    // Equal minimum and maximum sizes leave nothing to resize.
    seen.fixedSize = dialog->minimumSize() == dialog->maximumSize();
    seen.isActiveWindow = dialog->isActiveWindow();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // For example, a dialog centred at (970, 540) on a 1920 × 1080 primary screen gives
        // offsets of 10 and 0.
        const QPoint offset = dialog->geometry().center() - screen->geometry().center();
        seen.centreOffsetX = offset.x();
        seen.centreOffsetY = offset.y();
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        // Mnemonic markers are stripped, so "&OK" is recorded as "OK".
        seen.buttons.push_back(button->text().remove('&').toStdString());
        auto* push = dynamic_cast<QPushButton*>(button);
        if (push != nullptr && push->isDefault()) seen.defaultButton = seen.buttons.back();
    }
    // Only a QMessageBox counts as a message box; any other dialog is taken as the prompt, read
    // from its first label and line edit.
    if (auto* box = dynamic_cast<QMessageBox*>(dialog)) {
        seen.text = box->text().toStdString();
        seen.errorIcon = box->icon() == QMessageBox::Critical;
        return seen;
    }
    seen.isPrompt = true;
    if (auto* label = dialog->findChild<QLabel*>()) seen.text = label->text().toStdString();
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        seen.hasEditField = true;
        seen.editFieldHasFocus = QApplication::focusWidget() == field;
        seen.initialText = field->text().toStdString();
    }
    return seen;
}

// Types text key by key; characters without a key of their own arrive as text-only key events.
void TypeInto(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        // Plain ASCII goes through QTest key clicks. Other characters arrive as a press and
        // release with Key_unknown, carrying the character as their text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

void Act(QDialog* dialog, const Answer& answer) {
    if (auto* box = dynamic_cast<QMessageBox*>(dialog)) {
        // A message box is always answered by clicking its Ok button, whatever exit the answer
        // names.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) QTest::mouseClick(ok, Qt::LeftButton);
        return;
    }
    auto* field = dialog->findChild<QLineEdit*>();
    if (field != nullptr) TypeInto(field, QString::fromStdString(answer.text));
    switch (answer.exit) {
        case PromptExit::OkButton:
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
            }
            break;
        case PromptExit::EnterKey:
            // The key goes to the field when there is one, so it passes through the same widget
            // the typed text went to.
            QTest::keyClick(field != nullptr ? static_cast<QWidget*>(field) : dialog, Qt::Key_Return);
            break;
        case PromptExit::EscapeKey:
            QTest::keyClick(field != nullptr ? static_cast<QWidget*>(field) : dialog, Qt::Key_Escape);
            break;
        case PromptExit::CloseBox:
            dialog->close();
            break;
    }
}

void Poll() {
    Driver& driver = State();
    auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
    // Every change of the active modal, including to none, restarts the settling clock.
    if (dialog != driver.settlingDialog) {
        driver.settlingDialog = dialog;
        driver.settling.start();
    }
    if (dialog == nullptr || !dialog->isVisible() || dialog == driver.lastHandled) return;
    // Look once the dialog has settled, as a user would: shown, placed and given the focus.
    if (!dialog->isActiveWindow() && driver.settling.elapsed() < 300) return;
    if (driver.settling.elapsed() < 20) return;
    // The dialog is marked before anything runs, so later polls skip it even while it stays open.
    driver.lastHandled = dialog;
    ModalSeen seen = Describe(dialog);
    driver.seen.push_back(seen);
    // When the kinds don't match, the front answer stays queued for a later dialog.
    if (driver.answers.empty() || driver.answers.front().forPrompt != seen.isPrompt) {
        // Nobody expected this dialog: leave it the way a user would, so a test fails instead of hanging.
        if (seen.isPrompt) {
            // The prompt is rejected as Cancel would reject it, and a message box is accepted.
            dialog->reject();
        } else {
            dialog->accept();
        }
        return;
    }
    // The answer is taken off the queue before whileOpen runs, so answers that whileOpen queues go
    // behind the rest.
    Answer answer = std::move(driver.answers.front());
    driver.answers.pop_front();
    if (answer.whileOpen) answer.whileOpen();
    Act(dialog, answer);
}

void EnsurePolling() {
    Driver& driver = State();
    // There is one timer per process. It is parented to the application, so after the application
    // is destroyed the pointer reads null and a new timer is made.
    if (driver.poll != nullptr) return;
    driver.poll = new QTimer(QCoreApplication::instance());
    QObject::connect(driver.poll, &QTimer::timeout, &Poll);
    driver.poll->start(5);
}

}  // namespace

void AnswerNextPrompt(std::string text, PromptExit exit, std::function<void()> whileOpen) {
    State().answers.push_back({true, std::move(text), exit, std::move(whileOpen)});
    EnsurePolling();
}

void AcknowledgeNextMessageBox(std::function<void()> whileOpen) {
    State().answers.push_back({false, {}, PromptExit::OkButton, std::move(whileOpen)});
    EnsurePolling();
}

std::vector<ModalSeen> TakeSeenModals() {
    std::vector<ModalSeen> seen;
    // Swapping hands the records over and leaves the store empty.
    seen.swap(State().seen);
    return seen;
}

// Dialogs already recorded stay for TakeSeenModals; only pending answers go.
void ClearQueuedAnswers() { State().answers.clear(); }

}  // namespace platform::testing
