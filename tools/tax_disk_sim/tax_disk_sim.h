#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A stand-in for the tax-disk software: it watches the export directory, checks each export file,
// issues the next number of its paper roll, writes "<Djh>_开票结果.txt" into the write-back directory and
// moves the export into the backup directory. It runs on a thread of its own beside the program (tests)
// or as a small program of its own (the demo). Faults can be injected one export at a time.
namespace taxdisk {

enum class Injection {
    None,
    NoResult,       // the export is taken and nothing is written back
    CountZero,      // the result says 0 invoices printed
    OtherDjh,       // the result file is named for another document number
    StrayTxt,       // a text file that is not a result appears instead of the result
    MalformedLine,  // the result's line lacks the pieces that are read
    LateResult,     // the result comes only after the configured delay
};

struct Directories {
    QString exportDir;
    QString writeBackDir;
    QString backupDir;
};

struct Config {
    Directories dirs;
    QString invoiceCode = QStringLiteral("3100193130");  // the roll's invoice code
    qint64 nextNumber = 1;                               // the next paper invoice of the roll
    int numberWidth = 8;                                 // numbers are zero-filled to this width
    std::chrono::milliseconds poll{50};
    std::chrono::milliseconds lateDelay{3000};
};

// What the simulator made of one export.
struct Handled {
    QString fileName;
    QString documentNo;  // Djh as read from the file (empty when unreadable)
    QString problem;     // why the export was refused; empty when it was accepted
    QString invoiceNo;   // the number issued; empty when none
    Injection injection = Injection::None;
};

// Checks an export file: the declaration, CR LF line ends, GBK, one invoice (Zsl 1), Djh equal to the
// file's name and a goods code of digits on every line. Returns the document number or the problem.
struct ExportCheck {
    QString documentNo;
    QString problem;
};
ExportCheck CheckExport(const QByteArray& bytes, const QString& fileBaseName);

// The result line: "开票结果：<Djh>：<count>，<code>，<number>".
QString ResultLine(const QString& documentNo, int count, const QString& code, const QString& number);

class Simulator {
public:
    explicit Simulator(const Config& config);
    ~Simulator();  // stops the thread
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void start();
    void stop();

    // The next exports get these faults, one each, in order; `Injection::None` in between keeps one
    // export normal.
    void inject(Injection injection);
    // Every export from now on gets this fault (None: none); a queued one goes first.
    void setStandingInjection(Injection injection);
    void setDirectories(const Directories& dirs);

    // One look at the export directory, as the thread does it; for a test that drives the simulator itself.
    void scanOnce();

    std::vector<Handled> handled() const;
    qint64 nextNumber() const;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        QString path;
        QByteArray bytes;
    };
    void run();
    void handle(const QString& path, const QString& fileName);
    void writeDue();
    Injection takeInjection();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Config config_;
    std::deque<Injection> queued_;
    Injection standing_ = Injection::None;
    std::vector<Handled> handled_;
    std::vector<Pending> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

QString InjectionName(Injection injection);
// "none", "no-result", "count-zero", "other-djh", "stray-txt", "malformed", "late"; None for anything else.
Injection InjectionFromName(const QString& name, bool* ok = nullptr);

} // namespace taxdisk
