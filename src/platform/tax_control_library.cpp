/*
 * Finds the tax-control library from the user setting and the program folder, then passes one
 * request to its PostAndRecvEx export. The reply is read out of a zero-filled buffer of its own. A
 * library that cannot be loaded becomes TaxLibraryError 53, and a missing export becomes
 * TaxLibraryError 453.
 */
#include "platform/tax_control_library.h"

#include "platform/program_dir.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

using PostAndRecvExFn = int (*)(const char *request, char *reply);

} // namespace

QString TaxControlLibrary::configuredPath() {
    QString name =
        getSetting(QStringLiteral("TaxControl"), QStringLiteral("Library"), QStringLiteral("NISEC_SKSC")).trimmed();
    // A setting saved as blanks trims to empty and falls back to the default name, rather than
    // resolving to the program folder itself.
    if (name.isEmpty())
        name = QStringLiteral("NISEC_SKSC");
    if (QFileInfo(name).isAbsolute())
        return name;
    return programFile(name);
}

TaxControlLibrary::TaxControlLibrary(QString path) : path_(std::move(path)) {}

TaxLibraryReply TaxControlLibrary::postAndRecv(const QByteArray &request) const {
    // Never unloaded: unloading would drop the library's session state between two requests.
    QLibrary lib(path_);
    const QString shown = QDir::toNativeSeparators(path_);
    if (!lib.load())
        throw TaxLibraryError(53, QStringLiteral("文件未找到: %1").arg(shown));
    auto post = reinterpret_cast<PostAndRecvExFn>(lib.resolve("PostAndRecvEx"));
    if (!post)
        throw TaxLibraryError(453, QStringLiteral("找不到 DLL 入口点 PostAndRecvEx 于 %1").arg(shown));

    // Zero-filled, so a library that writes nothing gives an empty reply that is still terminated.
    std::vector<char> buffer(static_cast<size_t>(kReplyBufferBytes), '\0');
    const QByteArray terminated = request; // QByteArray keeps a zero byte after its data
    (void)post(terminated.constData(), buffer.data());

    TaxLibraryReply reply;
    const auto *begin = buffer.data();
    const auto *end = begin + buffer.size();
    // For example, "OK" followed by a zero byte gives bytes "OK" and terminated true. A buffer
    // filled to all 65536 bytes without a zero gives the whole buffer and terminated false.
    const auto *nul = std::find(begin, end, '\0');
    reply.terminated = nul != end;
    reply.bytes = QByteArray(begin, nul - begin);
    return reply;
}

} // namespace platform
