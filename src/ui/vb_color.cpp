/*
 * Turns a colour value in the &HBBGGRR form into a QColor. With the high bit clear, the low three
 * bytes give red, green and blue. With the high bit set, the low byte picks a role in the
 * application palette's active group.
 */
#include "ui/vb_color.h"

#include <QApplication>
#include <QPalette>

namespace ui {

namespace {

// Maps the low byte of a system colour to a palette role; any index not listed here, 0x0F
// included, gives Button.
QPalette::ColorRole systemRole(quint32 index) {
    switch (index) {
    case 0x05: return QPalette::Base;             // window background
    case 0x07:                                    // menu text
    case 0x08: return QPalette::Text;             // window text
    case 0x0D: return QPalette::Highlight;
    case 0x0E: return QPalette::HighlightedText;
    case 0x10: return QPalette::Dark;             // button shadow
    case 0x11: return QPalette::PlaceholderText;  // grey text
    case 0x12: return QPalette::ButtonText;
    case 0x14: return QPalette::Light;            // 3-D highlight
    case 0x15: return QPalette::Shadow;           // 3-D dark shadow
    case 0x16: return QPalette::Midlight;         // 3-D light
    case 0x17: return QPalette::ToolTipText;
    case 0x18: return QPalette::ToolTipBase;
    case 0x0F:                                    // button face
    default: return QPalette::Button;
    }
}

} // namespace

QColor vbColor(quint32 bgr) {
    if (bgr & 0x80000000u)
        return QApplication::palette().color(QPalette::Active, systemRole(bgr & 0xFFu));
    return QColor(int(bgr & 0xFFu), int((bgr >> 8) & 0xFFu), int((bgr >> 16) & 0xFFu));
}

} // namespace ui
