#pragma once

// The invoicing context and invoice form the tax-control tests send: one seller, one buyer and lines of
// penalty items. Each test names the server, key and lines its texts depend on.

#include "core/money.h"
#include "invoicing/invoicing_context.h"

#include <QString>

#include <vector>

namespace taxsamples {

struct ServerSample {
    QString host;
    QString port;
    QString keyId;
    QString keyPassword;
    QString keySerialNo;
    QString requestSerial;
};

// The context of the sample seller on the given server and key.
inline invoicing::InvoicingContext context(const ServerSample &s) {
    invoicing::InvoicingContext ctx;
    ctx.ServerHost = s.host;
    ctx.ServerPort = s.port;
    ctx.KeyId = s.keyId;
    ctx.KeyPassword = s.keyPassword;
    ctx.KeySerialNo = s.keySerialNo;
    ctx.RequestSerial = s.requestSerial;
    ctx.SellerTaxId = QStringLiteral("91110000MA01");
    ctx.SellerName = QStringLiteral("示例物业服务有限公司");
    ctx.SellerAddressPhone = QStringLiteral("北京市朝阳区 010-12345678");
    ctx.SellerBankAccount = QStringLiteral("工商银行 0200001234");
    return ctx;
}

// One penalty at 100.00 with 6 % tax.
inline invoicing::InvoiceForm::ItemRow penaltyLine() {
    return {QStringLiteral("违约金"), QString(),
            QStringLiteral("次"),     QStringLiteral("1"),
            QStringLiteral("100.00"), QStringLiteral("100.00"),
            QStringLiteral("0.06"),   QStringLiteral("6.00"),
            QStringLiteral("3040502")};
}

struct FormSample {
    QString remark;            // Text1(7)
    QString buyerAddressPhone; // MSFlexGrid1 row 2
    std::vector<invoicing::InvoiceForm::ItemRow> lines = {penaltyLine()};
};

// A positive special VAT invoice to the sample buyer, with the totals row and the total with tax
// summed from the lines.
inline invoicing::InvoiceForm form(const FormSample &s) {
    invoicing::InvoiceForm form;
    form.Text1[0] = QStringLiteral("增值税专用发票");
    form.Text1[4] = QStringLiteral("张三");
    form.Text1[6] = QStringLiteral("李四");
    form.Text1[7] = s.remark;
    form.Text1[9] = QStringLiteral("正数票开具");
    form.MSFlexGrid1 = {QStringLiteral("甲&乙公司"), QStringLiteral("91110105X"), s.buyerAddressPhone,
                        QStringLiteral("建设银行 1100")};
    core::Money amount, tax;
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        form.MSFlexGrid2[i + 1] = s.lines[i];
        amount += core::Money::parse(s.lines[i][5]);
        tax += core::Money::parse(s.lines[i][7]);
    }
    form.MSFlexGrid2[9][0] = QStringLiteral("合计");
    form.MSFlexGrid2[9][5] = amount.toText2();
    form.MSFlexGrid2[9][7] = tax.toText2();
    form.Text1[8] = (amount + tax).toText2();
    return form;
}

} // namespace taxsamples
