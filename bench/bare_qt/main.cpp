// The toolkit's floor: the least a Qt Widgets program does to show a window with one button.
// The benchmarks set Tumblora's figures beside this program's. With --measure-text it measures its
// button's text before showing the window, as a dialog laid out to its text must: the toolkit then
// reads the font list and loads a font before the window appears instead of after.
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare Qt");
    window.setFixedSize(384, 178);
    QPushButton button("LAUNCH", &window);
    button.setGeometry(0, 129, 384, 25);
    if (argc > 1 && std::strcmp(argv[1], "--measure-text") == 0) (void)button.sizeHint();
    window.show();
    return application.exec();
}
