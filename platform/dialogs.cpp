#include "platform/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/internal.h"

namespace platform {
namespace {

constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The inner width a window needs for its whole title to show where the toolkit draws the title bar
// itself (Wayland without the compositor's decorations); 0 where the title bar is not the toolkit's.
int InnerWidthForDrawnTitle(const QString& title) {
    // On Wayland the toolkit draws the title bar itself unless told not to: the title centred across
    // the bar, clipped by the icon on the left and three buttons on the right (77 pixels at each side
    // of a bar 6 pixels wider than the window), in its default font or a 14-pixel one.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") == 1) {
        return 0;
    }
    QFont barFont;
    barFont.setPixelSize(14);
    const int text = std::max(QFontMetrics(QFont()).horizontalAdvance(title), QFontMetrics(barFont).horizontalAdvance(title));
    return text + 2 * 77 - 6 + 4;  // and a little air
}

// Runs a dialog modally for the whole application, with every stay-on-top window lowered meanwhile.
int RunModal(QDialog& dialog) {
    std::vector<QPointer<QWidget>> lowered;
    ForEachWindow([&](TopWindow* window) {
        if (StaysOnTop(window)) {
            SuspendStayOnTop(window);
            lowered.emplace_back(window);
        }
    });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.adjustSize();
    PlaceCentred(&dialog);
    // The frame is only known once the dialog is up: set the position right from inside its loop.
    QTimer::singleShot(0, &dialog, [&dialog] { CorrectCentringOnceFramed(&dialog); });
    const int result = dialog.exec();
    RememberFrameMargins(&dialog);
    for (QPointer<QWidget>& window : lowered) {
        if (window) ResumeStayOnTop(window.data());
    }
    return result;
}

// The caret of a field left alone stops blinking after a while, as the desktop's other toolkits do,
// so that a prompt nobody answers lets the process sleep; any input makes it blink again. The blink
// is the toolkit's, timed by one setting for the whole program, which is put back as it was.
class CaretRest final : public QObject {
public:
    static constexpr int kRestAfterMs = 10000;

    explicit CaretRest(QWidget* field) : QObject(field), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
        rest_.setSingleShot(true);
        rest_.setInterval(kRestAfterMs);
        connect(&rest_, &QTimer::timeout, this, [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
        field->installEventFilter(this);
        rest_.start();
    }
    ~CaretRest() override { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }
    CaretRest(const CaretRest&) = delete;
    CaretRest& operator=(const CaretRest&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::FocusIn:
                QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
                rest_.start();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int flashTime_;
    QTimer rest_;
};

class PromptDialog final : public QDialog {
public:
    PromptDialog(const QString& title, const QString& prompt, const QString& initial, QWidget* owner)
        : QDialog(owner, kDialogFlags) {
        setObjectName("TumbloraPrompt");
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* label = new QLabel(prompt, this);
        const QMargins margins = layout->contentsMargins();
        if (const int titleWidth = InnerWidthForDrawnTitle(title); titleWidth > 0) {
            label->setMinimumWidth(titleWidth - margins.left() - margins.right());
        }
        layout->addWidget(label);
        field_ = new QLineEdit(initial, this);
        // The prompt names the field, so a screen reader reads the question with it.
        label->setBuddy(field_);
        layout->addWidget(field_);
        new CaretRest(field_);
        // The box's own standard OK would look up an icon theme for its icon, a fair share of the
        // time from start to prompt; the same text in the accepting role lays out the same way.
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
        field_->setFocus();
    }
    QString Answer() const { return field_->text(); }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        raise();
        activateWindow();
        field_->setFocus();
    }

private:
    QLineEdit* field_;
};

}  // namespace

std::string AskText(std::string_view title, std::string_view prompt, std::string_view initial, int ownerWindow) {
    if (!ToolkitReady()) return {};
    PromptDialog dialog(ToQString(title), ToQString(prompt), ToQString(initial), FindWindow(ownerWindow));
    if (RunModal(dialog) != QDialog::Accepted) return {};
    return dialog.Answer().toStdString();
}

void ShowErrorBox(std::string_view title, std::string_view text, int ownerWindow) {
    if (!ToolkitReady()) return;
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok, FindWindow(ownerWindow),
                    kDialogFlags);
    RunModal(box);
}

}  // namespace platform
