#pragma once

#include "ui/control_array.h"

#include <QFrame>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace ui {

// A floating panel of a screen: raised border and its own background, hidden until it is opened.
inline void floatingPanel(QFrame& panel) {
    panel.setFrameShape(QFrame::Panel);
    panel.setFrameShadow(QFrame::Raised);
    panel.setAutoFillBackground(true);
    panel.hide();
}

// The close picture at the top right of a floating panel.
inline QToolButton* closePicture(QWidget* panel, const QString& name, int left) {
    auto* b = makeControl<QToolButton>(panel, name, QStringLiteral("×"), left, 45, 300, 300);
    b->setAutoRaise(true);
    return b;
}

} // namespace ui
