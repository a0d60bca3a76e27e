/*
 * Reads the office, staff, payment-method and deposit-item lists and fills the screens' lists and
 * status bar with them. The query functions return plain rows and let DbError pass. The screen
 * routines built on them mostly catch it and show an error box; LoadDepositItemCodes lets it pass.
 * SelectManagementOffice reads the choice from a list that LoadManagementOffices has filled. It
 * then switches the labels and builds the household or contract tree, running the screen's own
 * hooks before and after.
 */
#include "data/shared_loaders.h"

#include "data/dialect.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "ui/host.h"
#include "ui/keyed_tree.h"
#include "ui/screen_routines.h"
#include "ui/status_panels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QSqlRecord>
#include <QTime>

namespace data {

std::vector<OfficeRow> managementOffices(bool allOffices, const QString& deptCode) {
    QString sql = QStringLiteral("SELECT GYD_DH, GYD_Name, 商用物业 FROM 设置管理处"
                                 " WHERE 商用物业 IN (0, 1, 2) AND 终止日期 IS NULL");
    QVariantList params;
    if (!allOffices) {
        sql += QStringLiteral(" AND 对应部门代号 = ?");
        params << deptCode;
    }
    // Ordering by the code's length first puts a code such as "9" before "10", which plain text
    // order would put after it.
    sql += QStringLiteral(" ORDER BY %1, GYD_DH").arg(dialect::len(QStringLiteral("GYD_DH")));
    return selectAs<OfficeRow>(sql, params, [](const QSqlRecord& r) {
        return OfficeRow{r.value(0).toString(), r.value(1).toString(), r.value(2).toInt()};
    });
}

QStringList departmentStaffNames(const QString& deptCode) {
    QStringList names;
    // A staff member holding several posts in the department is listed once for each of them.
    for (const QSqlRecord& r : select(QStringLiteral("SELECT e.姓名 FROM 岗位信息new p INNER JOIN 员工档案 e ON e.工号 = p.工号"
                                                     " WHERE p.职能部门代号 = ? ORDER BY p.岗位代号"),
                                      {deptCode}))
        names << r.value(0).toString();
    return names;
}

std::vector<PaymentMethodRow> paymentMethods() {
    return selectAs<PaymentMethodRow>(QStringLiteral("SELECT ID, 收款方式 FROM 收款方式列表"), {}, [](const QSqlRecord& r) {
        return PaymentMethodRow{r.value(0).toLongLong(), r.value(1).toString()};
    });
}

std::vector<DepositItemRow> depositItems() {
    return selectAs<DepositItemRow>(QStringLiteral("SELECT DH, XM FROM SETUPSFXM WHERE 收费类别 = ? ORDER BY DH"),
                                    {QStringLiteral("押金")}, [](const QSqlRecord& r) {
                                        return DepositItemRow{r.value(0).toString(), r.value(1).toString()};
                                    });
}

QStringList depositItemCodes() {
    QStringList codes;
    for (const DepositItemRow& item : depositItems())
        codes << item.code;
    return codes;
}

void ShowLoginStatus(ui::StatusPanels& bar, int datePanel) {
    const LoginContext& l = login();
    QStringList texts{QStringLiteral("操作员"), l.CurrentUserName, QStringLiteral("部门"), l.CurrentDeptName,
                      QStringLiteral("岗位"),   l.CurrentPostName};
    // Pads with empty texts so the panels between the post and the date are cleared. With
    // datePanel 8, six texts grow to seven: panels 1–7 get text, the date goes in 8 and the time
    // in 9.
    while (texts.size() < datePanel - 1)
        texts << QString();
    for (int i = 0; i < texts.size(); ++i)
        bar.setPanelText(i + 1, texts[i]);
    bar.setDatePanel(datePanel);
    bar.setTimePanel(datePanel + 1);
    bar.refreshClock();
}

void LoadManagementOffices(QComboBox& combo) {
    try {
        const std::vector<OfficeRow> rows = managementOffices(ProjectAuditRight(), login().CurrentDeptCode);
        combo.clear();
        for (const OfficeRow& o : rows)
            combo.addItem(o.code + u' ' + o.name, o.kind);
        // Nothing is chosen until the operator picks an office, so SelectManagementOffice returns
        // nullopt meanwhile.
        combo.setCurrentIndex(-1);
    } catch (const DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
}

// A text without a blank is taken whole as the code.
QString officeCodeOf(const QString& itemText) { return itemText.section(u' ', 0, 0); }

std::optional<OfficeChoice> SelectManagementOffice(const OfficeChoiceTargets& t) {
    if (!t.combo || t.combo->currentIndex() < 0 || t.combo->currentText().isEmpty())
        return std::nullopt;
    OfficeChoice choice;
    choice.index = t.combo->currentIndex();
    choice.code = officeCodeOf(t.combo->currentText());
    // Only 商用物业 1 counts as commercial; 0 and 2 both get the residential tree.
    choice.commercial = t.combo->currentData().toInt() == 1;
    if (t.beforeTree)
        t.beforeTree(choice);
    if (t.letEventsRun) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The list may have changed meanwhile; the office chosen now is the one to show.
        if (t.combo->currentIndex() < 0)
            return std::nullopt;
        // The index, code and kind are read again, as the list may have changed while events ran.
        choice.index = t.combo->currentIndex();
        choice.code = officeCodeOf(t.combo->currentText());
        choice.commercial = t.combo->currentData().toInt() == 1;
    }
    if (t.promptLabel)
        t.promptLabel->setText(choice.commercial ? t.commercialPrompt : t.residentialPrompt);
    if (t.kindLabel)
        t.kindLabel->setText(choice.commercial ? QStringLiteral("商用物业") : QStringLiteral("住宅物业"));
    if (t.tree) {
        // Commercial offices show contracts, which also depend on the current user's code;
        // residential offices show households.
        if (choice.commercial)
            LoadCommercialContractTree(*t.tree, choice.index, choice.code, login().CurrentUserCode, t.treeOptions);
        else
            LoadResidentialTree(*t.tree, choice.index, choice.code, t.treeOptions);
    }
    // The kind label is made visible only once the tree has been built.
    if (t.kindLabel)
        t.kindLabel->setVisible(true);
    if (t.afterTree)
        t.afterTree(choice);
    return choice;
}

void LoadIssuerPayeeLists(QComboBox& issuer, QComboBox& payee, bool emptyFirst) {
    try {
        const QStringList names = departmentStaffNames(login().CurrentDeptCode);
        if (emptyFirst) {
            issuer.clear();
            payee.clear();
        }
        issuer.addItems(names);
        payee.addItems(names);
        // Names are compared trimmed, so padded values still match. The first match is taken; with
        // no match both lists end with no item chosen (index -1).
        const QString me = login().CurrentUserName.trimmed();
        int found = -1;
        for (int i = 0; i < issuer.count() && found < 0; ++i)
            if (issuer.itemText(i).trimmed() == me)
                found = i;
        issuer.setCurrentIndex(found);
        payee.setCurrentIndex(found);
    } catch (const DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
    }
}

bool LoadPaymentMethods(QComboBox& combo) {
    try {
        const std::vector<PaymentMethodRow> rows = paymentMethods();
        combo.clear();
        int cash = -1;  // with several "现金" items the last one stays chosen
        for (const PaymentMethodRow& m : rows) {
            combo.addItem(m.name, qlonglong(m.id));
            if (m.name == QStringLiteral("现金"))
                cash = combo.count() - 1;
        }
        // With no "现金" item, index -1 leaves the list with nothing chosen.
        combo.setCurrentIndex(cash);
        return true;
    } catch (const DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
        return false;
    }
}

QStringList LoadDepositItemCodes() { return depositItemCodes(); }

bool RequireDepositItems() {
    bool any = false;
    try {
        // Only whether any deposit item exists is asked; one row is enough to let the screen open.
        any = selectFirst(QStringLiteral("SELECT DH FROM SETUPSFXM WHERE 收费类别 = ?"), {QStringLiteral("押金")}).has_value();
    } catch (const DbError& e) {
        ui::ShowErrorBox(e.number(), e.text());
        return false;
    }
    if (!any)
        ui::msgBox(QStringLiteral("系统未设置押金收费项目，请先去设置押金收费项目！"), ui::Buttons::Ok, ui::Icon::Information,
                   QStringLiteral("系统提示"));
    return any;
}

} // namespace data
