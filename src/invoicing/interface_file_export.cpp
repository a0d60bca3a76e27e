// The interface-file screen's exports: the checks, the export file, the automatic export's wait for the
// tax-disk software and the reading of its result file.
#include "invoicing/interface_file_screen.h"

#include "data/login_context.h"
#include "data/sql.h"
#include "invoicing/interface_file_queries.h"
#include "invoicing/tax_messages.h"
#include "settings/management_offices.h"
#include "settings/office_config_file.h"
#include "ui/flex_grid.h"
#include "ui/host.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

using namespace invoicing;

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kAutomatic = QStringLiteral("自动导入票据信息");
const QString kManual = QStringLiteral("手动导入票据信息");

void plain(const QString& text) { ui::msgBox(text); }

} // namespace


ExportInvoice frm增值税发票打印::exportInvoice() const {
    ExportInvoice invoice;
    invoice.documentNo = DocumentNumber(exportContext.NoPrefix, exportContext.StartNo);
    const auto buyer = [&](int row) { return MSFlexGrid2->TextMatrix(row, 1); };
    invoice.buyer = {buyer(1), buyer(2), buyer(3), buyer(4), buyer(5)};
    invoice.userName = data::login().CurrentUserName;
    invoice.goodsCodeVersion = Text2->text();
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        const auto cell = [&](int c) { return MSFlexGrid1->TextMatrix(r, c); };
        invoice.items.push_back({cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6), cell(7), cell(8)});
    }
    return invoice;
}

bool frm增值税发票打印::readDirectoryFile(bool manual) {
    const QString path = settings::OfficeConfigFilePath(MSFlexGrid2Tag);
    const std::optional<settings::InterfaceDirectories> dirs =
        path.isEmpty() ? std::nullopt : settings::ReadInterfaceDirectories(MSFlexGrid2Tag);
    const QString shown = QDir::toNativeSeparators(path);
    if (!dirs) {
        if (manual)
            plain(QStringLiteral("未找到【") + shown + QStringLiteral("】这个接口配置文件，暂时无法打印！\r\n") +
                  QStringLiteral("按取消打印后，点击【开票项目设置】按钮，\r\n") +
                  QStringLiteral("然后在点击“开票项目设置”画面上的【接口文件目录设置】按钮进行设置！"));
        else
            plain(QStringLiteral("未找到“") + shown + QStringLiteral("”这个接口配置文件，暂时无法打印\r\n") +
                  QStringLiteral("按取消打印后，按[开票项目设置]按钮，点击[接口文件目录设置]进行设置"));
        return false;
    }
    exportContext.ExportDir = dirs->ExportDir;
    exportContext.WriteBackDir = dirs->WriteBackDir;
    exportContext.BackupDir = dirs->BackupDir;
    if (manual)
        exportContext.ManualExportDir = dirs->ManualExportDir;

    if (manual) {
        const QString& dir = exportContext.ManualExportDir;
        if (dir.isEmpty()) {
            plain(QStringLiteral("您未设置手动导入目录，暂时无法进行手动导入票据信息"));
            return false;
        }
        DirectoryState state = CheckDirectory(dir);
        if (state == DirectoryState::Missing && QDir().mkpath(dir))
            state = CheckDirectory(dir);
        if (state != DirectoryState::Usable) {
            plain(DirectoryMessage(state, QStringLiteral("手动导入目录"), dir, kManual));
            return false;
        }
        const QStringList left = DeleteExchangeFiles(dir, kExportSuffix);
        if (!left.isEmpty()) {
            plain(QStringLiteral("手动导入目录中的文件“%1”无法删除，暂时无法进行手动导入票据信息").arg(left.join(u'、')));
            return false;
        }
        return true;
    }
    // The automatic export writes into one directory and reads from the other; both must be there.
    const std::pair<QString, QString> used[] = {{QStringLiteral("导出文件目录"), exportContext.ExportDir},
                                                {QStringLiteral("回写文件目录"), exportContext.WriteBackDir}};
    for (const auto& [name, dir] : used) {
        const DirectoryState state = CheckDirectory(dir);
        if (state != DirectoryState::Usable) {
            plain(DirectoryMessage(state, name, dir, kAutomatic));
            return false;
        }
    }
    return true;
}

