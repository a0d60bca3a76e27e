#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The About box: the program's version, and a way to start the system information tool.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The registry root the lookups read from; the settings stand-in holds only machine-wide values.
    static constexpr qint64 HKEY_LOCAL_MACHINE = 0x80000002LL;

    QLabel* Picture1;
    QLabel* Label7;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

    // Centres the box in the main window's working area and shows the version.
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // Starts the system information tool, or says that it is not available.
    void StartSysInfo();
    // Reads one text value of a key; false (and an empty KeyVal) when the key or value is missing.
    bool GetKeyValue(qint64 KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
