#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace ui {

// The free text every control and screen carries for its own use. Results pass between screens through
// it: the caller empties the tag of its result control, shows the called screen, and reads the tag back.
inline QString tagOf(const QObject& o) { return o.property("Tag").toString(); }
inline void setTag(QObject& o, const QString& text) { o.setProperty("Tag", text); }

} // namespace ui
