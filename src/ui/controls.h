#pragma once

#include "ui/busy.h"

#include <QFrame>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace ui {

// A control of a screen's design: created on its parent, named as on the design, with its caption (for
// controls that have one) and its place in twips.
template <class W>
W* control(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width, int height) {
    auto* w = new W(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(caption); })
        if (!caption.isEmpty())
            w->setText(caption);
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return w;
}

// A floating panel of a screen: raised border and its own background, hidden until it is opened.
inline void floatingPanel(QFrame& panel) {
    panel.setFrameShape(QFrame::Panel);
    panel.setFrameShadow(QFrame::Raised);
    panel.setAutoFillBackground(true);
    panel.hide();
}

// The close picture at the top right of a floating panel.
inline QToolButton* closePicture(QWidget* panel, const QString& name, int left) {
    auto* b = control<QToolButton>(panel, name, QStringLiteral("×"), left, 45, 300, 300);
    b->setAutoRaise(true);
    return b;
}

} // namespace ui
