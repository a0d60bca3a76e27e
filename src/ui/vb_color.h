#pragma once

#include <QColor>
#include <QtGlobal>

namespace ui {

// Colours are written as the original platform wrote them: &HBBGGRR, so &H8080FF is red 255, green 128,
// blue 128. Values with the high bit set (&H80000005 and the like) name system colours; they map to the
// application palette's matching role (window background, window text, button face, highlight, ...).
QColor vbColor(quint32 bgr);

// A few system colours by their platform values.
inline constexpr quint32 vbWindowBackground = 0x80000005u;
inline constexpr quint32 vbWindowText = 0x80000008u;
inline constexpr quint32 vbButtonFace = 0x8000000Fu;
inline constexpr quint32 vbHighlight = 0x8000000Du;
inline constexpr quint32 vbHighlightText = 0x8000000Eu;

} // namespace ui
