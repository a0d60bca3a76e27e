#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>

namespace ui {

// The drive list: the machine's drives (on Windows "C:", "D:" …; elsewhere the one root "/").
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    QString Drive() const { return currentText(); }
    // Chooses the drive of a path; raises Change when it differs from the current one.
    void setDriveOf(const QString& path);
    // The root folder of a drive's text.
    static QString rootOf(const QString& drive);
    // The drive's text of a path.
    static QString driveOf(const QString& path);

Q_SIGNALS:
    void Change();  // the operator or the program chose another drive
};

// The folder list: the open folder with its parents above it, each as an open folder, and the open
// folder's subfolders below it. A click highlights an entry (Click); a double-click opens it, which makes
// it the list's path (Change). Paths are native, with no trailing separator but at a root.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Opens the folder (an existing one; anything else is ignored) and raises Change when it differs.
    void setPath(const QString& path);
    // Reads the open folder's subfolders again.
    void Refresh();
    // Highlights the entry of this path; false when the list has none.
    bool selectPath(const QString& path);
    // The path of an entry.
    static QString pathOf(const QListWidgetItem* item);
    int subfolderCount() const { return subfolders_; }

Q_SIGNALS:
    void Change();
    void Click();

private:
    void fill();
    QString path_;
    int subfolders_ = 0;
};

} // namespace ui
