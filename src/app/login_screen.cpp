/*
 * Runs the login window. At start-up it either logs in at once from the command-line text and
 * opens the main window, or waits with user-name and password boxes. On OK it resets the shared
 * login context, connects with the stored database settings, then either accepts the super-user or
 * checks the password and loads the user's current posts. A single post is taken at once; several
 * are listed for the operator to pick. Choosing a post fills the login context from the ten fields
 * kept in postChoice_ at the list row's index, while the event filter steers Enter and focus
 * between the boxes, the buttons and the covering post list.
 */
#include "app/login_screen.h"

#include "app/app_queries.h"
#include "app/launcher.h"
#include "app/main_window.h"
#include "app/super_user.h"
#include "app/version.h"
#include "data/connection.h"
#include "data/login_context.h"
#include "data/sql.h"
#include "platform/settings_store.h"
#include "ui/busy.h"
#include "ui/host.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace app {
namespace {
// Holds the text main passes in; Form_Load copies it into the data layer's launch command line.
QString& commandLineText() {
    static QString t;
    return t;
}
} // namespace

void setProgramCommandLine(const QString& text) { commandLineText() = text; }
QString programCommandLine() { return commandLineText(); }

} // namespace app

namespace {

// Marks a re-login: after a successful login the screen closes over the open main window instead
// of opening one.
const QString kRelogin = QStringLiteral("切换");

// A guarded pointer, so instance() returns null rather than a dangling pointer once the last-built
// screen is destroyed.
QPointer<frmLogin>& latest() {
    static QPointer<frmLogin> p;
    return p;
}

// Removes blanks at both ends; other white space stays, as the post fields and passwords have it.
QString trimBlanks(const QString& s) {
    // For example, "  ab c  " becomes "ab c", while a tab or newline at either end stops the
    // trimming there; a string of blanks alone becomes empty.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// The layout's positions are in twips; each of the four values is converted separately by
// ui::twips.
QRect at(int left, int top, int width, int height) {
    return QRect(ui::twips(left), ui::twips(top), ui::twips(width), ui::twips(height));
}

} // namespace

// Each new screen replaces the previous one as instance(). The window is fixed-size and frameless,
// centred on the primary screen's available area; the post list and its caption start hidden and
// appear only for a user with several posts.
frmLogin::frmLogin(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    latest() = this;
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Velmorin系统"));
    setFixedSize(ui::twips(5115), ui::twips(3420));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(at(4260, 600, 750, 300));
    Label1->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));

    TxtUser = new QLineEdit(this);
    TxtUser->setObjectName(QStringLiteral("TxtUser"));
    TxtUser->setGeometry(at(2070, 1050, 1755, 254));
    TxtUser->setFrame(false);
    TxtUser->setStyleSheet(QStringLiteral("background: white;"));

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(at(2070, 1440, 1755, 254));
    txtPassword->setFrame(false);
    txtPassword->setEchoMode(QLineEdit::Password);
    // One "*" for each character, as the operators know it.
    txtPassword->setStyleSheet(QStringLiteral("background: white; lineedit-password-character: 42;"));

    const QString buttonStyle = QStringLiteral(
        "QPushButton { color: white; border: 1px solid #1d4f91; border-radius: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f8fd8, stop:1 #2a63b0); }"
        " QPushButton:pressed { background: #22559a; }"
        " QPushButton:focus { border: 1px solid #f0be3c; }");
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(at(2130, 1860, 746, 300));
    cmdOK->setStyleSheet(buttonStyle);

    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(at(3060, 1860, 746, 300));
    cmdCancel->setStyleSheet(buttonStyle);
    // Enter presses the focused button, as Enter in the password box leads the operator to OK.
    cmdOK->setAutoDefault(true);
    cmdCancel->setAutoDefault(true);

    Label2 = new QLabel(QStringLiteral("请您选择要登录的岗位"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(at(1005, 1785, 1020, 585));
    Label2->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0); background: transparent;"));
    Label2->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label2->setWordWrap(true);
    Label2->hide();

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(at(2070, 1800, 2895, 930));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->hide();

    // The tab order ends at the list, which can take focus only while it is shown. Both boxes and
    // the list pass their events through eventFilter, which handles Enter, focus and the list's
    // showing and hiding.
    setTabOrder(TxtUser, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, List1);
    TxtUser->installEventFilter(this);
    txtPassword->installEventFilter(this);
    List1->installEventFilter(this);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmLogin::List1_DblClick);
}

frmLogin::~frmLogin() = default;

frmLogin* frmLogin::instance() { return latest(); }

