/*
 * Builds the part shared by the payer screens and lays it out: a caption strip along the top and a
 * payer panel down the left. The panel holds an office combo box, a payer tree and a locate bar.
 * buildPayerPanel creates every control as a child of the screen and stores the ones the screen
 * keeps in PayerPanel members or in the returned parts. It also creates the TreeLocator that
 * searches the tree, and it must run before locateIndex or dockPayerPanel, which use what it sets.
 * dockPayerPanel only sets the geometry of the two containers.
 */
#include "ui/payer_panel.h"

#include "ui/child_screen.h"
#include "ui/keyed_tree.h"
#include "ui/tree_locator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace ui {

int PayerPanel::locateIndex() const {
    // locator_ is set only by buildPayerPanel, so calling this before it dereferences a null
    // pointer.
    return locator_->locateIndex();
}

PayerPanelParts PayerPanel::buildPayerPanel(QWidget& screen, const PayerPanelDesign& design,
                                            std::function<void()> officeClick, std::function<void(Node*)> nodeClick) {
    PayerPanelParts parts;
    Picture5 = makeControl<QWidget>(&screen, QStringLiteral("Picture5"));
    parts.title = makeControl<QLabel>(Picture5, QStringLiteral("Label1(9)"));
    parts.title->setText(design.title);
    parts.title->setFont(QFont(QStringLiteral("微软雅黑"), 12, QFont::Bold));
    parts.title->setStyleSheet(QStringLiteral("color: #800000"));
    placeTwips(parts.title, 240, 120, 4000, 360);

    Picture1 = makeControl<QWidget>(&screen, QStringLiteral("Picture1"));
    Frame1 = makeControl<QGroupBox>(Picture1, QStringLiteral("Frame1"));
    Frame1->setTitle(QStringLiteral("选择管理处"));
    placeTwips(Frame1, 60, 0, 5445, 735);
    const QString office = QStringLiteral("管理处");
    // A design with no caption name gets an unnamed caption from makeCaption; otherwise the
    // caption is a label under that name, 300 twips high.
    parts.officeCaption = design.officeCaptionName.isEmpty()
                              ? makeCaption(Frame1, office, 120, 330, 700)
                              : makeControl<QLabel>(Frame1, design.officeCaptionName, office, 120, 330, 700, 300);
    Combo1 = makeControlAt<QComboBox>(Frame1, QStringLiteral("Combo1"), 840, 300, 4440, 330);
    parts.prompt =
        makeControl<QLabel>(Picture1, QStringLiteral("Label1(3)"), QStringLiteral("选择业户"), 120, 810, 1800, 300);
    parts.kindLabel =
        makeControl<QLabel>(Picture1, design.kindLabelName, QStringLiteral("物业性质"), 3600, 810, 1800, 300);
    TreeView1 = makeControlAt<KeyedTree>(Picture1, QStringLiteral("TreeView1"), 60, 1140, 5445, 4000);

    const QRect& bar = design.locateBar;
    Picture9 =
        makeControlAt<QWidget>(Picture1, QStringLiteral("Picture9"), bar.x(), bar.y(), bar.width(), bar.height());
    const LocateBarControl& label = design.locateLabel;
    parts.locateLabel = makeControl<QLabel>(Picture9, label.name, label.text, label.left, 90, label.width, 300);
    Text2 = makeControlAt<QLineEdit>(Picture9, QStringLiteral("Text2"), design.locateTextLeft, 60, 3240, 330);
    const LocateBarControl& button = design.locateButton;
    parts.locateButton = makeControlAt<QPushButton>(Picture9, button.name, button.left, 45, button.width, 360);

    locator_ = new TreeLocator(*TreeView1, *Text2, *parts.locateButton, nodeClick, design.focusBackToText);
    // The combo box's activated index is dropped; officeClick is moved into the lambda.
    QObject::connect(Combo1, &QComboBox::activated, &screen, [officeClick = std::move(officeClick)] { officeClick(); });
    QObject::connect(TreeView1, &KeyedTree::NodeClick, &screen, std::move(nodeClick));
    return parts;
}

int PayerPanel::dockPayerPanel(int width, int height, int statusHeight) {
    const int strip = twips(570);
    Picture5->setGeometry(0, 0, width, strip);
    // The panel takes the height left below the strip and above the status bar, clamped at zero.
    // For example, with a strip of 38 pixels, a height of 600 and a status bar of 22, the panel is
    // 540 pixels high.
    Picture1->setGeometry(0, strip, twips(5565), std::max(0, height - strip - statusHeight));
    return strip;
}

} // namespace ui
