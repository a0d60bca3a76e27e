#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace settings {

// The preview of the first export-file number: "【说明】导出文件的编号将从", the prefix as typed, the
// serial zero-padded to eight digits (as typed when it is no number), "开始"; an empty box adds nothing.
QString NumberingPreview(const QString& prefixText, const QString& serialText);

// Stores the typed numbering for the office when it can be stored, the rules checked and the row written
// in one transaction (storeNumbering). Returns why it was not, as the message the operator sees; empty
// when it was stored. Throws data::DbError.
QString SaveNumbering(const QString& officeCode, const QString& prefixText, const QString& serialText);

// The export-numbering panel (Picture4) of the invoicing-item settings screen: shows and stores the
// prefix and next serial of the screen's office.
class ExportNumberingPanel : public QFrame {
    Q_OBJECT
public:
    explicit ExportNumberingPanel(QWidget* screen);

    // Opening through the link label: loads the office's values and shows the panel on top.
    void open(const QString& officeCode);

    void 获取编号();
    void Text5_Change();
    bool Text5_KeyPress(int index, int keyAscii);  // true discards the key
    void Command10_Click();
    void Image4_Click();

    std::array<QLabel*, 13> Label1{};  // members 8 … 12
    std::array<QLineEdit*, 2> Text5{};
    QPushButton* Command10 = nullptr;
    QToolButton* Image4 = nullptr;

private:
    QString officeCode_;
};

} // namespace settings
