/*
 * Holds the run's login state in function-local statics, each made on first call and returned by
 * reference, so every caller shares one LoginContext, one all-offices flag and one command line.
 */
#include "data/login_context.h"

namespace data {

void LoginContext::assign(const QStringList& f) {
    QString* fieldRefs[] = {&CurrentUserCode,         &CurrentUserName,         &CurrentDeptCode, &CurrentDeptName,
                        &CurrentPostCode,         &CurrentPostName,         &CurrentDeptCategoryCode,
                        &CurrentDeptCategoryName, &CurrentPostCategoryCode, &CurrentPostCategoryName};
    // All ten fields are written every time, so a shorter list empties the rest instead of leaving
    // earlier values in them.
    for (int i = 0; i < 10; ++i)
        *fieldRefs[i] = i < f.size() ? f[i] : QString();
}

QStringList LoginContext::fields() const {
    return {CurrentUserCode,         CurrentUserName,         CurrentDeptCode, CurrentDeptName,
            CurrentPostCode,         CurrentPostName,         CurrentDeptCategoryCode,
            CurrentDeptCategoryName, CurrentPostCategoryCode, CurrentPostCategoryName};
}

LoginContext& login() {
    static LoginContext c;
    return c;
}

bool& ProjectAuditRight() {
    static bool r = false;
    return r;
}

QString& LaunchCommandLine() {
    static QString s;
    return s;
}

} // namespace data
