/*
 * Lets the operator check and save the four interface-file directories of one office, with a
 * floating folder picker to choose each one. open fills the four boxes from
 * ReadInterfaceDirectories and shows the panel. Each "…" toggles the FolderPicker for its box
 * index. The picker holds the same four line edits the panel built, so its 确定 writes the chosen
 * path straight into the box it was opened for. Saving runs a fixed chain of checks (file name,
 * control characters, distinct directories, other offices sharing the file), then writes the file,
 * shows the saved values and creates missing folders. The picker can also make a new folder and
 * rename it in place through a box laid over its row.
 */
#include "settings/interface_dirs_panel.h"

#include "data/sql.h"
#include "platform/program_dir.h"
#include "settings/management_offices.h"
#include "settings/office_config_file.h"
#include "ui/busy.h"
#include "ui/controls.h"
#include "ui/folder_lists.h"
#include "ui/host.h"
#include "ui/key_press_hook.h"
#include "ui/screen_routines.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace settings {

using ui::twips;

namespace {

// Shared by the save's distinct check and the picker's 确定, so both refusals read the same.
const QString kDistinct = QStringLiteral("不能与其他两个目录中任何目录相同，请重新选择");

// Entry i gives box i its Label1 index and its caption. The caption is also the role named in
// messages and the picker's title. For example, box 3 uses Label1(13) and 手动导出目录.
const std::array<int, 4> kCaptionLabels{4, 5, 6, 13};
const std::array<QString, 4> kCaptions{QStringLiteral("导出文件目录"), QStringLiteral("回写文件目录"),
                                       QStringLiteral("备份文件目录"), QStringLiteral("手动导出目录")};

} // namespace

// --- the directories panel ------------------------------------------------------------------------------

InterfaceDirsPanel::InterfaceDirsPanel(QWidget* screen) : QFrame(screen) {
    setObjectName(QStringLiteral("Picture2"));
    ui::floatingPanel(*this);
    resize(twips(6360), twips(2895));
    Label1[3] = ui::makeControl<QLabel>(this, QStringLiteral("Label1(3)"), QStringLiteral("接口文件目录设置"), 120, 90,
                                        3000, 300);
    QFont bold = Label1[3]->font();
    bold.setBold(true);
    Label1[3]->setFont(bold);
    Image2 = ui::closePicture(this, QStringLiteral("Image2"), 5985);
    // Rows are 480 twips apart, and each label sits 45 lower so its text lines up with its
    // 330-high box. For example, row 2 has its box top at 1440 and its label top at 1485.
    for (int i = 0; i < 4; ++i) {
        const int top = 480 + i * 480;
        const int l = kCaptionLabels[i];
        Label1[l] =
            ui::makeControl<QLabel>(this, QStringLiteral("Label1(%1)").arg(l), kCaptions[i], 120, top + 45, 1200, 300);
        Text2[i] = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text2(%1)").arg(i), 1320, top, 4500, 330);
        Command6[i] = ui::makeControl<QPushButton>(this, QStringLiteral("Command6(%1)").arg(i), QStringLiteral("…"),
                                                   5865, top, 375, 330);
        connect(Command6[i], &QPushButton::clicked, this, [this, i] { Command6_Click(i); });
    }
    Command5 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command5"), QStringLiteral("保存"), 5040, 2400, 1200, 390);
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Image2, &QToolButton::clicked, this, [this] { Image2_Click(); });

    // The picker is a child of the screen, not of this panel. It keeps the very Text2 boxes, so
    // whatever it writes lands directly in this panel's boxes.
    Picture3 = new FolderPicker(screen, Text2);
}

void InterfaceDirsPanel::open(const QString& officeEntry) {
    // The boxes are cleared before reading. If the read gives nothing, they show empty rather than
    // the last office's directories.
    officeEntry_ = officeEntry;
    for (QLineEdit* t : Text2)
        t->clear();
    if (const auto dirs = ReadInterfaceDirectories(officeEntry)) {
        Text2[0]->setText(dirs->ExportDir);
        Text2[1]->setText(dirs->WriteBackDir);
        Text2[2]->setText(dirs->BackupDir);
        Text2[3]->setText(dirs->ManualExportDir);
    }
    // The picker's path box is emptied so an earlier office's choice is not offered. Whether the
    // picker is shown is left as it is.
    Picture3->Text3->clear();
    show();
    raise();
}

