#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Races between programs on one database file. A test starts small helper programs
// (tests/helpers/<name>.cpp) that each open the file, say READY and wait for the start, so that they all
// begin at the same moment and collide as often as they can; each then reports its outcomes as lines on
// standard output.
namespace testsupport {

// Test side. Starts `helper` once per racer name with the arguments: database file, name, `further`;
// gives the start once every one is ready and waits for all of them to end. Returns every line they
// wrote. When a helper does not start, answer or end with exit code 0, `failure` says which and how.
// `environment` is the helpers' (the ODBC runs set DEP_TEST_ODBC there).
// A crash point a test sets ends a helper with exit code kCrashExitCode: with `crashed`, such an ending
// is no failure and is counted there; what the helper wrote before is returned all the same. Any other
// ending (a signal, another code) still is one.
constexpr int kCrashExitCode = 9;
QStringList runRacers(const QString& helper, const QString& dbFile, const QStringList& names,
                      const QStringList& further, QString* failure,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      int* crashed = nullptr);

// Helper side. Opens the database file as the shared connection, says READY and returns at the start;
// false, after saying FAILED, when the file cannot be opened.
bool waitForStart(const QString& dbFile);
// One line on standard output, at once.
void say(const QString& line);

// The text a claim of this host names a process by: with `sameRun`, that process as it runs now (the
// start /proc gives it), otherwise a run of that process number that has ended.
QString terminalOf(qint64 pid, bool sameRun);

} // namespace testsupport
