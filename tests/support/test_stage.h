#pragma once

#include "core/clock.h"
#include "support/scripted_host.h"
#include "support/test_db.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace testsupport {

// What a test function runs on, set up in init() and taken down in cleanup(): a fresh test database and,
// for a screen, the scripted operator with 张开票 logged in and, where the test fixes it, the day. A test
// class derives from it beside QObject, so its functions reach db, host and clock by these names.
class TestStage {
protected:
    std::unique_ptr<core::FixedClock> clock; // only where a test fixes "now"
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedHost> host; // only on a screen's stage

    // A fresh database and nothing else.
    void openDbStage();
    // The stage of a screen test: "now" fixed when `now` is valid, a fresh database, the scripted host,
    // and 张开票 (e1, department D1 一部, as 收费员 on `post`) logged in without the right to every office.
    void openScreenStage(const QString& post, const QDateTime& now = {});
    // Clears any statement hook a test left and drops the stage; then fails the test when the operator
    // was shown a message nobody expected, or an expected one never came.
    void closeStage();
};

} // namespace testsupport
