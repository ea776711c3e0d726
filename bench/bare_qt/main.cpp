// The toolkit's floor: the least a Qt Widgets program does to show a window with one button.
// The benchmarks set Tumblora's figures beside this program's.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare Qt");
    window.setFixedSize(384, 178);
    QPushButton button("LAUNCH", &window);
    button.setGeometry(0, 129, 384, 25);
    window.show();
    return application.exec();
}
