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

} // namespace core::gbk
