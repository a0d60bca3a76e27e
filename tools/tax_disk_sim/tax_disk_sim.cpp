/*
 * Simulates the tax-disk software. A worker thread, or a test calling scanOnce, polls the export
 * directory and reads each XML export. It moves the export to the backup directory, checks it with
 * CheckExport, and writes a GBK result line into the write-back directory, issuing the next
 * zero-filled number from Config. Injections come from the queue first, then from the standing
 * setting, and alter or withhold that result. LateResult lines wait in pending_ until writeDue
 * writes them on a later scan. One mutex guards the config, the queue, the handled list and the
 * pending list, and the destructor stops the thread.
 */
#include "tax_disk_sim.h"

#include "core/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace taxdisk {
namespace {

// Compared byte for byte against the start of the raw file, CR LF included, before any decoding.
const QByteArray kDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\" ?>\r\n");
// Appended to a document number to name its result file, e.g. "1041" gives "1041_开票结果.txt".
const QString kResultSuffix = QStringLiteral("_开票结果.txt");

// Written under a temporary name and renamed, as the tax-disk software should: the screen must never
// read half a line.
bool writeWhole(const QString& path, const QString& text) {
    // The CR LF is added here, so each result written this way ends with exactly one line end.
    // Text that GBK cannot encode writes nothing and returns false.
    const std::optional<QByteArray> bytes = core::gbk::encode(text + QStringLiteral("\r\n"));
    if (!bytes)
        return false;
    QSaveFile file(path);
    // commit runs only after a full-length write. A QSaveFile that is not committed discards its
    // temporary file, so the destination is left as it was.
    return file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
}

// Always differs from the input. A number is incremented, e.g. "1041" gives "1042" and "0041"
// gives "42". Anything toLongLong rejects gets an "X" prefix, e.g. "A7" gives "XA7".
QString otherDocumentNo(const QString& documentNo) {
    bool ok = false;
    const qlonglong n = documentNo.toLongLong(&ok);
    return ok ? QString::number(n + 1) : QStringLiteral("X") + documentNo;
}

} // namespace

// The checks run on the raw bytes first, then on the decoded text, and the XML is walked last.
ExportCheck CheckExport(const QByteArray& bytes, const QString& fileBaseName) {
    if (!bytes.startsWith(kDeclaration))
        return {{}, QStringLiteral("文件头不正确")};
    // Equal counts mean every LF is part of a CR LF. For example, 5 LFs with 5 CR LF pairs pass,
    // but 5 LFs with only 4 pairs fail.
    if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n"))
        return {{}, QStringLiteral("换行符不正确")};
    const QString text = core::gbk::decode(bytes);
    // Bytes that do not decode as GBK show up as replacement characters.
    if (text.contains(QChar::ReplacementCharacter))
        return {{}, QStringLiteral("文件编码不是GBK")};

    // The walk keeps the last Zsl and Djh found anywhere and counts Sph elements as lines. It
    // remembers only the first bad goods code, so the message names the earliest bad line.
    QXmlStreamReader xml(text);
    QString zsl;
    QString djh;
    int lines = 0;
    QString problem;
    QString spbm;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == u"Sph") {
                inItem = true;
                // Cleared for each item, so an Sph with no Spbm is judged by an empty code, which
                // fails the digit test.
                spbm.clear();
                ++lines;
            } else if (name == u"Zsl") {
                zsl = xml.readElementText();
            } else if (name == u"Djh") {
                djh = xml.readElementText();
            } else if (name == u"Spbm" && inItem) {
                spbm = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"Sph") {
            inItem = false;
            // The code must be 1 to 19 digits and nothing else, e.g. "1090101" passes while "" and
            // "10901A" fail.
            static const QRegularExpression digits(QStringLiteral("^\\d{1,19}$"));
            if (problem.isEmpty() && !digits.match(spbm).hasMatch())
                problem = QStringLiteral("第%1行商品编码“%2”不正确").arg(lines).arg(spbm);
        }
    }
    // The checks below run in a fixed order, so the message names the first condition that fails.
    // Djh goes back with every refusal so that handle can name the result file.
    if (xml.hasError())
        return {djh, QStringLiteral("XML格式错误：%1").arg(xml.errorString())};
    // A missing Zsl stays empty and fails here, the same as any value other than "1".
    if (zsl != QStringLiteral("1"))
        return {djh, QStringLiteral("发票张数“%1”不正确").arg(zsl)};
    // handle passes the file's completeBaseName, so "1041.xml" must carry Djh 1041.
    if (djh.isEmpty() || djh != fileBaseName)
        return {djh, QStringLiteral("单据号“%1”与文件名“%2”不符").arg(djh, fileBaseName)};
    if (lines == 0)
        return {djh, QStringLiteral("没有商品行")};
    if (!problem.isEmpty())
        return {djh, problem};
    return {djh, {}};
}

