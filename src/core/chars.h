#pragma once

#include <QStringView>

#include <cstring>

namespace core {

// Copies the characters to `to` and returns the end. For the few characters of a key or a label this
// moves eight bytes at a time in registers: the library's memmove, built for long copies, spent more
// time on each of these short calls than the copy itself (tens of thousands of them make a tree).
inline char16_t* copyChars(char16_t* to, QStringView from) {
    const char16_t* p = from.utf16();
    const qsizetype n = from.size();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, sizeof w);
        std::memcpy(to + i, &w, sizeof w);
    }
    for (; i < n; ++i)
        to[i] = p[i];
    return to + n;
}

} // namespace core