bool frm增值税发票打印::readNumbering() {
    std::optional<settings::ExportNumbering> numbering;
    try {
        numbering = settings::officeNumbering(officeCode());
    } catch (const data::DbError& e) {
        ui::msgBox(RunTimeErrorText(e.number(), e.text()), ui::Buttons::Ok, ui::Icon::Information, kTitle);
        return false;
    }
    // A start number without its prefix, or a prefix without its start number, is numbering that was
    // never saved whole; neither gives a document number the tax-disk software could match.
    if (!numbering || !numbering->NoPrefix || !numbering->StartNo) {
        plain(QStringLiteral("未设置导出文件编号规则，请先设置规则。暂时无法导出文件"));
        return false;
    }
    // The export context holds them as the tax-disk software's 32-bit numbers, as they were always read.
    exportContext.NoPrefix = qint32(*numbering->NoPrefix);
    exportContext.StartNo = qint32(*numbering->StartNo);
    return true;
}

bool frm增值税发票打印::checkGoodsCodes(bool manual) {
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
        const QString name = MSFlexGrid1->TextMatrix(r, 0);
        // By hand, a row without an item name is not examined; it is exported all the same.
        if (manual && name.isEmpty())
            continue;
        if (!MSFlexGrid1->TextMatrix(r, MSFlexGrid1->Cols() - 1).isEmpty())
            continue;
        const QString rest = QStringLiteral("按取消打印后，按[开票项目设置]按钮在开票项目设置中进行设置");
        if (manual)
            plain(QStringLiteral("未设置【") + name + QStringLiteral("】项目的商品编号，暂时无法打印\r\n") + rest);
        else
            plain(QStringLiteral("未设置") + name + QStringLiteral("项目的商品编号，暂时无法打印\r\n") + rest);
        return false;
    }
    return true;
}

bool frm增值税发票打印::checkExportText() {
    const QString refusal = EncodeExport(exportInvoice()).refusal;
    if (refusal.isEmpty())
        return true;
    plain(refusal);
    return false;
}

bool frm增值税发票打印::建立接口文件(bool manual) {
    const ExportInvoice invoice = exportInvoice();
    exportContext.DocumentNo = invoice.documentNo;
    const QString path = PathIn(manual ? exportContext.ManualExportDir : exportContext.ExportDir,
                                ExportFileName(invoice.documentNo));
    Label1[3]->setText((manual ? QStringLiteral("手动导入，导入文件：") : QStringLiteral("自动导入，导入文件：")) +
                       QDir::toNativeSeparators(path));
    const EncodedExport encoded = EncodeExport(invoice);
    if (!encoded.refusal.isEmpty()) {
        plain(encoded.refusal);
        return false;
    }
    // Written whole under a temporary name and renamed: the tax-disk software never sees half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded.bytes) != encoded.bytes.size() || !file.commit()) {
        plain(QStringLiteral("导出文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”无法写入：") +
              file.errorString());
        return false;
    }
    return true;
}

