#pragma once

#include <QString>

class QWidget;
class QPrinter;

namespace ui {

enum class Icon { None, Information, Question, Exclamation, Critical };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    QString title;
};

// Everything that waits for the operator goes through the host, so that tests can answer for them.
class Host {
public:
    virtual ~Host() = default;
    virtual Answer message(const Message&) = 0;  // a message box
    virtual void runModal(QWidget& screen) = 0;  // show modally, return when it closes
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString folder(const QString& caption, const QString& dir) = 0;
    virtual bool setupPrinter(QPrinter&) = 0;  // print set-up; false = cancelled
};

Host& host();
void setHost(Host*);  // tests install their own; nullptr restores the Qt host

Answer msgBox(const QString& text, Buttons = Buttons::Ok, Icon = Icon::None, const QString& title = {});

// The program's own title, used for message boxes without a title of their own.
QString programTitle();
void setProgramTitle(const QString&);

} // namespace ui
