#pragma once

#include "invoicing/interface_files.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ui {
class FlexGrid;
}

// The interface-file invoicing screen: a VAT invoice goes to the tax-disk software as an export file
// (automatically, waiting for the software's result file, or by hand); the operator then locates the
// number of the printed paper invoice among the department's books, may mark earlier free numbers of
// that book spoiled, and finishes, which hands book, number and receipt ID back to the caller and
// advances the office's export numbering. It is left only through its own buttons.
//
// An opener fills the buyer grid (column 1 of rows 1-5) and its tag ("<office code> <office name>"), the
// item grid (a row per line, columns 0-8, the hidden column 8 holding the goods code), sets the screen's
// tag to the purpose word "押金违约发票" and the control whose tag receives the result (ResultControl), and shows the
// screen modally. The result, "<book>,<number>,<receipt ID>", is written only by finishing, and only when
// the tag is the purpose word.
// No Q_OBJECT: moc does not take the Chinese class name, and the screen needs no signals of its own.
class frm增值税发票打印 : public QWidget {
public:
    explicit frm增值税发票打印(QWidget* parent = nullptr);
    ~frm增值税发票打印() override;

    // The control whose tag (its "Tag" property) receives the result; the screen's own tag, the same
    // property of the screen, holds the purpose word.
    QPointer<QObject> ResultControl;

    // Texts the original kept in its controls' tags.
    QString Label1Tag0;    // the default receipt type read from ZPDYPJLX.INI
    QString MSFlexGrid2Tag;  // "<office code> <office name>"
    QString Text1Tag;      // the ID of the located receipt row

    // How long the automatic export waits for the result file, and how often it looks. Tests shorten it.
    void setResultWait(std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
        resultWaitLimit_ = limit;
        resultPoll_ = poll;
    }

    invoicing::InterfaceExportContext exportContext;

    // --- procedures --------------------------------------------------------------------------------
    void Form_Load();
    void 票据定位();
    bool 建立接口文件(bool manual);
    void 解析回写文件();

    void Combo1_Click();
    void Combo2_Click();
    void Text1_KeyPress(int key);
    void Command1_Click();  // 批量导出文件 (automatic export)
    void Command2_Click();  // 打印完成
    void Command3_Click();  // 取消打印
    void Command4_Click();  // 标志为废票
    void Command5_Click();  // 手动导出文件
    void Command6_Click();  // 导出成功
    void Command7_Click();  // 导出失败
    void Command8_Click();  // 保存 the goods-code version

    // --- controls, named as on the design -----------------------------------------------------------
    std::array<QLabel*, 11> Label1{};
    QComboBox* Combo1 = nullptr;
    ui::FlexGrid* MSFlexGrid2 = nullptr;
    ui::FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command3 = nullptr;
    QFrame* Picture1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void LoadVatReceiptTypes();
    void LoadReceiptBooks();
    void ListEarlierReceipts();
    void closeScreen();
    void showPanel();
    void setExportButtons(bool enabled);

    QString officeCode() const;
    invoicing::ExportInvoice exportInvoice() const;
    // The checks before an export writes anything; false after telling the operator.
    bool readDirectoryFile(bool manual);
    bool readNumbering();
    bool checkGoodsCodes(bool manual);
    bool checkExportText();
    // The automatic export's wait for a result file; true when one appeared in time.
    bool waitForResultFile();

    bool closing_ = false;
    std::chrono::milliseconds resultWaitLimit_{90000};
    std::chrono::milliseconds resultPoll_{100};
};