// The comma-separated fields go into the login context unchecked. On a failed connection the
// message box has already been shown and the screen carries on as a normal start, showing its
// version. On success, succeeded_ is set before the main window opens and this screen closes, so
// main finds a main window and does not show the screen.
void frmLogin::Form_Load() {
    data::LaunchCommandLine() = app::programCommandLine();
    const QString& line = data::LaunchCommandLine();
    if (!line.isEmpty()) {
        // The launcher's fields are taken as they are; a shorter list leaves the missing ones empty.
        data::login().assign(line.split(u','));
        if (ConnectDatabase()) {
            succeeded_ = true;
            app::showMainWindow();
            close();
            return;
        }
    }
    Label1->setText(QStringLiteral("V%1.%2版").arg(app::kVersionMajor).arg(app::kVersionMinor));
}

// Reads the DBConfig section of the settings, where Edition defaults to "2000". A failed open
// shows one message and returns false, and cmdOK_Click then ends the program.
bool frmLogin::ConnectDatabase() {
    const QString section = QStringLiteral("DBConfig");
    DbEdition = platform::getSetting(section, QStringLiteral("Edition"), QStringLiteral("2000"));
    const QString server = platform::getSetting(section, QStringLiteral("Svr"));
    const QString user = platform::getSetting(section, QStringLiteral("UID"));
    const QString password = platform::getSetting(section, QStringLiteral("PWD"));
    const QString database = platform::getSetting(section, QStringLiteral("DBname"));
    if (data::OpenConnection(user, password, database, server, DbEdition))
        return true;
    ui::msgBox(QStringLiteral("数据库连接失败!"), ui::Buttons::Ok, ui::Icon::Information, QStringLiteral("连接提示"));
    return false;
}

