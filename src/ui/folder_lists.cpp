/*
 * Fills two folder pickers. DriveList turns any path into a drive text and raises Change only when
 * its choice moves. DirList holds one native absolute path, and setPath refills it through fill():
 * first the chain from the root down to the open folder, then its subfolders by name. Each row
 * keeps its full path under Qt::UserRole, so pathOf and selectPath match rows by path, not by
 * their indented text.
 */
#include "ui/folder_lists.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace ui {

namespace {

// Cleaning before converting makes "C:/a/../b/" come out as "C:\b" on Windows, so equal folders
// compare equal.
QString native(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    for (const QFileInfo& d : QDir::drives())
        addItem(driveOf(d.absoluteFilePath()));
    // activated is raised only by the operator's choice; setDriveOf raises Change itself, so a
    // choice made in code is not reported twice.
    connect(this, &QComboBox::activated, this, [this] { emit Change(); });
}

QString DriveList::driveOf(const QString& path) {
    const QString root = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    // "C:\Windows" gives "c:". The case does not matter to findText, which setDriveOf calls with
    // MatchFixedString and so compares without regard to case.
    return root.left(2).toLower();
#else
    Q_UNUSED(root);
    return QStringLiteral("/");
#endif
}

QString DriveList::rootOf(const QString& drive) {
#ifdef Q_OS_WIN
    return drive.left(2).toUpper() + QLatin1Char('\\');
#else
    Q_UNUSED(drive);
    return QStringLiteral("/");
#endif
}

void DriveList::setDriveOf(const QString& path) {
    const QString drive = driveOf(path);
    int i = findText(drive, Qt::MatchFixedString);
    // A drive that is not in the list is appended and chosen, not refused.
    if (i < 0) {
        addItem(drive);
        i = count() - 1;
    }
    if (i == currentIndex())
        return;
    setCurrentIndex(i);
    emit Change();
}

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this] { emit Click(); });
    // setPath ignores the row if it is already the open folder, so double-clicking the last parent
    // row does nothing.
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { setPath(pathOf(item)); });
}

QString DirList::pathOf(const QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toString() : QString(); }

void DirList::setPath(const QString& path) {
    // Missing paths and files leave the list and path_ untouched, and no Change is raised.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    const QString p = native(QFileInfo(path).absoluteFilePath());
    if (p == path_)
        return;
    path_ = p;
    fill();
    emit Change();
}

void DirList::Refresh() { fill(); }

bool DirList::selectPath(const QString& path) {
    const QString p = native(path);
    for (int i = 0; i < count(); ++i) {
        if (pathOf(item(i)) == p) {
            setCurrentRow(i);
            scrollToItem(item(i));
            return true;
        }
    }
    return false;
}

void DirList::fill() {
    clear();
    subfolders_ = 0;
    if (path_.isEmpty())
        return;
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The open folder and its parents, the root first, each indented one step further.
    QStringList chain;
    QDir d(path_);
    chain.prepend(native(d.absolutePath()));
    // cdUp returns false at the root, which ends the chain there.
    while (d.cdUp())
        chain.prepend(native(d.absolutePath()));
    int depth = 0;
    for (const QString& p : chain) {
        // A root has an empty fileName, so its row shows the whole path ("C:\" on Windows).
        const QString name = depth == 0 ? p : QFileInfo(p).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, u' ') + name, this);
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    const QFileInfoList subs =
        QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& s : subs) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, u' ') + s.fileName(), this);
        item->setData(Qt::UserRole, native(s.absoluteFilePath()));
        ++subfolders_;
    }
    // The open folder is the chain's last row. For C:\a\b the chain has three rows, row 2 is
    // current and the subfolders start at row 3.
    setCurrentRow(int(chain.size()) - 1);
}

} // namespace ui
