#pragma once
// The About box: the program icon, its title, its version and "&Ok".
#include <QDialog>

namespace tamvero::app {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static QString Caption() { return QStringLiteral("About Tamvero PDF Manager"); }
    static QString Title() { return QStringLiteral("Tamvero PDF Manager (Professional Edition)"); }
    static QString VersionLine() { return QStringLiteral("Version 5.0 (build 0183)"); }
};

}  // namespace tamvero::app