void frmLogin::cmdOK_Click() {
    const QString user = TxtUser->text();
    const QString password = txtPassword->text();
    // The checks stop at the first empty box, before the login context or the connection is
    // touched.
    if (user.isEmpty()) {
        ui::msgBox(QStringLiteral("用户名不能为空!"), ui::Buttons::Ok, ui::Icon::Information);
        return;
    }
    if (password.isEmpty()) {
        ui::msgBox(QStringLiteral("密码不能为空!"), ui::Buttons::Ok, ui::Icon::Information);
        return;
    }

    // Nobody is logged in until this login succeeds; the name stays until a post is chosen.
    data::LoginContext& context = data::login();
    // assign runs with no fields, and then only CurrentUserName is put back.
    const QString keptName = context.CurrentUserName;
    context.assign({});
    context.CurrentUserName = keptName;

    // A connection is made on every OK, even after an earlier success; a failure here ends the
    // whole program instead of letting the operator try again.
    if (!ConnectDatabase()) {
        app::endProgram();
        return;
    }

    // The super-user is tried before any query of staff data and needs no post rows.
    if (app::isSuperUser(user, password)) {
        // The super-user has no post and no name: a name kept from an earlier login would make it act,
        // as issuer and collector, in that person's name.
        context.CurrentUserName.clear();
        context.CurrentUserCode = QStringLiteral("超级用户");
        succeeded_ = true;
        // During a re-login the screen just closes. Otherwise the main window opens and this
        // screen is not closed here.
        if (tag_ == kRelogin)
            close();
        else
            app::showMainWindow();
        return;
    }

    std::vector<app::queries::PostRow> posts;
    try {
        // The busy pointer lasts through both queries and the wrong-password message. It is gone
        // before a database error is reported, since the try block has been left by then.
        ui::BusyPointer busy;
        // Blanks at the ends of the password are removed before the comparison; the user name goes
        // as typed.
        if (!app::queries::passwordMatches(user, trimBlanks(password))) {
            ui::msgBox(QStringLiteral("用户名或密码不正确,请重新输入!"), ui::Buttons::Ok, ui::Icon::Information);
            return;
        }
        posts = app::queries::currentPosts(user);
    } catch (const data::DbError& e) {
        // Shows the error's number and text, titled with the executable's base name, and leaves
        // the screen open for another try.
        ui::msgBox(QString::number(e.number()) + u' ' + e.text(), ui::Buttons::Ok, ui::Icon::Information,
                   QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        return;
    }
    if (posts.empty()) {
        ui::msgBox(QStringLiteral("对不起，您没有岗位，请选择系统管理员"));
        return;
    }

    // Rebuilt on every OK so that row i of List1 and postChoice_[i] describe the same post. Each
    // record holds, in order, the login name, staff name, department code and name, post code and
    // name, department category code and name, and post category code and name.
    List1->clear();
    postChoice_.clear();
    for (const app::queries::PostRow& p : posts) {
        List1->addItem(p.deptName + u' ' + p.postName +
                       (p.isMainPost ? QStringLiteral("(主要)") : QStringLiteral("(兼职)")));
        postChoice_.push_back({user, p.name, p.deptCode, p.deptName, p.postCode, p.postName, p.deptCategoryCode,
                               p.deptCategoryName, p.postCategoryCode, p.postCategoryName});
    }
    // A single post is taken without showing the list. This relies on setCurrentRow also selecting
    // the row in single-selection mode, so that the selection check in List1_DblClick passes.
    if (postChoice_.size() == 1) {
        List1->setCurrentRow(0);
        List1_DblClick();
        return;
    }
    Label2->show();
    List1->show();
    // The list lies over both buttons: the operator goes on from the first post, by keyboard too.
    List1->setCurrentRow(0);
    List1->setFocus(Qt::OtherFocusReason);
}

// Does nothing unless the current row lies inside postChoice_ and is selected, so a double-click
// that deselected its row is ignored. Blanks are trimmed from every field before the fields fill
// the login context. The main window opens only when there is no tag; with any tag the screen just
// closes.
void frmLogin::List1_DblClick() {
    const int row = List1->currentRow();
    if (row < 0 || row >= int(postChoice_.size()) || !List1->item(row)->isSelected())
        return;
    QStringList fields;
    for (const QString& f : postChoice_[size_t(row)])
        fields << trimBlanks(f);
    data::login().assign(fields);
    succeeded_ = true;
    if (tag_.isEmpty())
        app::showMainWindow();
    close();
}

// Cancel and Escape both end the whole program without asking.
void frmLogin::cmdCancel_Click() { app::endProgram(); }

bool frmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List1) {
        switch (event->type()) {
        // These events arrive whenever List1 is shown or hidden explicitly, so the buttons' focus
        // policy follows the list's visibility.
        case QEvent::ShowToParent:
        case QEvent::HideToParent: {
            // While the post list covers them, the buttons take no focus, so no key lands on them: Enter
            // on a covered 取消 would end the program. They stay enabled: a click on OK connects anew
            // and lists the posts again.
            const bool covered = !List1->isHidden();
            if (covered && (focusWidget() == cmdOK || focusWidget() == cmdCancel))
                List1->setFocus(Qt::OtherFocusReason);
            for (QPushButton* button : {cmdOK, cmdCancel})
                button->setFocusPolicy(covered ? Qt::NoFocus : Qt::StrongFocus);
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeats are ignored, so holding Enter does not choose again. The event is
            // consumed even with no current item, so it never reaches a covered button.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
                // Enter chooses the highlighted post, as a double-click does.
                if (QListWidgetItem* item = List1->currentItem()) {
                    item->setSelected(true);
                    List1_DblClick();
                }
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == TxtUser || watched == txtPassword) {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            // After the focus change has settled, or a mouse click would drop the selection again.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
            // Going back to the user box hides the post list, which also gives the buttons their
            // focus back through the branch above.
            if (box == TxtUser) {
                Label2->hide();
                List1->hide();
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // After the password comes OK, or the post list while it covers OK.
                QWidget* next = watched == TxtUser ? static_cast<QWidget*>(txtPassword)
                                : List1->isHidden() ? static_cast<QWidget*>(cmdOK)
                                                    : static_cast<QWidget*>(List1);
                next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Escape that no child consumed ends the program just as Cancel does; other keys get QWidget's
// default handling.
void frmLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The heading and captions are painted on every update rather than held by widgets. at() places
// them in the same twip coordinates as the boxes they caption: the 用户名称 caption at top 1050 lines
// up with TxtUser's top.
void frmLogin::paintEvent(QPaintEvent*) {
    // The screen's picture: a heading and the captions of the two entry fields.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(226, 236, 249));
    g.setColorAt(1, QColor(184, 206, 236));
    p.fillRect(rect(), g);
    p.fillRect(QRect(0, 0, width(), ui::twips(480)), QColor(38, 92, 160));
    p.setPen(QColor(30, 70, 130));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont heading(QStringLiteral("微软雅黑"));
    heading.setPixelSize(ui::twips(300));
    heading.setBold(true);
    p.setFont(heading);
    p.setPen(Qt::white);
    p.drawText(at(240, 0, 4000, 480), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("系统登录"));
    QFont caption(QStringLiteral("微软雅黑"), 9);
    p.setFont(caption);
    p.setPen(QColor(30, 50, 90));
    p.drawText(at(900, 1050, 1080, 254), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("用户名称"));
    p.drawText(at(900, 1440, 1080, 254), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("用户密码"));
}