void frm增值税发票打印::Command1_Click() {
    if (Combo1->currentIndex() < 0) {
        plain(QStringLiteral("请选择票据类型"));
        return;
    }
    if (!readDirectoryFile(false) || !readNumbering() || !checkGoodsCodes(false) || !checkExportText())
        return;
    setExportButtons(false);
    // Only result files are cleared: anything else in the directory belongs to someone else.
    const QStringList left = DeleteExchangeFiles(exportContext.WriteBackDir, kResultSuffix);
    if (!left.isEmpty()) {
        plain(QStringLiteral("回写文件目录中的文件“%1”无法删除，暂时无法进行自动导入票据信息").arg(left.join(u'、')));
        setExportButtons(true);
        return;
    }
    if (!建立接口文件(false)) {
        setExportButtons(true);
        return;
    }
    Label1[7]->show();
    const bool answered = waitForResultFile();
    // However the wait ended, the screen can be left again.
    Command3->setEnabled(true);
    if (answered) {
        解析回写文件();
        return;
    }
    if (ui::msgBox(QStringLiteral("税控盘软件无反应，请确定开票软件是否正常\r\n\r\n是否要继续打印？"), ui::Buttons::YesNo) ==
        ui::Answer::No) {
        closeScreen();
        return;
    }
    if (ui::msgBox(QStringLiteral("是否要转成手动导出模式？"), ui::Buttons::YesNo) == ui::Answer::Yes)
        Command5_Click();
    else
        setExportButtons(true);
}

bool frm增值税发票打印::waitForResultFile() {
    // Text files that were there before the export are no answer to it: they are not ours to delete,
    // so they stay, and only a text file that appears during the wait ends it.
    const QStringList before = TextFileNames(exportContext.WriteBackDir);
    const QSet<QString> earlier(before.begin(), before.end());
    const auto answered = [&] {
        for (const QString& name : TextFileNames(exportContext.WriteBackDir))
            if (!earlier.contains(name))
                return true;
        return false;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    if (answered())
        return true;
    // The wait lets timers and the file system run but takes no input: the operator cannot start a
    // second export or leave the screen meanwhile.
    bool found = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(resultPoll_);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (answered()) {
            found = true;
            loop.quit();
        } else if (elapsed.elapsed() > resultWaitLimit_.count()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return found;
}

void frm增值税发票打印::解析回写文件() {
    const QString path = PathIn(exportContext.WriteBackDir, ResultFileName(exportContext.DocumentNo));
    const std::optional<QString> line = QFile::exists(path) ? ReadFirstLine(path) : std::nullopt;
    if (!line) {
        plain(QStringLiteral("未找到") + QDir::toNativeSeparators(path) + QStringLiteral("文件"));
        Text1->clear();
        Label1[5]->setText(QStringLiteral("请手动定位票据编号"));
        showPanel();
        return;
    }
    const InvoiceResult result = ParseResultLine(*line);
    // The file is named for this export, but only its line says which export it answers: a line naming
    // another one (a file copied over, a number given twice) must not put that invoice on this receipt.
    if (result.documentNo && *result.documentNo != exportContext.DocumentNo) {
        plain(QStringLiteral("回写文件“%1”中的单据号为%2，与本次导出的单据号%3不符，不能采用其中的开票结果。\r\n"
                             "请核对已打印的发票后手动定位票据编号")
                  .arg(QDir::toNativeSeparators(path), *result.documentNo, exportContext.DocumentNo));
        Text1->clear();
        Label1[5]->setText(QStringLiteral("请手动定位票据编号"));
        showPanel();
        return;
    }
    if (!result.printed) {
        plain(QStringLiteral("批量导出失败"));
        Command1->setEnabled(true);
        Command5->setEnabled(true);
        return;
    }
    Text1->setText(result.invoiceNo);
    票据定位();
    showPanel();
}

void frm增值税发票打印::Command5_Click() {
    if (Combo1->currentIndex() < 0) {
        ui::msgBox(QStringLiteral("请选择票据类型！"), ui::Buttons::Ok, ui::Icon::Information, kTitle);
        Combo1->setFocus();
        return;
    }
    if (!readDirectoryFile(true) || !readNumbering() || !checkGoodsCodes(true) || !checkExportText())
        return;
    setExportButtons(false);
    Command2->setEnabled(false);
    if (!建立接口文件(true)) {
        setExportButtons(true);
        return;
    }
    Label1[7]->hide();
    Label1[5]->setText(QStringLiteral("请定位票据"));
    Command6->show();
    Command7->show();
    Command2->setEnabled(false);
    showPanel();
}