// Example: ResultLine("1041", 1, "123", "00000007") gives "开票结果：1041：1，123，00000007".
QString ResultLine(const QString& documentNo, int count, const QString& code, const QString& number) {
    return QStringLiteral("开票结果：%1：%2，%3，%4").arg(documentNo).arg(count).arg(code, number);
}

Simulator::Simulator(const Config& config) : config_(config) {}

Simulator::~Simulator() { stop(); }

// A second start while the thread runs does nothing. stopping_ is reset so that a stopped
// simulator can start again, since stop joined the thread.
void Simulator::start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

// stopping_ is set under the lock so that run's wait predicate sees it. notify_all then ends
// wait_for early instead of waiting out the poll. The join happens outside the lock because run
// needs the mutex to leave its wait.
void Simulator::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// Each handled export consumes one queued entry, front first, through takeInjection.
void Simulator::inject(Injection injection) {
    std::lock_guard lock(mutex_);
    queued_.push_back(injection);
}

void Simulator::setStandingInjection(Injection injection) {
    std::lock_guard lock(mutex_);
    standing_ = injection;
}

// Applies from the next scan, because scanOnce and handle copy the directories under the lock.
void Simulator::setDirectories(const Directories& dirs) {
    std::lock_guard lock(mutex_);
    config_.dirs = dirs;
}

std::vector<Handled> Simulator::handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

qint64 Simulator::nextNumber() const {
    std::lock_guard lock(mutex_);
    return config_.nextNumber;
}

// Called only from handle, with mutex_ already held. When the queue is empty the standing
// injection is returned and is never consumed.
Injection Simulator::takeInjection() {
    if (queued_.empty())
        return standing_;
    const Injection i = queued_.front();
    queued_.pop_front();
    return i;
}

// The lock is dropped around scanOnce because scanOnce, handle and writeDue lock mutex_
// themselves, and std::mutex is not recursive.
void Simulator::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        scanOnce();
        lock.lock();
        wake_.wait_for(lock, config_.poll, [this] { return stopping_; });
    }
}

// The directory is copied under the lock, so the listing and the file I/O run without holding it.
void Simulator::scanOnce() {
    QString exportDir;
    {
        std::lock_guard lock(mutex_);
        exportDir = config_.dirs.exportDir;
    }
    if (!exportDir.isEmpty()) {
        // Listing by name handles exports in name order. The suffix test ignores case, so "A.XML"
        // counts too.
        const QFileInfoList files = QDir(exportDir).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& f : files)
            if (f.suffix().compare(QStringLiteral("xml"), Qt::CaseInsensitive) == 0)
                handle(f.absoluteFilePath(), f.fileName());
    }
    // Due late results are written on every scan, even when no export directory is set.
    writeDue();
}

