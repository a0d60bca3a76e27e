#pragma once

#include <QApplication>

namespace ui {

// The application object of the running program. A database error that escapes an event procedure
// is shown in the program's error box instead of ending the program with the operator's work on screen.
// Enter on a focused command button presses it, on every screen, as on the platform the program comes
// from (Qt presses a button on Enter only inside a dialog, and there the default button instead).
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ui
