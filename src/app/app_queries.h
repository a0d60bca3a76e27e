#pragma once

#include <QString>

#include <vector>

namespace app::queries {

// True when a member of staff has this login name and password. Throws data::DbError.
bool passwordMatches(const QString& userName, const QString& password);

// One current post of a member of staff, with the columns the login context is filled from.
struct PostRow {
    QString name;              // 员工档案.姓名
    QString deptCategoryCode;  // 职能部门类别.部门类别代号
    QString deptCategoryName;  // 职能部门类别.部门类别名称
    QString postCategoryCode;  // 岗位类别.岗位类别编号
    QString postCategoryName;  // 岗位类别.岗位类别名称
    QString deptCode;          // 职能部门new.职能部门编号
    QString deptName;          // 职能部门new.职能部门名称
    QString postCode;          // 岗位信息new.岗位代号
    QString postName;          // 岗位信息new.岗位名称
    bool isMainPost = false;   // 岗位员工new.主要岗位
};
// The posts a member of staff holds now (neither left the company nor the post), in the order the
// database returns them. Posts whose post, department or category rows are missing are left out.
std::vector<PostRow> currentPosts(const QString& userName);

// True when the post in the department has the special right "项目管理" (every management office).
bool hasProjectAuditRight(const QString& deptCode, const QString& postCode);

// The menu entries the post's granted right groups of this kind set, disabling ones first.
struct MenuRight {
    QString formName;
    bool enabled = false;
};
std::vector<MenuRight> menuRights(const QString& postCode, const QString& memo);

} // namespace app::queries
