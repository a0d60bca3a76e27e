// The two writers of the invoicing-item settings screen: the save of the office's own rows and the apply
// to other offices. The screen keeps both out of the operator's reach; they are built whole all the same.

#include "settings/invoicing_item_screen.h"

#include "data/connection.h"
#include "data/shared_loaders.h"
#include "data/sql.h"
#include "ui/busy.h"
#include "ui/controls.h"
#include "ui/flex_grid.h"
#include "ui/host.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

void inform(const QString& text) { ui::msgBox(text); }

} // namespace

void frm开票项目设置::buildApplyPanel() {
    Picture1 = ui::makeControlAt<QFrame>(this, QStringLiteral("Picture1"), 3945, 3060, 4485, 3015);
    ui::floatingPanel(*Picture1);
    Label1[1] = ui::makeControl<QLabel>(Picture1, QStringLiteral("Label1(1)"), QStringLiteral("应用到其他项目"), 120,
                                        90, 3000, 300);
    Label1[2] = ui::makeControl<QLabel>(Picture1, QStringLiteral("Label1(2)"), QStringLiteral("请选择应用到的项目"),
                                        120, 450, 3000, 300);
    List1 = ui::makeControlAt<QListWidget>(Picture1, QStringLiteral("List1"), 120, 780, 4245, 1620);
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    Command4 = ui::makeControl<QPushButton>(Picture1, QStringLiteral("Command4"), QStringLiteral("应用"), 3165, 2490,
                                            1200, 390);
    Image1 = ui::closePicture(Picture1, QStringLiteral("Image1"), 4110);
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Image1, &QToolButton::clicked, this, [this] { Image1_Click(); });
}

settings::TaxSettingEntry frm开票项目设置::entryOfRow(int row) const {
    const auto cell = [&](int c) { return MSFlexGrid1->TextMatrix(row, c); };
    settings::TaxSettingEntry e;
    e.Id = cell(cId).toLongLong();
    e.ChargeItemCode = cell(cItem).section(u' ', 0, 0);
    e.TaxAccountCode = cell(cTaxAccount).section(u' ', 0, 0);
    e.TaxItemCode = cell(cTaxItemCode);
    e.TaxItemName = cell(cTaxItemName);
    e.TaxRate = cell(cTaxRate);
    return e;
}

int frm开票项目设置::rowWithBadRate(const std::vector<int>& rows) const {
    for (int r : rows)
        if (!settings::taxRateValue(MSFlexGrid1->TextMatrix(r, cTaxRate)))
            return r;
    return 0;
}

void frm开票项目设置::Command1_Click() {
    // A row is stored whole or not at all: code, name and rate together.
    std::vector<int> rows;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        int filled = 0;
        for (int c = cTaxItemCode; c <= cTaxRate; ++c)
            filled += MSFlexGrid1->TextMatrix(r, c).isEmpty() ? 0 : 1;
        if (filled != 0 && filled != 3) {
            inform(QStringLiteral("第%1行，数据不完整，请核对").arg(r));
            return;
        }
        if (!MSFlexGrid1->TextMatrix(r, cTaxItemCode).isEmpty())
            rows.push_back(r);
    }
    // A rate pasted into the cell must still be a number before it goes into a number column.
    if (const int bad = rowWithBadRate(rows)) {
        inform(QStringLiteral("第%1行，税率不是有效的数字，请核对").arg(bad));
        return;
    }
    if (rows.empty())
        return;
    std::vector<settings::TaxSettingEntry> entries;
    for (int r : rows)
        entries.push_back(entryOfRow(r));

    ui::BusyPointer busy;
    data::ReopenInPlace();
    settings::TaxSettingsSave saved;
    try {
        saved = settings::saveOfficeTaxSettings(officeCode(), entries, loaded_);
    } catch (const data::DbError& e) {
        // Nothing was stored: the grid keeps the operator's entries for another try.
        dbError(QStringLiteral("开票项目设置保存失败，未做任何改动！\r\n错误描述：%1").arg(e.text()));
        return;
    }
    if (saved.outcome == settings::TaxSettingsSave::AlreadySet)
        inform(QStringLiteral("收费项目%1在本管理处已有开票设置（由其他操作员保存），一个项目只能有一个设置，本次保存未做任何改动。\r\n"
                              "已重新读取本管理处的设置，请核对后再保存。")
                   .arg(itemTexts(saved.itemCodes)));
    else if (saved.outcome == settings::TaxSettingsSave::Changed)
        inform(QStringLiteral("收费项目%1的开票设置在您打开后已被其他操作员修改或删除，本次保存未做任何改动。\r\n"
                              "已重新读取本管理处的设置，请核对后再保存。")
                   .arg(itemTexts(saved.itemCodes)));
    // Saved or refused, the grid now shows what the office holds.
    Combo1_Click();
}

QString frm开票项目设置::itemTexts(const QStringList& codes) const {
    QString text;
    for (const QString& code : codes) {
        QString shown = code;
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
            if (MSFlexGrid1->TextMatrix(r, cItem).section(u' ', 0, 0) == code)
                shown = MSFlexGrid1->TextMatrix(r, cItem).trimmed();
        text += QStringLiteral("【%1】").arg(shown);
    }
    return text;
}

void frm开票项目设置::Command4_Click() {
    QStringList targets;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->isSelected())
            targets << List1->item(i)->text();
    if (targets.isEmpty()) {
        inform(QStringLiteral("您没有选择要应用的项目，请选择项目后再应用"));
        return;
    }
    if (ui::msgBox(QStringLiteral("一旦应用到所选项目，将会覆盖所选项目原有设置\r\n是否要继续应用？"), ui::Buttons::YesNo) !=
        ui::Answer::Yes)
        return;

    // Only the rows stored for this office are copied, with what the grid shows of them.
    std::vector<int> rows;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (!MSFlexGrid1->TextMatrix(r, cId).isEmpty())
            rows.push_back(r);
    if (const int bad = rowWithBadRate(rows)) {
        inform(QStringLiteral("第%1行，税率不是有效的数字，请核对").arg(bad));
        return;
    }
    std::vector<settings::TaxSettingEntry> entries;
    for (int r : rows)
        entries.push_back(entryOfRow(r));

    if (!entries.empty()) {
        ui::BusyPointer busy;
        QStringList done;
        for (const QString& target : targets) {
            // One transaction per office: a failure leaves that office as it was, and the offices done
            // before it keep their new rows.
            try {
                settings::replaceOfficeTaxSettings(data::officeCodeOf(target), entries);
            } catch (const data::DbError& e) {
                QString text = QStringLiteral("应用到项目“%1”失败，该项目的设置未做改动！\r\n错误描述：%2").arg(target, e.text());
                if (!done.isEmpty())
                    text += QStringLiteral("\r\n已应用的项目：%1").arg(done.join(QStringLiteral("、")));
                dbError(text);
                return;
            }
            done << target;
        }
    }
    inform(QStringLiteral("应用到其他项目完成！"));
    Picture1->hide();
    MSFlexGrid1->setEnabled(true);
}

void frm开票项目设置::Image1_Click() {
    Picture1->hide();
    MSFlexGrid1->setEnabled(true);
}
