#pragma once

#include <QString>

namespace core {

// An amount text in Chinese capital money words, down to 毫, without a sign: "1234.56" gives
// 壹仟贰佰叁拾肆圆伍角陆分. Zero, an empty text or a text without a leading number give an empty text, and
// so does an amount of 10^15 or more, which the unit table cannot write.
QString AmountToChineseCapitals(const QString& amount);

} // namespace core
