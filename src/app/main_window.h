#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <vector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class frmAbout;

// The banner across the top of the main window: the banner picture at its natural size from the left,
// widened to the window's width by copies of a strip of its middle and, at the right end, its end piece.
class MainBanner : public QWidget {
    Q_OBJECT
public:
    explicit MainBanner(QWidget* parent = nullptr);
    static QPixmap picture();

    // One plain pixel copy from the banner picture, in twips; copies take the picture's full height and
    // fill the banner's height.
    struct Copy {
        int sourceLeft;
        int sourceWidth;
        int left;
        int width;
    };
    // The strips that continue the picture across a banner of this inner width, then the end piece.
    static std::vector<Copy> copies(int innerWidthTwips);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The main window: the banner, the working area that holds every working screen as a child window, and
// the menus. Opens after the first successful login and stays until the program ends.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    ~MDIForm1() override;

    MainBanner* Picture1;
    QMdiArea* mdiArea;  // the working area below the banner

    QMenu* 押金处理;
    QAction* 押金收款处理;
    QAction* 押金退款处理;
    QMenu* 押金统计;
    QAction* 押金查询;
    QAction* 押金收退统计;
    QAction* mnuSeparator;
    QAction* 押金台账;
    QMenu* 基本设置;
    QAction* 押金项目设置;
    QMenu* 退出系统;
    QAction* 退出;
    QAction* 注销;
    QMenu* 关于;
    QAction* 关于软件;
    QAction* 联系我们;

    // Shows a working screen as a child window (adding it the first time) and brings it to the front.
    QMdiSubWindow* openScreen(QWidget* screen, Qt::WindowFlags flags = {});
    // The working screens now open.
    QList<QMdiSubWindow*> openScreens() const;

    void MDIForm_Load();
    void LoadProjectAuditRight();
    // Enables the menu items that the post's right groups of this kind grant. Nothing calls it yet.
    void 权限设置(const QString& Memo);

    void 押金收款处理_Click();
    void 押金退款处理_Click();
    void 押金查询_Click();
    void 押金收退统计_Click();
    void 押金台账_Click();
    void 押金项目设置_Click();
    void 退出_Click();
    void 注销_Click();
    void 关于软件_Click();
    void 联系我们_Click();

    // The background picture of the working area as last built.
    QPixmap backgroundPicture() const { return background_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const QString& name, void (MDIForm1::*handler)());
    QList<QAction*> menuItems() const;
    void rebuildBackground();
    // Names the working screen that fills the area in the title, once the events at hand have run.
    void retitleLater();

    QPixmap background_;
    bool retitlePending_ = false;
    QPointer<frmAbout> about_;
};

namespace app {

// The loaded main window, or nullptr before the first login.
MDIForm1* mainWindow();
// Shows the main window, loading it first when it is not loaded, and brings it to the front.
MDIForm1& showMainWindow();

} // namespace app
