#pragma once

#include <QString>

class QWidget;

namespace ui {

// The run-time error box of the list loaders: "错误码: " number " 错误描述: " description, information
// icon, title "系统提示". The receipt-type loaders pass "错误号: " as the prefix.
void ShowErrorBox(int number, const QString& description, const QString& prefix = QStringLiteral("错误码: "));

// Maximises a child screen; screens call it each time they become the active child window.
void MaximiseOnActivate(QWidget& screen);

} // namespace ui
