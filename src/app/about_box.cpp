/*
 * Builds a fixed-size About window whose layout is given in twips and converted to pixels.
 * Form_Load, which must run before the version shows, centres the box and writes the version into
 * Label7. OK, Return, Enter and Escape close the box, or the MDI sub-window holding it. The
 * system-information button looks for the tool's path under two machine-wide keys through
 * GetKeyValue and starts it, or shows a message when it can't.
 */
#include "app/about_box.h"

#include "app/helpers.h"
#include "app/launcher.h"
#include "app/main_window.h"
#include "app/version.h"
#include "platform/settings_store.h"
#include "ui/busy.h"
#include "ui/host.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Keeps every layout coordinate in twips and converts only here, so positions read the same as the
// form's design values.
QRect at(int left, int top, int width, int height) {
    return QRect(ui::twips(left), ui::twips(top), ui::twips(width), ui::twips(height));
}

// Draws a one-pixel rule across the box, from 60 twips to its 8640-twip right edge; a grey rule
// and a white one 30 twips lower give an etched line.
QFrame* line(QWidget* parent, int top, const QColor& colour) {
    auto* f = new QFrame(parent);
    f->setGeometry(at(60, top, 8640 - 60, 15));
    f->setFixedHeight(1);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    return f;
}

// GetKeyValue rejects any text of 1024 characters or more, so at most 1023 characters pass,
// leaving room for the terminator.
constexpr int kValueBuffer = 1024;  // characters, terminating NUL included

} // namespace

frmAbout::frmAbout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于Velmorin系统2011版"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    setFixedSize(ui::twips(8640), ui::twips(7080));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // width() is already fixed by setFixedSize above, so the banner spans the whole box.
    Picture1->setGeometry(0, 0, width(), ui::twips(810));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(MainBanner::picture());

    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    // Only placed here; it gets its text and size in Form_Load, so it stays empty until that runs.
    Label7->move(ui::twips(240), ui::twips(1080));

    line(this, 5760, QColor(128, 128, 128));
    line(this, 5790, Qt::white);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(at(7395, 6075, 1140, 345));
    cmdOK->setDefault(true);

    cmdSysInfo = new QPushButton(QStringLiteral("系统信息"), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(at(7410, 6525, 1125, 345));
    // Enter on this button presses it; elsewhere Enter goes to the default OK button.
    cmdSysInfo->setAutoDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

void frmAbout::Form_Load() {
    app::CenterInMdiClient(*this);
    Label7->setText(QStringLiteral("系统信息设置系统%1.%2.%3")
                        .arg(app::kVersionMajor)
                        .arg(app::kVersionMinor)
                        .arg(app::kVersionRevision));
    Label7->adjustSize();
}

void frmAbout::cmdOK_Click() {
    // Inside the MDI area it closes the sub-window frame that holds the box; otherwise it closes
    // the widget itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo() {
    QString path;
    // The first key holds the tool's full path. The second holds only a folder, to which the
    // executable name is joined and checked. If the first key is found but starting fails, the
    // second is not tried.
    if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path)) {
        if (app::startProgramFile(path))
            return;
    } else if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), path)) {
        const QString tool = QDir(QDir::fromNativeSeparators(path)).filePath(QStringLiteral("MSINFO32.EXE"));
        if (QFileInfo(tool).isFile() && app::startProgramFile(tool))
            return;
    }
    ui::msgBox(QStringLiteral("此时系统信息不可用"));
}

// KeyVal is cleared first, so every failed lookup leaves it empty. Only the machine root is
// served; any other root fails.
bool frmAbout::GetKeyValue(qint64 KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal) {
    KeyVal.clear();
    if (KeyRoot != HKEY_LOCAL_MACHINE)
        return false;
    const QVariant value = platform::machineValue(KeyName, SubKeyRef);
    if (!value.isValid() || !value.canConvert<QString>())
        return false;
    QString text = value.toString();
    // A value that would not fit the buffer fails to read, as it does from the registry.
    if (text.size() >= kValueBuffer)
        return false;
    // Cut at the first NUL, as a C string read from a buffer would be: "abc\0def" becomes "abc".
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    KeyVal = text;
    return true;
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // The OK button is both the default and the cancel button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: cmdOK_Click(); return;
    default: QWidget::keyPressEvent(event);
    }
}