void InterfaceDirsPanel::Command6_Click(int index) { Picture3->toggleFor(index, kCaptions[index]); }

// The checks run in this order, and any refusal returns with the panel open and the typed text
// kept. Nothing is written until every check has passed.
void InterfaceDirsPanel::Command5_Click() {
    if (const QString problem = OfficeConfigFileNameProblem(officeEntry_); !problem.isEmpty()) {
        ui::msgBox(problem);
        return;
    }
    // A pasted line break would split the box's line in the file and hand its second half to the next
    // role: the write-back directory is emptied by the interface-file invoicing.
    const InterfaceDirectories typed{Text2[0]->text(), Text2[1]->text(), Text2[2]->text(), Text2[3]->text()};
    // Control characters are looked for in the text as typed, before normalising. Focus goes to
    // the first box that has them.
    if (const auto i = FirstDirectoryWithControlCharacter(typed)) {
        ui::msgBox(QStringLiteral("%1中含有换行等控制字符，请重新输入或选择目录").arg(kCaptions[*i]));
        Text2[*i]->setFocus();
        return;
    }
    // From here on, the normalised texts are what get compared, written and shown back.
    InterfaceDirectories dirs{NormaliseDirectory(Text2[0]->text()), NormaliseDirectory(Text2[1]->text()),
                              NormaliseDirectory(Text2[2]->text()), NormaliseDirectory(Text2[3]->text())};
    // The interface-file invoicing empties the write-back and manual export directories: one directory
    // in two roles would lose the operator's files.
    if (const auto same = FirstSameDirectories(dirs)) {
        ui::msgBox(kDistinct);
        // Focus goes to the box at the pair's second index.
        Text2[same->second]->setFocus();
        return;
    }

    // The file is named after the office's name: another office of the same name shares it.
    const QString fileName = OfficeConfigFileName(officeEntry_);
    // The text before the first blank is the office's code. Offices with this code are skipped, so
    // only other offices are asked about.
    const QString ownCode = officeEntry_.section(u' ', 0, 0);
    try {
        // Only the first other office whose file name matches is asked about. Yes leaves the loop
        // and carries on with the save; any other answer drops the save. A database error while
        // listing offices stops the save before anything is written.
        for (const OfficeName& o : allOfficeNames()) {
            const QString otherEntry = o.code + u' ' + o.name;
            if (o.code == ownCode || !SameFileName(OfficeConfigFileName(otherEntry), fileName))
                continue;
            const QString question =
                QStringLiteral("管理处“%1”的接口配置文件也是“%2”，保存后两个管理处将使用同一组目录。\r\n是否继续保存？")
                    .arg(otherEntry, fileName);
            if (ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Exclamation) != ui::Answer::Yes)
                return;
            break;
        }
    } catch (const data::DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
        return;
    }

    // The busy pointer lasts until the method returns, over the write and the folder creation.
    ui::BusyPointer busy;
    // A non-empty reason means the write failed. The boxes still hold the typed text and the panel
    // stays open.
    if (const QString why = WriteInterfaceDirectories(officeEntry_, dirs); !why.isEmpty()) {
        ui::msgBox(QStringLiteral("接口文件目录设置保存失败：%1").arg(why));
        return;
    }
    // The boxes now show the normalised values exactly as stored.
    Text2[0]->setText(dirs.ExportDir);
    Text2[1]->setText(dirs.WriteBackDir);
    Text2[2]->setText(dirs.BackupDir);
    Text2[3]->setText(dirs.ManualExportDir);
    // The settings are already saved at this point. Only the folders named in the message failed,
    // and the panel stays open so the operator sees it.
    if (const QStringList failed = CreateMissingDirectories(dirs); !failed.isEmpty()) {
        ui::msgBox(QStringLiteral("接口文件目录设置已保存，但以下目录无法创建，请检查：\r\n%1").arg(failed.join(QStringLiteral("\r\n"))));
        return;
    }
    hide();
}

