#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {

class KeyedTree;
class Node;
class TreeLocator;

// A control of the locate bar that the screens name and place their own way: its design name, its
// caption (the label's; the button's comes from the locator) and its left and width in twips.
struct LocateBarControl {
    QString name;
    QString text;
    int left = 0;
    int width = 0;
};

// Where the payer screens' designs of the shared part differ.
struct PayerPanelDesign {
    QString title;             // the caption strip's Label1(9)
    QString officeCaptionName; // the "管理处" caption's design name; empty where it has none
    QString kindLabelName;     // the "物业性质" label's design name
    QRect locateBar;           // Picture9, in twips
    LocateBarControl locateLabel;
    int locateTextLeft = 0; // Text2's left
    LocateBarControl locateButton;
    bool focusBackToText = true; // the locator's choice after a search ends (TreeLocator)
};

// The controls of the shared part that the screens keep under names of their own.
struct PayerPanelParts {
    QLabel* title = nullptr;         // Label1(9)
    QLabel* officeCaption = nullptr; // "管理处"
    QLabel* prompt = nullptr;        // Label1(3), "选择业户"
    QLabel* kindLabel = nullptr;     // "物业性质"
    QLabel* locateLabel = nullptr;
    QPushButton* locateButton = nullptr;
};

// What the screens that start from a payer (collection, refund) share: the caption strip across the top
// (Picture5 with the screen's title) and the payer panel on the left (Picture1: the office choice in
// Frame1, the payer tree, and the locate bar Picture9 below it). A screen derives from it beside QWidget,
// so the controls stay members under their design names.
class PayerPanel {
public:
    QWidget* Picture5 = nullptr; // caption strip
    QWidget* Picture1 = nullptr; // payer panel
    QGroupBox* Frame1 = nullptr; // "选择管理处"
    QComboBox* Combo1 = nullptr; // the offices
    KeyedTree* TreeView1 = nullptr;
    QWidget* Picture9 = nullptr; // locate bar
    QLineEdit* Text2 = nullptr;  // search text

    // The locator's position in the tree: 0 while a search starts afresh.
    int locateIndex() const;

protected:
    PayerPanel() = default;
    ~PayerPanel() = default;
    PayerPanel(const PayerPanel&) = delete;
    PayerPanel& operator=(const PayerPanel&) = delete;

    // Builds both on the screen, wires the locator to the tree, and runs officeClick when the operator
    // chooses an office and nodeClick when a node of the tree is clicked. Call it first in building the
    // screen: the caption strip and the payer panel are the screen's first children.
    PayerPanelParts buildPayerPanel(QWidget& screen, const PayerPanelDesign& design, std::function<void()> officeClick,
                                    std::function<void(Node*)> nodeClick);

    // Docks the caption strip across the top of a screen of this size and the payer panel down its left
    // side, down to a status bar of the given height; returns the strip's height.
    int dockPayerPanel(int width, int height, int statusHeight);

    TreeLocator* locator_ = nullptr;
};

} // namespace ui
