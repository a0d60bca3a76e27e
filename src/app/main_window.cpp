#include "app/main_window.h"

#include "app/about_box.h"
#include "app/app_queries.h"
#include "app/launcher.h"
#include "app/login_screen.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "platform/program_dir.h"
#include "platform/settings_store.h"
#include "refund/refund_screen.h"
#include "reports/report_screen.h"
#include "settings/deposit_item_screen.h"
#include "ui/busy.h"
#include "ui/host.h"
#include "ui/screen_reach.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Banner geometry, in twips: where the repeated strip starts in the picture, its width, and the width of
// the end piece at the right edge.
constexpr int kStripSource = 8850;
constexpr int kStripWidth = 300;
constexpr int kEndPiece = 4000;
constexpr int kBannerHeight = 810;

const QString kTitle = QStringLiteral("押金管理");

QPointer<MDIForm1>& theMainWindow() {
    static QPointer<MDIForm1> w;
    return w;
}

} // namespace

// ---------------------------------------------------------------- banner

MainBanner::MainBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Picture1"));
    setFixedHeight(ui::twips(kBannerHeight));
    setAutoFillBackground(false);
}

QPixmap MainBanner::picture() {
    static const QPixmap banner(QStringLiteral(":/app/banner.png"));
    return banner;
}

std::vector<MainBanner::Copy> MainBanner::copies(int innerWidthTwips) {
    std::vector<Copy> out;
    for (int i = 1; i <= 10000; ++i) {
        const int x = kStripSource + kStripWidth * i;
        if (x >= innerWidthTwips - kEndPiece)
            break;
        out.push_back({kStripSource, kStripWidth, x, kStripWidth});
    }
    // The end piece takes as much of the picture as it fills, unscaled across.
    out.push_back({kStripSource, kEndPiece, innerWidthTwips - kEndPiece, kEndPiece});
    return out;
}

void MainBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QPixmap pic = picture();
    if (pic.isNull())
        return;
    p.setCompositionMode(QPainter::CompositionMode_Source);  // plain copies, no blending
    p.drawPixmap(0, 0, pic);
    for (const Copy& c : copies(width() * 15)) {
        const QRect target(ui::twips(c.left), 0, ui::twips(c.width), height());
        const QRect source(ui::twips(c.sourceLeft), 0, ui::twips(c.sourceWidth), pic.height());
        p.drawPixmap(target, pic, source);
    }
}

// ---------------------------------------------------------------- main window

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(kTitle);
    resize(ui::twips(15210), ui::twips(9435));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Picture1 = new MainBanner(central);
    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(palette().color(QPalette::Dark));  // the workspace colour until the picture is built
    // A working screen larger than the area (a small display) is scrolled to, not cut off.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // and follows the operator's focus there, and fits its open screens again when it changes size.
    ui::keepScreensInView(*mdiArea);
    layout->addWidget(Picture1);
    layout->addWidget(mdiArea, 1);
    setCentralWidget(central);
    mdiArea->viewport()->installEventFilter(this);
    // The area names the screen that fills it in this window's title, and takes the name away again when
    // a screen stops filling it; a closing screen takes it away after the one behind it has put its own
    // in, so the title is set here from what is in front once the area has done.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &MDIForm1::retitleLater);
    connect(this, &QWidget::windowTitleChanged, this, &MDIForm1::retitleLater);

    auto menu = [this](const QString& name) {
        QMenu* m = menuBar()->addMenu(name);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    押金处理 = menu(QStringLiteral("押金处理"));
    押金收款处理 = addItem(押金处理, QStringLiteral("押金收款处理"), &MDIForm1::押金收款处理_Click);
    押金退款处理 = addItem(押金处理, QStringLiteral("押金退款处理"), &MDIForm1::押金退款处理_Click);
    押金统计 = menu(QStringLiteral("押金统计"));
    押金查询 = addItem(押金统计, QStringLiteral("押金查询"), &MDIForm1::押金查询_Click);
    押金收退统计 = addItem(押金统计, QStringLiteral("押金收退统计"), &MDIForm1::押金收退统计_Click);
    mnuSeparator = 押金统计->addSeparator();
    mnuSeparator->setObjectName(QStringLiteral("mnuSeparator"));
    押金台账 = addItem(押金统计, QStringLiteral("押金台账"), &MDIForm1::押金台账_Click);
    基本设置 = menu(QStringLiteral("基本设置"));
    押金项目设置 = addItem(基本设置, QStringLiteral("押金项目设置"), &MDIForm1::押金项目设置_Click);
    退出系统 = menu(QStringLiteral("退出系统"));
    退出 = addItem(退出系统, QStringLiteral("退出"), &MDIForm1::退出_Click);
    注销 = addItem(退出系统, QStringLiteral("注销"), &MDIForm1::注销_Click);
    关于 = menu(QStringLiteral("关于"));
    关于软件 = addItem(关于, QStringLiteral("关于软件"), &MDIForm1::关于软件_Click);
    联系我们 = addItem(关于, QStringLiteral("联系我们"), &MDIForm1::联系我们_Click);

    // Present but kept closed.
    押金查询->setVisible(false);
    基本设置->menuAction()->setVisible(false);
    注销->setVisible(false);
    关于->menuAction()->setVisible(false);
    联系我们->setVisible(false);

    MDIForm_Load();
}

