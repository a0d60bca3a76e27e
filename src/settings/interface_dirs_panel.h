#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ui {
class DirList;
class DriveList;
} // namespace ui

namespace settings {

class FolderPicker;

// The interface-file directories panel (Picture2) of the invoicing-item settings screen: the four
// directories of the office, read from and saved to the office settings file beside the program, each
// with a "…" that opens the folder picker (Picture3).
class InterfaceDirsPanel : public QFrame {
    Q_OBJECT
public:
    // Both panels are children of the screen; the picker opens over this panel.
    explicit InterfaceDirsPanel(QWidget* screen);

    FolderPicker* picker() const { return Picture3; }

    // Opening through the link label: the boxes take the file's lines; the panel shows on top.
    void open(const QString& officeEntry);

    void Command6_Click(int index);  // "…" of box index
    void Command5_Click();           // 保存
    void Image2_Click();

    std::array<QLabel*, 14> Label1{};  // members 3, 4, 5, 6 and 13
    std::array<QLineEdit*, 4> Text2{};
    std::array<QPushButton*, 4> Command6{};
    QPushButton* Command5 = nullptr;
    QToolButton* Image2 = nullptr;
    FolderPicker* Picture3 = nullptr;

private:
    QString officeEntry_;
};

// The folder picker (Picture3): drive and folder lists, the chosen path, a new folder with its rename in
// place, 确定 into the box it was opened for, 取消.
class FolderPicker : public QFrame {
    Q_OBJECT
public:
    FolderPicker(QWidget* screen, const std::array<QLineEdit*, 4>& boxes);

    // The "…" of box index: shows the picker, or hides it when it is shown, on the box's directory.
    void toggleFor(int index, const QString& caption);
    int Tag() const { return tag_; }

    void Drive1_Change();
    void Dir1_Change();
    void Dir1_Click();
    void Command7_Click();  // 确定
    void Command8_Click();  // 取消
    void Image3_Click();
    void Command9_Click();  // 新建文件夹
    bool Text4_KeyPress(int keyAscii);  // true discards the key

    QLabel* Label1_7 = nullptr;  // objectName "Label1(7)"
    ui::DriveList* Drive1 = nullptr;
    ui::DirList* Dir1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QToolButton* Image3 = nullptr;
    QLineEdit* Text4 = nullptr;  // the rename box; its tag is the new folder's path
    QString Text4Tag;

private:
    std::array<QLineEdit*, 4> boxes_;
    int tag_ = 0;
};

} // namespace settings
