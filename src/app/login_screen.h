#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace app {

// The text of the command line after the program's name, as the program was started with it.
void setProgramCommandLine(const QString& text);
QString programCommandLine();

} // namespace app

// The login screen: the window the program starts with. It fills the login context, from the launcher's
// command line or from user name, password and the chosen post, and opens the main window. With the tag
// "切换" it serves a re-login over the open main window, which it then leaves as it is.
class frmLogin : public QWidget {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // The login screen most recently created, while it exists: the one the main window's load closes.
    static frmLogin* instance();

    QLabel* Label1;
    QLineEdit* TxtUser;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* Label2;
    QListWidget* List1;

    QString Tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }

    // One record per entry of List1, at the same index: the ten login-context fields of that post.
    const std::vector<QStringList>& PostChoice() const { return postChoice_; }

    // Read from the settings when connecting; nothing else uses it.
    QString DbEdition;

    // Start-up: a command line logs in at once (the main window opens and this screen closes);
    // otherwise the screen waits for the user.
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void List1_DblClick();

    // True once this screen has filled the login context from a successful login.
    bool loginSucceeded() const { return succeeded_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool ConnectDatabase();

    QString tag_;
    std::vector<QStringList> postChoice_;
    bool succeeded_ = false;
};