// The whole file is read before it is moved, so the check still has the bytes after the export is
// gone. An export that cannot be opened stays put and is tried again next scan.
void Simulator::handle(const QString& path, const QString& fileName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();

    // The lock is held for the rest of handle, since nextNumber, the queue, handled_ and pending_
    // all change below.
    std::lock_guard lock(mutex_);
    const Directories dirs = config_.dirs;
    // The export is taken out of the directory first, as the software does, into the backup directory.
    if (!dirs.backupDir.isEmpty() && QDir().mkpath(dirs.backupDir)) {
        const QString backup = QDir(dirs.backupDir).filePath(fileName);
        // Removing an old backup of the same name lets the rename succeed. If the rename still
        // fails, the export is deleted so the next scan does not handle it again.
        QFile::remove(backup);
        if (!QFile::rename(path, backup))
            QFile::remove(path);
    } else {
        QFile::remove(path);
    }

    Handled h;
    h.fileName = fileName;
    const ExportCheck check = CheckExport(bytes, QFileInfo(fileName).completeBaseName());
    h.documentNo = check.documentNo;
    h.problem = check.problem;
    // An injection is consumed even for a refused export, although a refusal writes its refusal
    // line whatever the injection is.
    h.injection = takeInjection();
    // An export without a readable Djh gets a result named after its file's base name instead.
    const QString documentNo = check.documentNo.isEmpty() ? QFileInfo(fileName).completeBaseName() : check.documentNo;
    const QString resultPath = QDir(dirs.writeBackDir).filePath(documentNo + kResultSuffix);

    if (!check.problem.isEmpty()) {
        // A refusal reports count 0, puts the problem in the code field, leaves the number empty
        // and takes no number.
        writeWhole(resultPath, ResultLine(documentNo, 0, check.problem, {}));
        handled_.push_back(h);
        return;
    }
    // Only the cases that call issue() advance the roll. For example, with nextNumber 7 and width
    // 8 it yields "00000007" and leaves 8. NoResult, CountZero, StrayTxt and MalformedLine take no
    // number.
    const auto issue = [&] {
        h.invoiceNo = QStringLiteral("%1").arg(config_.nextNumber++, config_.numberWidth, 10, QLatin1Char('0'));
        return h.invoiceNo;
    };
    switch (h.injection) {
    case Injection::None: writeWhole(resultPath, ResultLine(documentNo, 1, config_.invoiceCode, issue())); break;
    case Injection::NoResult: break;
    case Injection::CountZero: writeWhole(resultPath, ResultLine(documentNo, 0, config_.invoiceCode, {})); break;
    case Injection::OtherDjh: {
        // A number is issued, but the result file and its line name a different document number.
        const QString other = otherDocumentNo(documentNo);
        writeWhole(QDir(dirs.writeBackDir).filePath(other + kResultSuffix),
                   ResultLine(other, 1, config_.invoiceCode, issue()));
        break;
    }
    case Injection::StrayTxt:
        writeWhole(QDir(dirs.writeBackDir).filePath(QStringLiteral("税控盘日志.txt")),
                   QStringLiteral("税控盘软件运行日志：已接收%1").arg(fileName));
        break;
    case Injection::MalformedLine:
        // This line lacks the colon-separated count, code and number that ResultLine writes.
        writeWhole(resultPath, QStringLiteral("开票结果%1，成功").arg(documentNo));
        break;
    case Injection::LateResult: {
        // The number is taken and the line encoded now, so an export handled during the delay gets
        // the following number even though its result lands first. A line that cannot be encoded
        // leaves empty bytes.
        const std::optional<QByteArray> text =
            core::gbk::encode(ResultLine(documentNo, 1, config_.invoiceCode, issue()) + QStringLiteral("\r\n"));
        pending_.push_back({std::chrono::steady_clock::now() + config_.lateDelay, resultPath, text.value_or(QByteArray())});
        break;
    }
    }
    handled_.push_back(h);
}

// Due entries are erased whether or not their write succeeded, so a failed late result is not
// tried again.
void Simulator::writeDue() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        QSaveFile file(it->path);
        if (file.open(QIODevice::WriteOnly) && file.write(it->bytes) == it->bytes.size())
            file.commit();
        it = pending_.erase(it);
    }
}

namespace {
// One table serves both InjectionName and InjectionFromName, so names and values are kept in step.
const std::pair<Injection, const char*> kNames[] = {
    {Injection::None, "none"},           {Injection::NoResult, "no-result"}, {Injection::CountZero, "count-zero"},
    {Injection::OtherDjh, "other-djh"},  {Injection::StrayTxt, "stray-txt"}, {Injection::MalformedLine, "malformed"},
    {Injection::LateResult, "late"},
};
} // namespace

// A value missing from kNames gives an empty string.
QString InjectionName(Injection injection) {
    for (const auto& [i, name] : kNames)
        if (i == injection)
            return QString::fromLatin1(name);
    return {};
}

// Matching is exact and case-sensitive. Both "none" and an unknown name return None, and only ok
// tells them apart.
Injection InjectionFromName(const QString& name, bool* ok) {
    for (const auto& [i, n] : kNames) {
        if (name == QLatin1String(n)) {
            if (ok)
                *ok = true;
            return i;
        }
    }
    if (ok)
        *ok = false;
    return Injection::None;
}

} // namespace taxdisk
