#pragma once

#include "invoicing/invoicing_context.h"

#include <QString>

namespace invoicing {

// What the invoicing screen loads and checks when it becomes active. Every message box here has the
// information icon, an OK button and the title "系统提示"; none shows the tax-key password.

// Server and seller values from the first row of 开票服务器及纳税人设置; seller grid column 2 filled.
void LoadServerSettings(InvoicingContext &ctx, InvoiceForm &form);
// The default payee, reviewer and drawer of 开票人配置.ini; a name that is not empty replaces its field.
void LoadDrawerNames(InvoiceForm &form);
// One value of a GBK INI file; a missing file, section or key gives "".
QString ReadIniValue(const QString &file, const QString &section, const QString &key);
// The department's key row (deleted or not): key, seller address and bank, parent department.
bool LoadDepartmentKey(InvoicingContext &ctx, InvoiceForm &form);
// Seller number and name from Halvesk_纳税人信息.ini, for the customer whose parent department asks for it.
void LoadTaxpayerOverride(InvoicingContext &ctx, InvoiceForm &form);
// Request 20001: hands the library the server's address and the key password.
bool SetServerParameters(const InvoicingContext &ctx);
// "获取税控服务器信息失败！" with the key's id (never its password).
QString ServerUnreachableText(const InvoicingContext &ctx);
// The department's key serial number and the one the key reports differ.
QString KeyMismatchText(const InvoicingContext &ctx);
// Requests 20001 and 20002 and the comparison of the key's serial number; sets the three commands.
bool CheckTaxKey(InvoicingContext &ctx, InvoiceForm &form);
// Requests 20001 and 10004; shows the next invoice code and number; sets the three commands.
void QueryNextInvoiceNumber(InvoicingContext &ctx, InvoiceForm &form);

} // namespace invoicing
