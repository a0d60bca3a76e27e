#pragma once

// Driving the payer panel that several screens share (office list Combo1, payer tree TreeView1) as an
// operator does: choose an office by its code, click a node by its key.

#include "ui/keyed_tree.h"

#include <QComboBox>
#include <QString>
#include <QTest>

namespace testsupport {

template <class Screen>
void chooseOffice(Screen& s, const QString& code) {
    for (int i = 0; i < s.Combo1->count(); ++i)
        if (s.Combo1->itemText(i).section(u' ', 0, 0) == code)
            s.Combo1->setCurrentIndex(i);
    s.Combo1_Click();
}

// Selects the node and runs the screen's node click for it; fails the test when no node has the key.
template <class Screen>
void clickNode(Screen& s, const QString& key) {
    ui::Node* n = s.TreeView1->node(key);
    QVERIFY2(n, qPrintable(key));
    s.TreeView1->setSelectedItem(n);
    s.TreeView1_NodeClick(n);
}

} // namespace testsupport