MDIForm1::~MDIForm1() {
    // The screens close with the window's widgets, after this part of it is gone.
    mdiArea->disconnect(this);
    disconnect(this, &QWidget::windowTitleChanged, this, nullptr);
}

QAction* MDIForm1::addItem(QMenu* menu, const QString& name, void (MDIForm1::*handler)()) {
    QAction* a = menu->addAction(name);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
}

QList<QAction*> MDIForm1::menuItems() const {
    QList<QAction*> items;
    for (QAction* top : menuBar()->actions()) {
        items << top;
        if (QMenu* m = top->menu())
            items << m->actions();
    }
    return items;
}

void MDIForm1::MDIForm_Load() {
    LoadProjectAuditRight();
    if (frmLogin* login = frmLogin::instance())
        login->close();
}

void MDIForm1::LoadProjectAuditRight() {
    const data::LoginContext& c = data::login();
    try {
        data::ProjectAuditRight() = app::queries::hasProjectAuditRight(c.CurrentDeptCode, c.CurrentPostCode);
    } catch (const data::DbError& e) {
        // Without an answer the user keeps to the own department's offices.
        data::ProjectAuditRight() = false;
        ui::msgBox(QStringLiteral("错误号：") + QString::number(e.number()) + QStringLiteral("\r\n错误描述：") + e.text(),
                   ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("提示"));
    }
}

void MDIForm1::权限设置(const QString& Memo) {
    static const QStringList kept = {QStringLiteral("注销"),     QStringLiteral("关于"), QStringLiteral("关于软件"),
                                     QStringLiteral("联系我们"), QStringLiteral("退出"), QStringLiteral("退出系统"),
                                     QStringLiteral("其它模块")};
    const QList<QAction*> items = menuItems();
    for (QAction* a : items)
        if (!a->isSeparator() && a->text() != u'-' && !kept.contains(a->objectName()))
            a->setEnabled(false);
    try {
        // Disabling rows come first, so an item named by rows of both kinds ends enabled.
        for (const app::queries::MenuRight& r : app::queries::menuRights(data::login().CurrentPostCode, Memo)) {
            for (QAction* a : items) {
                if (a->objectName() == r.formName) {
                    a->setEnabled(r.enabled);
                    break;
                }
            }
        }
    } catch (const data::DbError& e) {
        ui::msgBox(QStringLiteral("错误号：") + QString::number(e.number()) + QStringLiteral("\r\n错误描述：") + e.text(),
                   ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("提示"));
    }
}

QMdiSubWindow* MDIForm1::openScreen(QWidget* screen, Qt::WindowFlags flags) {
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : mdiArea->subWindowList())
        if (s->widget() == screen)
            sub = s;
    if (!sub) {
        sub = mdiArea->addSubWindow(screen, flags);
        // A dialog-type child gets its window menu and close box back when it is added; set again as a
        // plain child window, a screen that asks for a title bar alone keeps it.
        if (flags)
            sub->setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::SubWindow);
    }
    sub->show();
    sub->raise();
    mdiArea->setActiveSubWindow(sub);
    return sub;
}

QList<QMdiSubWindow*> MDIForm1::openScreens() const {
    QList<QMdiSubWindow*> open;
    // A closed sub-window leaves the list only when it is deleted later; it is hidden at once.
    for (QMdiSubWindow* s : mdiArea->subWindowList())
        if (!s->isHidden())
            open << s;
    return open;
}

