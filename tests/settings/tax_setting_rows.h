#pragma once

#include "data/sql.h"

#include <QSqlRecord>
#include <QStringList>

namespace taxsettingrows {

// The office's rows of 税控盘收费项目设置 as "DH|SKDH|SKXM|税率|应税科目", nulls as "null", in DH order.
inline QStringList officeRows(const QString& office) {
    QStringList rows;
    for (const QSqlRecord& r : data::select(
             "SELECT DH, SKDH, SKXM, 税率, 应税科目 FROM 税控盘收费项目设置 WHERE 管理处 = ? ORDER BY DH", {office})) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            cells << (r.isNull(i) ? QStringLiteral("null") : r.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace taxsettingrows
