// The toolkit's floor: the least a Qt Widgets program does to show a window with one button.
// The benchmarks set Tumblora's figures beside this program's. Its options add the set-up work that
// Tumblora's start cannot do without, so that each figure can be set beside a floor that does the same:
//   --measure-text  measures its button's text before showing the window, as a dialog laid out to its
//                   text must: the toolkit then reads the font list and loads a font before the window
//                   appears instead of after.
//   --open-audio    opens the default audio output before showing the window, as Tumblora's start
//                   does: OpenAL loaded at run time, a device, and a context without effect sends.
//   --prompt        shows a dialog with a line of text, a one-line field and an OK button instead,
//                   as Tumblora's prompt is: the toolkit's floor for a prompt left waiting.
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

namespace {

bool OpenAudioOutput() {
    void* library = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    const auto open = reinterpret_cast<decltype(&alcOpenDevice)>(dlsym(library, "alcOpenDevice"));
    const auto create = reinterpret_cast<decltype(&alcCreateContext)>(dlsym(library, "alcCreateContext"));
    const auto makeCurrent = reinterpret_cast<decltype(&alcMakeContextCurrent)>(dlsym(library, "alcMakeContextCurrent"));
    if (open == nullptr || create == nullptr || makeCurrent == nullptr) return false;
    ALCdevice* device = open(nullptr);
    if (device == nullptr) return false;
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = create(device, attributes);
    return context != nullptr && makeCurrent(context) == ALC_TRUE;  // kept until the process ends
}

}  // namespace

int main(int argc, char** argv) {
    bool measureText = false;
    bool openAudio = false;
    bool prompt = false;
    for (int i = 1; i < argc; ++i) {
        measureText = measureText || std::strcmp(argv[i], "--measure-text") == 0;
        openAudio = openAudio || std::strcmp(argv[i], "--open-audio") == 0;
        prompt = prompt || std::strcmp(argv[i], "--prompt") == 0;
    }
    QApplication application(argc, argv);
    if (openAudio && !OpenAudioOutput()) return 2;
    if (prompt) {
        QDialog dialog;
        dialog.setWindowTitle("Bare Qt");
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel("How many?", &dialog));
        auto* field = new QLineEdit(&dialog);
        layout->addWidget(field);
        layout->addWidget(new QPushButton("OK", &dialog));
        field->setFocus();
        return dialog.exec();
    }
    QWidget window;
    window.setWindowTitle("Bare Qt");
    window.setFixedSize(384, 178);
    QPushButton button("LAUNCH", &window);
    button.setGeometry(0, 129, 384, 25);
    if (measureText) (void)button.sizeHint();
    window.show();
    return application.exec();
}