void MDIForm1::押金收款处理_Click() {
    ui::msgBox(QStringLiteral("系统暂时屏蔽押金收款处理功能，请在前台收款模块中处理押金收款！"), ui::Buttons::Ok,
               ui::Icon::Information, QStringLiteral("系统提示"));
}

void MDIForm1::押金退款处理_Click() {
    ui::BusyPointer busy;
    frm押金退款处理::open(mdiArea);
}

void MDIForm1::押金查询_Click() {}

void MDIForm1::押金收退统计_Click() {
    ui::BusyPointer busy;
    reports::ReportScreen::open<frm押金统计>(mdiArea);
}

void MDIForm1::押金台账_Click() { reports::ReportScreen::open<frm押金台账>(mdiArea); }

void MDIForm1::押金项目设置_Click() { frm押金项目设置::open(mdiArea); }

void MDIForm1::退出_Click() { app::endProgram(); }

void MDIForm1::注销_Click() {
    // Close the active working screen until none is left (a screen that refuses to close stops this).
    for (QList<QMdiSubWindow*> open = openScreens(); !open.isEmpty(); open = openScreens()) {
        QMdiSubWindow* active = mdiArea->currentSubWindow();
        if (!active || !open.contains(active))
            active = open.last();
        active->close();
        if (!active->isHidden())
            break;
    }

    if (!data::LaunchCommandLine().isEmpty()) {
        // The launcher owns the login: tell it, and hand it the front. This window stays open and empty.
        app::writeSignOffFile();
        app::activateWindowByTitle(app::launcherWindowTitle());
        return;
    }

    frmLogin relogin(this);
    relogin.Form_Load();
    relogin.Label2->hide();
    relogin.List1->hide();
    relogin.setTag(QStringLiteral("切换"));
    relogin.txtPassword->clear();
    ui::host().runModal(relogin);
    if (app::programEnding())
        return;
    // A new post may carry a different right than the one it replaces.
    if (relogin.loginSucceeded())
        LoadProjectAuditRight();
}

void MDIForm1::关于软件_Click() {
    if (!about_) {
        about_ = new frmAbout;
        openScreen(about_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        about_->Form_Load();
    } else {
        openScreen(about_);
    }
}

void MDIForm1::联系我们_Click() {
    const QUrl url(platform::getSetting(QStringLiteral("System"), QStringLiteral("ContactPageUrl")).trimmed());
    // Only a web page: the address comes from a setting and must not start anything else.
    if (url.isValid() && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")))
        app::openWebPage(url);
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    for (QMdiSubWindow* s : openScreens())
        s->close();
    if (!openScreens().isEmpty()) {
        event->ignore();  // a working screen kept itself open
        return;
    }
    if (ui::msgBox(QStringLiteral("确认要退出系统吗？"), ui::Buttons::YesNo, ui::Icon::Information) != ui::Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    app::endProgram();
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mdiArea->viewport() && event->type() == QEvent::Resize)
        rebuildBackground();
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::retitleLater() {
    if (retitlePending_)
        return;
    retitlePending_ = true;
    QTimer::singleShot(0, this, [this] {
        retitlePending_ = false;
        QString title = kTitle;
        const QMdiSubWindow* front = mdiArea->activeSubWindow();
        if (front && front->isVisible() && front->isMaximized() && front->widget() &&
            !front->widget()->windowTitle().isEmpty())
            title += QStringLiteral(" - [%1]").arg(front->widget()->windowTitle());
        if (windowTitle() != title)
            setWindowTitle(title);
    });
}

void MDIForm1::rebuildBackground() {
    // Built anew at every size from MDI.BMP stretched over the whole working area; without a readable
    // picture the area is a plain surface in the dialog colour.
    const QSize size = mdiArea->viewport()->size();
    if (size.isEmpty())
        return;
    QPixmap pm(size);
    pm.fill(palette().color(QPalette::Button));
    const QImage image(platform::programFile(QStringLiteral("MDI.BMP")));
    if (!image.isNull()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), size), image);
    }
    background_ = pm;
    mdiArea->setBackground(QBrush(pm));
}

namespace app {

MDIForm1* mainWindow() { return theMainWindow(); }

MDIForm1& showMainWindow() {
    if (!theMainWindow())
        theMainWindow() = new MDIForm1;
    MDIForm1* w = theMainWindow();
    w->showMaximized();
    w->raise();
    w->activateWindow();
    return *w;
}

} // namespace app
