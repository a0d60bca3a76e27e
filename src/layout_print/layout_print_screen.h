#pragma once

#include "layout_print/loaded_layout.h"
#include "layout_print/receipt_sources.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace ui {
class PagePreview;
class StatusPanels;
} // namespace ui

namespace layout_print {

// The purpose word with which the deposit collection opens the printing screen.
inline const QString kDepositPurpose = QStringLiteral("押金收款");

// A deposit source reading the collection screen's controls by their design names.
class ScreenDepositReceiptSource : public DepositReceiptSource {
public:
    explicit ScreenDepositReceiptSource(const QWidget& screen) : screen_(&screen) {}
    QString receiptType() const override;
    QString paymentMethod() const override;
    QDate issueDate() const override;
    QDate collectionDate() const override;
    QString payer() const override;
    QString payerAddress() const override;
    QString remark() const override;
    QString propertyKind() const override;
    QString householdId() const override;
    int gridRowCount() const override;
    QString gridCell(int row, int column) const override;

private:
    QPointer<const QWidget> screen_;
};

// What the program does when voiding has lost the server for good; tests replace it.
std::function<void()>& programEnd();

// True when a failure means the connection to the server is gone.
bool isLostConnection(const data::DbError& e);

} // namespace layout_print

// Prints one receipt on a stored layout, shown modally over the collection screen.
class frm自定义票据打印 : public QWidget {
public:
    explicit frm自定义票据打印(QWidget* parent = nullptr);
    ~frm自定义票据打印() override;

    // The state the data sources fill and the writers read; it outlives every opening.
    static layout_print::PrintingState& state();

    // The hand-off: the screen reads the entries through `source`, and writes its result into the
    // "Tag" property of `resultControl` (the opener's confirmation command).
    std::unique_ptr<layout_print::DepositReceiptSource> source;
    QPointer<QObject> resultControl;
    QString Tag;      // the purpose word
    QString PageTag;  // Picture2's tag: the receipt number to print

    layout_print::LoadedLayout layout;  // what Picture2 holds

    QWidget* Picture1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    ui::PagePreview* Picture2 = nullptr;
    QWidget* Picture3 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QWidget* Picture4 = nullptr;
    std::array<QLabel*, 3> Label3{};
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command5 = nullptr;
    ui::StatusPanels* StatusBar1 = nullptr;

    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Combo1_Click();
    void Combo2_Click();

    void 票据簿列表();
    void LoadReceiptNumbers();
    void 票据作废();
    bool 初始化(const QString& name);
    void LoadDepositReceiptData();
    // The receipt writers on this screen's choices (nothing calls them yet): a book-managed layout records
    // on the book panel's book and number, any other on its own numbering. Throw data::DbError.
    bool 更新票据信息();  // false when no number is chosen or its row is gone
    QString 获取编号();
    bool 保存票据数据(const QString& receiptId);
    void showPage();  // the page as loaded and filled

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool activated_ = false;
    void handBack(const QString& result);
};

namespace layout_print {

// Opens the printing screen modally for a deposit collection on `opener` (the collection screen) and
// returns when it has closed; the result is in the opener's Command4 "Tag" property.
void openDepositPrinting(QWidget& opener, const QString& receiptType, const QString& receiptNo,
                         bool printingAllowed = true);

} // namespace layout_print
