#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace platform {

// The tax-control client library or its PostAndRecvEx could not be found. The numbers are the ones
// the suite's runtime reports for a missing library (53) and a missing entry point (453), so that the
// operator's error box reads as it always has.
class TaxLibraryError : public std::runtime_error {
public:
    TaxLibraryError(int number, const QString &description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    int number() const { return number_; }
    const QString &description() const { return description_; }

private:
    int number_;
    QString description_;
};

// What the library left in the reply buffer.
struct TaxLibraryReply {
    QByteArray bytes;       // the buffer's content up to its first zero byte
    bool terminated = true; // false when the whole buffer was written without a zero byte
};

// The tax-control vendor's client library, loaded by name and called through PostAndRecvEx(request,
// reply). The library is not told the reply buffer's size; the vendor writes at most 2000 bytes, but the
// buffer here is far larger so that a misbehaving library cannot write past it, and a reply that fills it
// without a terminator is reported instead of being read beyond its end.
class TaxControlLibrary {
public:
    static constexpr qsizetype kReplyBufferBytes = 64 * 1024;

    // The library named by the setting TaxControl/Library (default "NISEC_SKSC"). A bare name is looked
    // up in the program folder; QLibrary adds the platform's prefix and suffix.
    static QString configuredPath();

    explicit TaxControlLibrary(QString path = configuredPath());
    const QString &path() const { return path_; }

    // Sends a request (already in code page 936; a terminating zero byte is added) and returns the reply.
    // Throws TaxLibraryError when the library or its function cannot be found. The library stays loaded
    // for the rest of the run: it keeps the server parameters of request 20001 in its own memory.
    TaxLibraryReply postAndRecv(const QByteArray &request) const;

private:
    QString path_;
};

} // namespace platform