void InterfaceDirsPanel::Image2_Click() { hide(); }

// --- the folder picker ----------------------------------------------------------------------------------

FolderPicker::FolderPicker(QWidget* screen, const std::array<QLineEdit*, 4>& boxes) : QFrame(screen), boxes_(boxes) {
    setObjectName(QStringLiteral("Picture3"));
    ui::floatingPanel(*this);
    setGeometry(twips(240), twips(1320), twips(4455), twips(3825));
    Label1_7 = ui::makeControl<QLabel>(this, QStringLiteral("Label1(7)"), QStringLiteral("接口文件目录设置"), 120, 90,
                                       3000, 300);
    QFont bold = Label1_7->font();
    bold.setBold(true);
    Label1_7->setFont(bold);
    Image3 = ui::closePicture(this, QStringLiteral("Image3"), 4080);
    Drive1 = ui::makeControlAt<ui::DriveList>(this, QStringLiteral("Drive1"), 120, 450, 4215, 330);
    Dir1 = ui::makeControlAt<ui::DirList>(this, QStringLiteral("Dir1"), 120, 840, 4215, 2040);
    Text3 = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text3"), 120, 2940, 4215, 330);
    Command9 = ui::makeControl<QPushButton>(this, QStringLiteral("Command9"), QStringLiteral("新建文件夹"), 120, 3360,
                                            1320, 390);
    Command7 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command7"), QStringLiteral("确定"), 1800, 3360, 1200, 390);
    Command8 =
        ui::makeControl<QPushButton>(this, QStringLiteral("Command8"), QStringLiteral("取消"), 3135, 3360, 1200, 390);
    // This is the rename box: frameless and hidden until Command9_Click places it over a new
    // folder's row.
    Text4 = ui::makeControlAt<QLineEdit>(this, QStringLiteral("Text4"), 0, 0, 3465, 285);
    Text4->setFrame(false);
    Text4->hide();

    // The lists start where the program stands, as the original's did at its working folder.
    Drive1->setDriveOf(platform::programDir());
    Dir1->setPath(platform::programDir());

    connect(Drive1, &ui::DriveList::Change, this, [this] { Drive1_Change(); });
    connect(Dir1, &ui::DirList::Change, this, [this] { Dir1_Change(); });
    connect(Dir1, &ui::DirList::Click, this, [this] { Dir1_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Image3, &QToolButton::clicked, this, [this] { Image3_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    // Key presses in the rename box go through Text4_KeyPress, and a true result swallows the key.
    new ui::KeyPressHook(*Text4, [this](QKeyEvent& e) { return Text4_KeyPress(ui::keyAscii(e)); });
}

void FolderPicker::toggleFor(int index, const QString& caption) {
    Label1_7->setText(caption);
    // Shown becomes hidden and hidden becomes shown. The caption and tag_ are still updated when
    // hiding.
    setVisible(isHidden());
    raise();
    const QString dir = boxes_[index]->text();
    // The lists move only when the box holds an existing directory. Otherwise they and Text3 keep
    // their last position.
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        Drive1->setDriveOf(dir);
        Dir1->setPath(dir);
        Text3->setText(Dir1->Path());
    }
    tag_ = index;
}

void FolderPicker::Drive1_Change() {
    const QString root = ui::DriveList::rootOf(Drive1->Drive());
    if (!QFileInfo(root).isDir()) {
        // A drive without a disk: back to the drive of the open folder.
        ui::msgBox(QStringLiteral("驱动器%1未准备好").arg(Drive1->Drive()));
        // Signals are blocked so that putting the drive back does not re-enter Drive1_Change and
        // repeat the message.
        Drive1->blockSignals(true);
        Drive1->setDriveOf(Dir1->Path());
        Drive1->blockSignals(false);
        return;
    }
    // The drive's current folder when the program stands on it, else its root.
    const QString here = QDir::currentPath();
    // For example, if the program stands in a folder on the chosen drive, that folder opens;
    // choosing any other drive opens that drive's root.
    Dir1->setPath(ui::DriveList::driveOf(here) == Drive1->Drive() ? here : root);
    Text3->setText(Dir1->Path());
}

// A folder change abandons an open rename. The new folder keeps the name it was created with.
void FolderPicker::Dir1_Change() {
    Text3->setText(Dir1->Path());
    Text4->hide();
}

void FolderPicker::Dir1_Click() {
    Text3->setText(Dir1->Path());
    Text4->hide();
}

void FolderPicker::Command7_Click() {
    // Only the first three boxes are compared here, by exact text. The manual export box is not
    // checked against them until the save's check runs.
    if (tag_ <= 2) {
        for (int j = 0; j <= 2; ++j) {
            if (j != tag_ && Text3->text() == boxes_[j]->text()) {
                ui::msgBox(kDistinct);
                return;
            }
        }
    }
    boxes_[tag_]->setText(Text3->text());
    hide();
}

void FolderPicker::Command8_Click() { hide(); }

void FolderPicker::Image3_Click() { hide(); }

void FolderPicker::Command9_Click() {
    const QString base = Text3->text().trimmed();
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        ui::msgBox(QStringLiteral("请先选择要在其中新建文件夹的目录"));
        return;
    }
    QString name = QStringLiteral("新建文件夹");
    // The first unused name wins. For example, if 新建文件夹 and 新建文件夹1 both exist, the folder becomes
    // 新建文件夹2.
    for (int n = 1; QFileInfo::exists(QDir(base).filePath(name)); ++n)
        name = QStringLiteral("新建文件夹%1").arg(n);
    if (!QDir(base).mkdir(name)) {
        ui::msgBox(QStringLiteral("无法在“%1”中新建文件夹").arg(base));
        return;
    }
    // Native separators are used so this path compares equal to the target that Text4_KeyPress
    // builds the same way.
    const QString created = QDir::toNativeSeparators(QDir(base).filePath(name));
    // A typed path that the list does not show yet is opened first, so that the new folder is listed.
    Dir1->setPath(base);
    Dir1->Refresh();
    Dir1->selectPath(created);
    // The rename box goes over the new folder's row.
    QRect row = Dir1->visualItemRect(Dir1->currentItem());
    row.moveTopLeft(Dir1->viewport()->mapTo(this, row.topLeft()));
    Text4->setGeometry(row.left(), row.top(), std::max(row.width(), twips(1200)), row.height());
    Text4->show();
    Text4->raise();
    Text4->setText(name);
    Text4->selectAll();
    Text4->setFocus();
    // The created path is kept as the source of the rename and as the "unchanged" case.
    Text4Tag = created;
}

// Only Enter is handled; other keys reach the box. The target lies in the list's current folder,
// which Command9_Click set to the new folder's parent. Enter is always swallowed.
bool FolderPicker::Text4_KeyPress(int keyAscii) {
    if (keyAscii != 13)
        return false;
    const QString newName = Text4->text().trimmed();
    const QString target = QDir::toNativeSeparators(QDir(Dir1->Path()).filePath(newName));
    // An unchanged name just closes the box.
    if (target == Text4Tag) {
        Text4->hide();
        return true;
    }
    // The checks short-circuit, so the rename is tried only for a usable name that does not exist
    // yet.
    if (!UsableFileName(newName) || QFileInfo::exists(target) || !QDir().rename(Text4Tag, target)) {
        // The box stays open for another name.
        ui::msgBox(QStringLiteral("无法将文件夹重命名为“%1”，请换一个名称").arg(newName));
        Text4->setFocus();
        return true;
    }
    // The list is reloaded and the renamed folder selected, so it shows under its new name.
    Dir1->Refresh();
    Dir1->selectPath(target);
    Text4->hide();
    return true;
}

} // namespace settings
