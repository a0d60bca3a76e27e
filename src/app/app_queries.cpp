/*
 * Holds the SQL lookups for signing in and building menus: the password check, the employee's
 * current posts, the project-audit right and the granted menu forms. Each wraps both the column
 * and its ? placeholder in rtrim, so values differing only in trailing blanks match. Results come
 * from data::selectFirst, used only for whether a row exists, or from data::selectAs, which maps
 * each record's columns by position into a struct.
 */
#include "app/app_queries.h"

#include "data/dialect.h"
#include "data/sql.h"

#include <QSqlRecord>

namespace app::queries {

using data::dialect::rtrim;

// True when any employee row matches both the number and the password; "007 " and "007" compare
// equal.
bool passwordMatches(const QString& userName, const QString& password) {
    // Trailing blanks are ignored on both sides, as SQL Server compares texts.
    const QString sql = QStringLiteral("SELECT 工号 FROM 员工档案 WHERE %1 = %2 AND %3 = %4")
                            .arg(rtrim(QStringLiteral("工号")), rtrim(QStringLiteral("?")),
                                 rtrim(QStringLiteral("帐号密码")), rtrim(QStringLiteral("?")));
    return data::selectFirst(sql, {userName, password}).has_value();
}

// One row per post the employee still holds, skipping staff who have left and posts they have
// left. The mapping reads columns by index, so it must follow the SELECT order; column 9 is the
// main-post flag read as a bool.
std::vector<PostRow> currentPosts(const QString& userName) {
    const QString sql =
        QStringLiteral("SELECT 员工档案.姓名, 职能部门类别.部门类别代号, 职能部门类别.部门类别名称,"
                       " 岗位类别.岗位类别编号, 岗位类别.岗位类别名称, 职能部门new.职能部门编号,"
                       " 职能部门new.职能部门名称, 岗位信息new.岗位代号, 岗位信息new.岗位名称, 岗位员工new.主要岗位"
                       " FROM 岗位员工new"
                       " INNER JOIN 岗位信息new ON 岗位员工new.岗位代号 = 岗位信息new.岗位代号"
                       " INNER JOIN 职能部门new ON 岗位信息new.职能部门代号 = 职能部门new.职能部门编号"
                       " INNER JOIN 岗位类别 ON 岗位信息new.岗位类别代号 = 岗位类别.岗位类别编号"
                       " INNER JOIN 职能部门类别 ON 职能部门new.职能部门类别代号 = 职能部门类别.部门类别代号"
                       " INNER JOIN 员工档案 ON 岗位员工new.员工代号 = 员工档案.工号"
                       " WHERE %1 = %2 AND 员工档案.离职日期 IS NULL AND 岗位员工new.离岗日期 IS NULL")
            .arg(rtrim(QStringLiteral("岗位员工new.员工代号")), rtrim(QStringLiteral("?")));
    return data::selectAs<PostRow>(sql, {userName}, [](const QSqlRecord& r) {
        return PostRow{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                       r.value(3).toString(), r.value(4).toString(), r.value(5).toString(),
                       r.value(6).toString(), r.value(7).toString(), r.value(8).toString(),
                       r.value(9).toBool()};
    });
}

bool hasProjectAuditRight(const QString& deptCode, const QString& postCode) {
    // Only the column of 类型 is trimmed; the fixed text bound to it has no trailing blanks.
    const QString sql = QStringLiteral("SELECT ID FROM 专项审核权限表 WHERE %1 = %2 AND %3 = %4 AND %5 = ?")
                            .arg(rtrim(QStringLiteral("部门代号")), rtrim(QStringLiteral("?")),
                                 rtrim(QStringLiteral("岗位代号")), rtrim(QStringLiteral("?")),
                                 rtrim(QStringLiteral("类型")));
    return data::selectFirst(sql, {deptCode, postCode, QStringLiteral("项目管理")}).has_value();
}

std::vector<MenuRight> menuRights(const QString& postCode, const QString& memo) {
    // Only granted rows (授权 = 1), ordered by Popedom. DISTINCT runs over all six selected columns,
    // so rows with the same form but a different id stay separate, though only FormName and
    // Popedom are kept.
    const QString sql =
        QStringLiteral("SELECT DISTINCT 岗位权限设置.id, 岗位权限设置.组代号, 岗位权限设置.岗位代号, 岗位权限设置.授权,"
                       " GroupPrivilege.FormName, GroupPrivilege.Popedom"
                       " FROM 岗位权限设置 INNER JOIN GroupPrivilege ON 岗位权限设置.组代号 = GroupPrivilege.GroupID"
                       " WHERE 岗位权限设置.授权 = 1 AND %1 = %2 AND %3 = %4"
                       " ORDER BY GroupPrivilege.Popedom")
            .arg(rtrim(QStringLiteral("岗位权限设置.岗位代号")), rtrim(QStringLiteral("?")),
                 rtrim(QStringLiteral("岗位权限设置.Memo")), rtrim(QStringLiteral("?")));
    return data::selectAs<MenuRight>(sql, {postCode, memo}, [](const QSqlRecord& r) {
        return MenuRight{r.value(4).toString(), r.value(5).toBool()};
    });
}

} // namespace app::queries
