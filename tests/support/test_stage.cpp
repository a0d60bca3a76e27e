/*
 * Sets up and takes down the stage each test runs on: a fresh database, and for a screen test also
 * a fixed clock, the scripted host and the logged-in operator.
 */
#include "support/test_stage.h"

#include "data/login_context.h"
#include "data/sql.h"

#include <QTest>

namespace testsupport {

void TestStage::openDbStage() {
    db = std::make_unique<TestDb>();
}

void TestStage::openScreenStage(const QString& post, const QDateTime& now) {
    if (now.isValid())
        clock = std::make_unique<core::FixedClock>(now);
    db = std::make_unique<TestDb>();
    host = std::make_unique<ScriptedHost>();
    data::login().assign({"e1", "张开票", "D1", "一部", post, "收费员"});
    data::ProjectAuditRight() = false;
}

void TestStage::closeStage() {
    data::setStatementHook({});
    const bool clean = !host || host->clean();
    const QString report = host ? host->report() : QString();
    host.reset();
    db.reset();
    clock.reset();
    // The host's verdict and report are read before the stage is dropped, and QVERIFY2 comes last
    // because it returns on failure, which would otherwise skip the resets above.
    QVERIFY2(clean, qPrintable(report));
}

} // namespace testsupport
