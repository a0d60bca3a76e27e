#pragma once

#include <QString>
#include <QStringList>

namespace data {

// Who is working and in which post: ten texts, in the order of the launcher's command line.
struct LoginContext {
    QString CurrentUserCode;
    QString CurrentUserName;
    QString CurrentDeptCode;
    QString CurrentDeptName;
    QString CurrentPostCode;
    QString CurrentPostName;
    QString CurrentDeptCategoryCode;
    QString CurrentDeptCategoryName;
    QString CurrentPostCategoryCode;
    QString CurrentPostCategoryName;

    // The ten fields in order; missing fields of a shorter list are empty, extra ones ignored.
    void assign(const QStringList& fields);
    QStringList fields() const;
};

LoginContext& login();

// The all-offices right, held for the run.
bool& ProjectAuditRight();

// The command line the program was started with; non-empty means the launcher owns the login.
QString& LaunchCommandLine();

} // namespace data
