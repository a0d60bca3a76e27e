#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace ui {

// Widths of many texts in one font, each exactly what QFontMetrics::horizontalAdvance gives for it, with
// far fewer texts shaped: a text stands for every text that differs from it only in digits the font
// draws alike (same advance, same spacing beside their neighbours), so a column of receipt numbers,
// dates or amounts is shaped a handful of times instead of once per row. Where that cannot be shown
// for a text's characters, the text is measured itself.
class TextWidths {
public:
    explicit TextWidths(const QFont& font);
    ~TextWidths();
    TextWidths(const TextWidths&) = delete;
    TextWidths& operator=(const TextWidths&) = delete;

    int advance(QStringView text);  // pixels

private:
    // Whether a digit beside `c` may be replaced by its stand-in without changing the width.
    bool digitsAlikeBeside(char16_t c);
    int measured();  // of key_

    QFontMetrics metrics_;
    QFontMetricsF exact_;
    std::array<char16_t, 10> standIn_{};  // per digit, the digit measured for it
    bool digitsAlike_ = false;
    // Per character of the basic plane: 0 not yet looked at, 1 digits alike beside it, 2 not.
    std::unique_ptr<std::uint8_t[]> beside_;
    std::unordered_map<std::u16string, int> widths_;
    std::u16string key_;  // the text looked up, reused
};

} // namespace ui
