#pragma once

class QLabel;
class QLineEdit;

namespace ui {

// Our fallback font runs wider than the design font, so a text that filled its control on the design can
// be cut short here. These keep a control's whole text in view: where its text is wider than the control,
// the control widens into the free room beside it (up to the next control on its right, or its
// container's edge); a label that still does not fit wraps and grows downwards into free room. The
// control returns to its own size when a shorter text comes, and follows the size its screen gives it.
// Both are set on every label and text box made with makeControl and makeCaption.
void fitText(QLabel& label);

// A text box fits the texts the program puts in, and shows the start of one that still does not fit, as
// the design platform did (Qt would show its end); what the operator types leaves it alone.
void fitText(QLineEdit& box);

} // namespace ui
