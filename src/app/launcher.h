#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

namespace app {

// Ending the program "at once": quits the event loops, without asking anything more. Tests replace it
// to observe the end instead of leaving; callers return right after calling it.
void endProgram();
void setEndProgramHook(std::function<void()> hook);  // empty restores the real end
bool programEnding();                                 // true once endProgram ran (reset with the hook)

// The title of the suite's launcher window, brought to the front at logout.
QString launcherWindowTitle();

// What the logout leaves for the launcher: Command.Dll in the program's folder, replacing any earlier
// one, holding the one line "注销" in code page 936 followed by CR LF. False when it cannot be written.
bool writeSignOffFile();

// Brings the top-level window with this title to the front, or, when none has exactly that title, one
// whose title begins with it. False when there is no display or no such window. Tests replace it.
bool activateWindowByTitle(const QString& title);
void setWindowActivator(std::function<bool(const QString&)> activator);

// Of the windows (id, title) the one to activate: an exact title first, then one that begins with it.
// -1 when none fits.
struct WindowTitle {
    unsigned long id = 0;
    QString title;
};
int chooseWindow(const std::vector<WindowTitle>& windows, const QString& title);

// Opens a web page in the desktop's browser. Tests replace it.
void openWebPage(const QUrl& url);
void setWebPageOpener(std::function<void(const QUrl&)> opener);

// Starts a program file without a shell, in a window of its own. False when it cannot be started.
bool startProgramFile(const QString& path);
void setProgramStarter(std::function<bool(const QString&)> starter);

} // namespace app
