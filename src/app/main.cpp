#include "ui/host.h"
#include "ui/qt_host.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installChineseTranslation();
    QMainWindow w;
    w.setWindowTitle(ui::programTitle());
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
