#pragma once

#include <QFrame>

#include <array>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace refund {

struct InvoiceTitle;

// The floating invoice-title library panel of the refund screen: lists, searches, adds, edits and
// deletes buyer titles, and copies the chosen one into the penalty invoice's buyer fields. While it is
// open the screen's main area is disabled. The panel can be dragged.
class InvoiceTitleLibrary : public QFrame {
    Q_OBJECT
public:
    // `buyerFields`: 付款人, 税号, 地址电话, 账号 of the penalty panel. `mainArea`: disabled while open.
    InvoiceTitleLibrary(QWidget* screen, const std::array<QLineEdit*, 4>& buyerFields, QWidget* mainArea);

    // Opening the panel (the screen's 发票抬头库 command): whole list, centred, main area disabled.
    void open();

    void Command30_Click();  // 刷新抬头库
    void Text11_KeyPress(int key);
    void List2_Click();
    void Command28_Click();  // 确定
    void Command29_Click();  // 关闭
    void Image6_Click();
    void Command31_Click();  // 新增抬头
    void Command32_Click();  // 编辑抬头
    void Command34_Click();  // 保存
    void Command35_Click();  // 删除
    void Command33_Click();  // 关闭 of the editor

    // The panel's controls, named as on the design.
    std::array<QLabel*, 2> Label8{};
    QToolButton* Image6 = nullptr;
    QLineEdit* Text11 = nullptr;
    QPushButton* Command30 = nullptr;
    QListWidget* List2 = nullptr;
    QPushButton* Command28 = nullptr;
    QPushButton* Command31 = nullptr;
    QPushButton* Command32 = nullptr;
    QPushButton* Command29 = nullptr;
    QFrame* Picture10 = nullptr;
    QGroupBox* Frame5 = nullptr;
    std::array<QLabel*, 5> Label14{};
    std::array<QLineEdit*, 5> Text14{};
    QPushButton* Command34 = nullptr;
    QPushButton* Command35 = nullptr;
    QPushButton* Command33 = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void loadWholeList();
    void fillList(const std::vector<InvoiceTitle>& titles);
    qint64 selectedTitleId() const;  // 0 without a selection
    void close();
    void showEditor(const QString& mode);
    bool handleDbError(const std::function<void()>& step);

    std::array<QLineEdit*, 4> buyerFields_;
    QWidget* mainArea_;
    // Drag state: where the pointer took hold of the panel, in the panel's own pixels.
    bool headerPanelDragging = false;
    int headerPanelDragX = 0;
    int headerPanelDragY = 0;
};

} // namespace refund
