#pragma once

#include "ui/busy.h"
#include "ui/text_fit.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QVector>
#include <QWidget>

#include <algorithm>

#include <array>
#include <cstddef>
#include <type_traits>

namespace ui {

// Labels and text boxes keep their whole text in view (text_fit.h).
template <class W> void fitTextOf(W* w) {
    if constexpr (std::is_base_of_v<QLabel, W>)
        fitText(static_cast<QLabel&>(*w));
    else if constexpr (std::is_base_of_v<QLineEdit, W>)
        fitText(static_cast<QLineEdit&>(*w));
}

// A control created with its design name as its objectName.
template <class W>
W* makeControl(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    fitTextOf(w);
    return w;
}

// Places a control at a position and size given in twips; a negative size counts as 0.
inline void placeTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), std::max(0, twips(width)), std::max(0, twips(height)));
}

// A control created with its design name, placed in twips.
template <class W> W* makeControlAt(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    W* w = makeControl<W>(parent, name);
    placeTwips(w, left, top, width, height);
    return w;
}

// The same with its caption, placed in twips.
template <class W>
W* makeControl(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height) {
    W* w = makeControl<W>(parent, name);
    w->setText(text);
    placeTwips(w, left, top, width, height);
    return w;
}

// The objectName of member i of a control array: "Text6(3)".
inline QString controlArrayName(const QString& name, int index) {
    return name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Creates the members 0 .. N-1 of a control array as children of parent, each named "name(i)".
// Members are indexed as on the design: array[3] is "Text6(3)".
template <class W, std::size_t N>
std::array<W*, N> makeControlArray(QWidget* parent, const QString& name) {
    std::array<W*, N> controls{};
    for (std::size_t i = 0; i < N; ++i) {
        controls[i] = new W(parent);
        controls[i]->setObjectName(controlArrayName(name, int(i)));
        fitTextOf(controls[i]);
    }
    return controls;
}

// The same with the count known only at run time.
template <class W>
QVector<W*> makeControlArray(QWidget* parent, const QString& name, int count) {
    QVector<W*> controls;
    controls.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* w = new W(parent);
        w->setObjectName(controlArrayName(name, i));
        fitTextOf(w);
        controls.append(w);
    }
    return controls;
}

} // namespace ui
