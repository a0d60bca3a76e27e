#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace core::gbk {

// Code page 936. Encoding refuses text that GBK cannot hold instead of writing "?" in its place.
std::optional<QByteArray> encode(QStringView text);
bool canEncode(QStringView text);
// The first character GBK cannot hold, or an empty text when all can be encoded.
QString firstUnencodable(QStringView text);
// Decoding never fails; undecodable bytes become U+FFFD.
QString decode(QByteArrayView bytes);

// Whether code page 936 holds the character `c` as the bytes `code`: they are the code page's own bytes for
// it, or the code page has no place of its own for `c` and `code` is one of the two-byte codes it leaves to
// user-defined characters and to characters it did not yet name, which Windows reads as private-use
// characters. GB18030 has since given some of those codes their standard characters (A8BC "ḿ", FE56 "㑇");
// the code page then holds such a character there under its private-use name. "€" is held as 80 only.
bool holdsAs(char32_t c, QByteArrayView code);

} // namespace core::gbk
