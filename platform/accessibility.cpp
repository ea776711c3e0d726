#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "platform/internal.h"

namespace platform {
namespace {

// A window's announcement: a child with no size and no drawing that screen readers speak when it is
// shown. It exists only once some assistive technology has listened, and is the window's last child.
class AnnouncementWidget final : public QWidget {
public:
    explicit AnnouncementWidget(QWidget* window) : QWidget(window) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        hide();
    }
};

QAccessibleInterface* RoleOf(const QString&, QObject* object) {
    // The toolkit asks once per object, by the class name of its meta-object: our classes have none of
    // their own, so they are told apart here.
    if (auto* window = dynamic_cast<TopWindow*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
    if (auto* canvas = dynamic_cast<CanvasWidget*>(object)) return new QAccessibleWidget(canvas, QAccessible::Graphic);
    if (auto* note = dynamic_cast<AnnouncementWidget*>(object)) {
        return new QAccessibleWidget(note, QAccessible::Notification);
    }
    return nullptr;
}

QWidget* Described(int number) {
    if (QWidget* widget = FindWidget(number)) return widget;
    return FindWindow(number);
}

AnnouncementWidget* AnnouncementOf(QWidget* window) {
    // Looked for by its C++ class: it has no meta-object of its own that a toolkit search could match.
    for (QObject* child : window->children()) {
        if (auto* note = dynamic_cast<AnnouncementWidget*>(child)) return note;
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(&RoleOf);
    installed = true;
}

void DescribeWidget(int number, std::string_view name, std::string_view description) {
    QWidget* widget = Described(number);
    if (widget == nullptr) return;
    // Each setter tells listening screen readers of a change itself, and nothing when none listens.
    const QString newName = ToQString(name);
    const QString newDescription = ToQString(description);
    if (widget->accessibleName() != newName) widget->setAccessibleName(newName);
    if (widget->accessibleDescription() != newDescription) widget->setAccessibleDescription(newDescription);
}

bool AssistiveTechnologyListens() { return QAccessible::isActive(); }

void Announce(int window, std::string_view text) {
    TopWindow* parent = FindWindow(window);
    if (parent == nullptr || !QAccessible::isActive()) return;
    AnnouncementWidget* note = AnnouncementOf(parent);
    if (note == nullptr) note = new AnnouncementWidget(parent);
    // Hidden first: the same words twice in a row (two equal rolls) are still shown, so spoken, twice.
    note->hide();
    note->setAccessibleName(ToQString(text));
    note->show();
}

void WithdrawAnnouncement(int window) {
    TopWindow* parent = FindWindow(window);
    if (parent == nullptr) return;
    if (AnnouncementWidget* note = AnnouncementOf(parent)) note->hide();
}

}  // namespace platform
